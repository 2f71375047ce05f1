/*
 * Hands out one stateless clock, built on first use, that reads the system time.
 */
#include "utils/clock.h"

namespace quarlo {
namespace {

class SystemClock final : public Clock {
public:
    QDateTime now_utc() const override { return QDateTime::currentDateTimeUtc(); }
};

}  // namespace

const Clock& system_clock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace quarlo
