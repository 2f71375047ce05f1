/*
 * Limits how often lost copies are announced. count records a failure and returns a notice if one
 * is due; otherwise the failure adds to a total that a later count or take_due reports in one
 * message.
 */
#include "app/store_failure_notices.h"

#include "utils/clock.h"
#include "utils/translator.h"

#include <algorithm>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

StoreFailureNotices::StoreFailureNotices(const Clock& clock) : clock_(clock) {}

std::optional<QString> StoreFailureNotices::count(StoreFailureKind kind) {
    ++untold_;
    // The latest failure names the cause for the whole total, even when earlier ones differed.
    cause_ = kind;
    return take_due();
}

std::optional<QString> StoreFailureNotices::take_due() {
    const std::optional<qint64> wait = due_in();
    if (!wait || *wait > 0)
        return std::nullopt;
    return notice();
}

std::optional<qint64> StoreFailureNotices::due_in() const {
    // No value means there is nothing to tell, whereas zero means tell it now.
    if (untold_ == 0)
        return std::nullopt;
    if (!last_notice_)
        return 0;
    const qint64 since = last_notice_->msecsTo(clock_.now_utc());
    // A clock set back counts as a minute gone by.
    if (since < 0)
        return 0;
    return std::max<qint64>(0, INTERVAL_MS - since);
}

QString StoreFailureNotices::notice() {
    // Reads and clears the total in one step: after three failures the notice says 3 and counting
    // restarts from 0.
    const QVariantMap values{{u"count"_s, std::exchange(untold_, 0)}};
    last_notice_ = clock_.now_utc();
    switch (cause_) {
        case StoreFailureKind::DiskFull:
            return i18n::get(u"notifications.copies_lost_disk_full"_s, values);
        case StoreFailureKind::Damaged:
            return i18n::get(u"notifications.copies_lost_damaged"_s, values);
        case StoreFailureKind::Other:
            break;
    }
    return i18n::get(u"notifications.copies_lost_other"_s, values);
}

}  // namespace quarlo
