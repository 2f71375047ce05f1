#pragma once
// What the user is told of the copies the store failed to write: every one is counted, and a
// notice gives the count since the last one and the words for the latest cause (a full disk,
// a damaged file, anything else), at most one notice a minute. Interface thread only.

#include "core/store/store_failure_kind.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quarlo {

class Clock;

class StoreFailureNotices {
public:
    static constexpr qint64 INTERVAL_MS = 60 * 1000;

    explicit StoreFailureNotices(const Clock& clock);

    /// Counts one lost copy: the notice to show now, or nothing when the last one is less
    /// than a minute old (the copy is then told by take_due).
    std::optional<QString> count(StoreFailureKind kind);
    /// The notice of the copies counted since the last one, once its minute is over.
    std::optional<QString> take_due();
    /// Milliseconds until take_due has a notice; nothing when no copy waits to be told.
    std::optional<qint64> due_in() const;

private:
    QString notice();

    const Clock& clock_;
    std::optional<QDateTime> last_notice_;
    int untold_ = 0;
    StoreFailureKind cause_ = StoreFailureKind::Other;
};

}  // namespace quarlo
