/*
 * Holds the time as one atomic count of milliseconds, which set replaces and advance_secs shifts,
 * backwards for a negative number of seconds.
 */
#include "utils/manual_clock.h"

namespace quarlo {

ManualClock::ManualClock(const QDateTime& start) : msecs_(start.toMSecsSinceEpoch()) {}

QDateTime ManualClock::now_utc() const {
    return QDateTime::fromMSecsSinceEpoch(msecs_.load(), Qt::UTC);
}

void ManualClock::set(const QDateTime& time) {
    msecs_.store(time.toMSecsSinceEpoch());
}

void ManualClock::advance_secs(qint64 seconds) {
    msecs_.fetch_add(seconds * 1000);
}

}  // namespace quarlo
