#pragma once
// The wall clock as a dependency, so components whose behaviour depends on the time of day
// (clean-up, pause, backups, reminders, history order) can be driven by tests.

#include <QDateTime>

namespace quarlo {

class Clock {
public:
    virtual ~Clock() = default;
    /// The current time, in UTC.
    virtual QDateTime now_utc() const = 0;
};

/// The process-wide clock that reads the system time.
const Clock& system_clock();

}  // namespace quarlo
