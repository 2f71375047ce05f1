/*
 * Deletes history past an age limit in the background and reports what went. run_now() tests its
 * gates, marks a clean-up as in flight and queues one task; the task emits cleanup_finished, and a
 * queued connection carries the summary back to the scheduler's thread, where the mark is cleared
 * and the callback runs. The lock covers hours_ and cleanup_running_; holds_ is atomic because the
 * worker polls it between batches. Nothing runs on a timer until start(), and stop() is final.
 */
#include "core/store/cleanup_scheduler.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "core/store/database.h"
#include "platform/free_memory.h"
#include "utils/constants.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"

Q_LOGGING_CATEGORY(lcCleanup, "cleanup_scheduler")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

// Truncates toward zero, then clamps: 1.9 gives 1, and so do 0.5 and -3. Clamping while still a
// double matters, since casting an out-of-range double to int is undefined. NaN would pass through
// the clamp, so callers must keep it out.
int clamp_hours(double hours) {
    return int(std::clamp(std::trunc(hours), 1.0, double(CleanupScheduler::MAX_HOURS)));
}

// A whole number from a number, a bool or a text of digits; anything else gives the default.
int hours_from(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double: {
            const double number = value.toDouble();
            // Infinity and NaN count as unreadable and give the default, not the nearest bound.
            return std::isfinite(number) ? clamp_hours(number) : defaults::AUTO_DELETE_HOURS;
        }
        case QMetaType::QString: {
            static const QRegularExpression digits(u"^\\s*([+-]?)([0-9]+)\\s*$"_s);
            const QRegularExpressionMatch m = digits.match(value.toString());
            if (!m.hasMatch())
                return defaults::AUTO_DELETE_HOURS;
            // Too many digits for a double's exactness still orders correctly against the bounds.
            const double magnitude = m.captured(2).toDouble();
            // The sign is applied before the clamp: "-12" becomes -12 and ends as 1, "+48" gives
            // 48, and "900000" is cut to MAX_HOURS.
            return clamp_hours(m.captured(1) == u"-"_s ? -magnitude : magnitude);
        }
        default:
            return defaults::AUTO_DELETE_HOURS;
    }
}

// The settings window stores a bool and shows a stored 0 as off, so numbers read the same way.
bool flag_from(const QVariant& value) {
    // Text takes its own path through flag_word; a word it does not recognise falls back to the
    // default.
    if (value.typeId() == QMetaType::QString)
        return flag_word(value.toString()).value_or(defaults::AUTO_DELETE);
    return variant_to_bool(value, defaults::AUTO_DELETE);
}

const char* on_off(bool value) {
    return value ? "true" : "false";
}

}  // namespace

// The interval is raised to MIN_INTERVAL_MS, so 0 becomes 100. The enabled and hours values are
// placeholders until start() or update_settings() replaces them.
CleanupScheduler::CleanupScheduler(Database& db, OnItemsRemoved on_items_removed, int interval_ms,
                                   ConfigManager& settings, QObject* parent)
    : QObject(parent),
      db_(db),
      settings_(settings),
      on_items_removed_(std::move(on_items_removed)),
      interval_ms_(std::max(MIN_INTERVAL_MS, interval_ms)),
      enabled_(AUTO_DELETE_ENABLED),
      hours_(AUTO_DELETE_HOURS),
      executor_(u"qc-cleanup"_s, 1) {
    qRegisterMetaType<DeletionSummary>("quarlo::DeletionSummary");
    // The signal is emitted on the worker. Queueing it makes the handler run from the event loop
    // of the scheduler's thread, so the callback never runs on the worker.
    connect(this, &CleanupScheduler::cleanup_finished, this, &CleanupScheduler::on_cleanup_finished,
            Qt::QueuedConnection);
}

CleanupScheduler::~CleanupScheduler() {
    // Tasks capture this, so the worker must be down before any member is destroyed.
    stop();
}

int CleanupScheduler::hours() const {
    std::lock_guard lock(cleanup_lock_);
    return hours_;
}

bool CleanupScheduler::cleanup_running() const {
    std::lock_guard lock(cleanup_lock_);
    return cleanup_running_;
}

// hours_ is set under the lock; enabled_ is a plain bool that the worker never reads, so keep its
// use on the scheduler's thread.
void CleanupScheduler::read_settings() {
    const QVariantMap all = settings_.all();
    const int hours = hours_from(all.value(keys::AUTO_DELETE_HOURS, defaults::AUTO_DELETE_HOURS));
    {
        std::lock_guard lock(cleanup_lock_);
        hours_ = hours;
    }
    enabled_ = flag_from(all.value(keys::AUTO_DELETE, defaults::AUTO_DELETE));
}

void CleanupScheduler::start() {
    // A live timer_ makes a second start() do nothing. stop() empties timer_ again, so stopped_ is
    // what bars a restart.
    if (stopped_ || timer_)
        return;
    read_settings();
    timer_ = std::make_unique<QTimer>();
    connect(timer_.get(), &QTimer::timeout, this, &CleanupScheduler::run_now);
    timer_->start(interval_ms_);
    // Without this the first clean-up would wait a whole interval. run_now() tests its gates again
    // when it fires.
    QTimer::singleShot(0, this, &CleanupScheduler::run_now);
    qCInfo(lcCleanup, "Cleanup scheduler started: enabled=%s, hours=%d, interval_ms=%d",
           on_off(enabled_), hours(), interval_ms_);
}

