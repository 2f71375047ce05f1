#pragma once
// A clock that stands still until it is told to move: tests set the time they need.

#include "utils/clock.h"

#include <atomic>

namespace quarlo {

class ManualClock final : public Clock {
public:
    explicit ManualClock(const QDateTime& start);
    QDateTime now_utc() const override;
    void set(const QDateTime& time);
    void advance_secs(qint64 seconds);

private:
    // Milliseconds since the epoch: threads of a test may read while another moves it.
    std::atomic<qint64> msecs_;
};

}  // namespace quarlo
