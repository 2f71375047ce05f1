/*
 * Watches the store's revision and turns a number the panel cannot account for into a new count
 * and a new query. `tick` reads the revision on the pool, `handle_polled_revision` starts the
 * short wait, and `confirm_external_change` asks again before acting. The known revision lives in
 * `mutations_`, shared with the query scheduler, so a query or capture that accounts for the
 * number during the wait ends the matter.
 */
#include "ui/panel/history_revision_poll.h"

#include "core/store/database.h"
#include "ui/panel/history_mutation_coordinator.h"
#include "ui/panel/history_panel_host.h"
#include "ui/panel/history_query_scheduler.h"
#include "ui/panel/history_total_count.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/queued_delivery.h"

#include <QLoggingCategory>
#include <QVariant>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcPanel)

namespace quarlo {

HistoryRevisionPoll::HistoryRevisionPoll(const Services& services, QObject* parent)
    : QObject(parent),
      db_(services.db),
      workers_(services.workers),
      mutations_(services.mutations),
      host_(services.host),
      queries_(services.queries),
      count_(services.count),
      shutting_down_(services.shutting_down) {
    live_refresh_timer_.setInterval(LIVE_REFRESH_MS);
    connect(&live_refresh_timer_, &QTimer::timeout, this, &HistoryRevisionPoll::tick);
    external_refresh_timer_.setSingleShot(true);
    external_refresh_timer_.setInterval(EXTERNAL_CONFIRM_MS);
    connect(&external_refresh_timer_, &QTimer::timeout, this, &HistoryRevisionPoll::confirm_external_change);
}

// The host's tick runs even while the history is hidden. `needs_refresh_` survives the early
// returns, so the first tick that finds the history shown and nothing running serves it.
void HistoryRevisionPoll::tick() {
    host_.history_tick();
    if (!db_ || !host_.history_shown())
        return;
    if (mutations_.busy() || !queries_.idle())
        return;
    if (needs_refresh_) {
        needs_refresh_ = false;
        queries_.queue_current_search();
        return;
    }
    if (hash_poll_inflight_)
        return;
    WorkerPool* pool = workers_.tasks();
    if (!pool) {
        if (const std::optional<qint64> revision = read_revision())
            handle_polled_revision(revision);
        return;
    }
    // Keeps a read that takes longer than one 500 ms interval from being joined by a second. The
    // worker delivers even an empty result, since only the delivery clears this flag.
    hash_poll_inflight_ = true;
    Database* db = db_;
    const bool submitted = pool->submit([this, db] {
        std::optional<qint64> revision;
        try {
            revision = db->get_history_revision();
        } catch (const std::exception&) {
            // The next tick polls again.
        }
        deliver_queued(this, [this, revision] { on_hash_ready(revision); });
    });
    if (!submitted)
        hash_poll_inflight_ = false;
}

void HistoryRevisionPoll::on_hash_ready(std::optional<qint64> revision) {
    if (shutting_down_)
        return;
    hash_poll_inflight_ = false;
    handle_polled_revision(revision);
}

void HistoryRevisionPoll::handle_polled_revision(std::optional<qint64> revision) {
    if (!revision || !host_.history_shown() || mutations_.busy())
        return;
    if (!mutations_.is_external_change(revision))
        return;
    pending_external_revision_ = revision;
    // Starting a running timer restarts it, so the 120 ms count from the latest sighting. Polls
    // come 500 ms apart, which normally lets the wait end before the next one.
    external_refresh_timer_.start();
}

void HistoryRevisionPoll::confirm_external_change() {
    if (!pending_external_revision_)
        return;
    // The pending revision is kept during a write and looked at again 120 ms later, when the write
    // may have explained it.
    if (mutations_.busy()) {
        external_refresh_timer_.start();
        return;
    }
    const std::optional<qint64> revision = std::exchange(pending_external_revision_, std::nullopt);
    // A write or capture of the panel's own may have accounted for it meanwhile.
    if (!mutations_.is_external_change(revision))
        return;
    // Comes before the query because `queue` compares cached pages with the known revision; with
    // the old number it could answer with a page from before the change.
    mutations_.mark_known(revision);
    count_.request();
    queries_.queue_current_search();
    Q_EMIT external_change_confirmed();
}

std::optional<qint64> HistoryRevisionPoll::read_revision() {
    if (!db_)
        return std::nullopt;
    try {
        return db_->get_history_revision();
    } catch (const std::exception& e) {
        qCDebug(lcPanel, "History revision read failed: %s", e.what());
        return std::nullopt;
    }
}

void HistoryRevisionPoll::accept_current_revision() {
    if (!db_)
        return;
    try {
        mutations_.mark_known(db_->get_history_revision());
    } catch (const std::exception& e) {
        qCWarning(lcPanel, "Edit change hash refresh failed: %s", e.what());
    }
}

// A capture without a revision is treated like a write: `begin` holds until the revision is read,
// and meanwhile polls and queries that find `mutations_` busy stand back. A refused submit must
// call `complete` itself, as no delivery will follow.
void HistoryRevisionPoll::note_own_capture(const QVariant& revision) {
    if (revision.isValid()) {
        mutations_.mark_known(revision.toLongLong());
        clear_pending_external_revision(revision.toLongLong());
    } else if (WorkerPool* pool = workers_.tasks()) {
        mutations_.begin();
        Database* db = db_;
        const bool submitted = pool->submit([this, db] {
            std::optional<qint64> read;
            try {
                read = db->get_history_revision();
            } catch (const std::exception&) {
                // Counts as unknown.
            }
            deliver_queued(this, [this, read] { on_own_revision_ready(read); });
        });
        if (!submitted)
            mutations_.complete();
    }
}

void HistoryRevisionPoll::on_own_revision_ready(std::optional<qint64> revision) {
    if (shutting_down_)
        return;
    // Has to precede `resume_after_write`, which leaves the deferred search alone while a write is
    // still counted as running.
    mutations_.complete(revision);
    clear_pending_external_revision(revision);
    queries_.resume_after_write(false);
}

// Cancels the wait only for the same number: with 12 pending, a capture at 11 leaves the timer
// running, because 12 is still unexplained.
void HistoryRevisionPoll::clear_pending_external_revision(std::optional<qint64> revision) {
    if (revision && pending_external_revision_ == revision) {
        pending_external_revision_.reset();
        external_refresh_timer_.stop();
    }
}

}  // namespace quarlo