void CleanupScheduler::stop() {
    // Set first, so a run_now() or a queued result that still arrives from the event loop sees it
    // and does no further work.
    stopped_ = true;
    timer_.reset();
    executor_.shutdown();
}

void CleanupScheduler::update_settings(qint64 hours, bool enabled) {
    // Clamped before storing, so the saved value and the one in use agree: 0 is saved as 1.
    const int clamped = clamp_hours(double(hours));
    settings_.update({{keys::AUTO_DELETE_HOURS, clamped}, {keys::AUTO_DELETE, enabled}});
    {
        std::lock_guard lock(cleanup_lock_);
        hours_ = clamped;
    }
    enabled_ = enabled;
    qCInfo(lcCleanup, "Cleanup settings updated: enabled=%s, hours=%d", on_off(enabled), clamped);
    // If a clean-up is in flight this call is skipped; that one keeps its old hours, and the new
    // ones apply from the next tick.
    run_now();
}

int CleanupScheduler::run_now() {
    if (!enabled_) {
        qCDebug(lcCleanup, "Cleanup skipped: disabled.");
        return 0;
    }
    if (stopped_) {
        // The database may already be closed: never start work over it.
        qCDebug(lcCleanup, "Cleanup skipped: scheduler stopped.");
        return 0;
    }
    if (held()) {
        qCDebug(lcCleanup, "Cleanup skipped: held.");
        return 0;
    }
    int hours = 0;
    {
        // Testing and setting the flag under one lock lets only one clean-up through. The hours
        // are copied so a later settings change cannot alter the queued task.
        std::lock_guard lock(cleanup_lock_);
        if (cleanup_running_) {
            qCDebug(lcCleanup, "Cleanup skipped: previous cleanup still running.");
            return 0;
        }
        cleanup_running_ = true;
        hours = hours_;
    }
    // Both catch blocks lead on to the emit. An exception that escaped would leave
    // cleanup_running_ set, and every later run would be skipped.
    const bool queued = executor_.submit([this, hours] {
        DeletionSummary summary;
        try {
            summary = db_.cleanup_old_items_detailed(hours, CLEANUP_BATCH, [this] { return !held(); });
            // Compaction follows only a clean-up that removed something; 8388608 freed blob bytes
            // ask for the vacuum, 8388607 do not.
            if (summary.count > 0)
                db_.compact_storage(summary.blob_bytes >= VACUUM_THRESHOLD_BYTES);
        } catch (const std::exception& e) {
            qCCritical(lcCleanup, "Scheduled cleanup failed: %s", e.what());
            summary = {};
        } catch (...) {
            qCCritical(lcCleanup, "Scheduled cleanup failed: %s", "unknown error");
            summary = {};
        }
        Q_EMIT cleanup_finished(summary, QPrivateSignal());
    });
    // A refused task emits no signal, so the flag has to be cleared here.
    if (!queued) {
        std::lock_guard lock(cleanup_lock_);
        cleanup_running_ = false;
        qCDebug(lcCleanup, "Cleanup skipped: scheduler stopped.");
    }
    return 0;
}

void CleanupScheduler::hold() {
    ++holds_;
}

void CleanupScheduler::release() {
    // An unmatched release() must not take the count below zero, or the next hold() would only
    // bring it back to 0 and hold nothing.
    if (holds_ > 0)
        --holds_;
}

void CleanupScheduler::compact_now(bool vacuum) {
    if (!executor_.submit([this, vacuum] { db_.compact_storage(vacuum); }))
        qCDebug(lcCleanup, "Storage compaction dispatch skipped: %s", "scheduler stopped");
}

void CleanupScheduler::check_index_now() {
    if (!executor_.submit([this] {
            db_.check_full_text_index();
            // The check read the whole index into the cache: the idle program needs none of it.
            db_.release_cached_pages();
            return_free_memory();
        }))
        qCDebug(lcCleanup, "Full-text index check dispatch skipped: %s", "scheduler stopped");
}

void CleanupScheduler::on_cleanup_finished(const DeletionSummary& summary) {
    {
        std::lock_guard lock(cleanup_lock_);
        // Cleared before the callback, so a run_now() made from inside it is not turned away as
        // still running.
        cleanup_running_ = false;
    }
    if (summary.count <= 0)
        return;
    qCInfo(lcCleanup, "Scheduled cleanup removed %lld item(s).", summary.count);
    // After stop() the receivers (the panel, the tray) may be going away with the program.
    if (!on_items_removed_ || stopped_)
        return;
    try {
        on_items_removed_(summary);
    } catch (const std::exception& e) {
        qCWarning(lcCleanup, "Cleanup callback failed: %s", e.what());
    }
}

}  // namespace quarlo
