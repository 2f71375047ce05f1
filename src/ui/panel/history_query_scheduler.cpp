/*
 * Decides when a history query reaches the store and whether its result still counts. A request
 * first meets the check for running writes, then the cache, and then either starts on the pool or
 * waits in the single `pending_` slot. The worker's result returns through `deliver_queued` to
 * `on_query_ready`, which emits `rows_ready` or discards it. `query_generation_` ties the steps
 * together: a result whose number no longer matches touches neither the count, the cache nor the
 * page.
 */
#include "ui/panel/history_query_scheduler.h"

#include "core/store/database.h"
#include "ui/panel/history_list_area.h"
#include "ui/panel/history_mutation_coordinator.h"
#include "ui/panel/history_page.h"
#include "ui/panel/history_page_read.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/history_total_count.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/queued_delivery.h"

#include <QLoggingCategory>
#include <QTimer>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcPanel)

namespace quarlo {

HistoryQueryScheduler::HistoryQueryScheduler(const Services& services, QObject* parent)
    : QObject(parent),
      db_(services.db),
      workers_(services.workers),
      mutations_(services.mutations),
      search_(services.search),
      area_(services.area),
      count_(services.count),
      page_(services.page),
      shutting_down_(services.shutting_down) {}

HistoryQueryContext HistoryQueryScheduler::context_for(const QString& text) const {
    return HistoryQueryContext::from_filters(text, search_.type_filter(), search_.date_filter());
}

void HistoryQueryScheduler::invalidate() {
    ++query_generation_;
    pending_.reset();
    cache_.clear();
}

void HistoryQueryScheduler::queue_current_search() {
    queue(search_.search_text());
}

// The generation rises before any check, so a result still on its way turns stale even when this
// request is deferred or answered from the cache.
void HistoryQueryScheduler::queue(const QString& text) {
    ++query_generation_;
    if (mutations_.busy()) {
        deferred_query_ = text;
        return;
    }
    if (!db_ || !workers_.tasks()) {
        Q_EMIT read_here(text);
        return;
    }
    const HistoryQueryContext context = context_for(text);
    // A cached page counts only at exactly the known revision: rows read at 41 are passed over
    // once 42 is known. With no known revision the cache is skipped.
    if (const std::optional<qint64> known = mutations_.known_hash()) {
        for (const CacheEntry& entry : std::as_const(cache_)) {
            if (entry.revision == *known && entry.context == context) {
                Q_EMIT rows_ready(entry.rows, context);
                return;
            }
        }
    }
    // With "t" running, "te" waits here and "tex" overwrites it, so "te" is never read. The row
    // limit is taken now because the worker must not touch `page_`.
    const Request request{query_generation_, context, page_.row_limit()};
    if (active_)
        pending_ = request;
    else
        start(request);
}

void HistoryQueryScheduler::start(const Request& request) {
    WorkerPool* pool = workers_.tasks();
    if (!pool)
        return;
    // Noted before the submit and undone when the pool refuses; a leftover `active_` would keep
    // later requests waiting, and a leftover generation would keep `idle()` false.
    active_ = request;
    queries_inflight_.insert(request.generation);
    Database* db = db_;
    const bool submitted = pool->submit([this, db, request] {
        std::optional<QueryResult> result;
        QString error;
        try {
            QueryResult read;
            read.revision_before = db->get_history_revision();
            read.rows = history_page_read(*db, request.context, request.limit);
            read.total = db->item_count();
            read.revision_after = db->get_history_revision();
            result = std::move(read);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        deliver_queued(this, [this, request, result = std::move(result), error] {
            on_query_ready(request.generation, result, error, request.context);
        });
    });
    if (!submitted) {
        queries_inflight_.remove(request.generation);
        active_.reset();
    }
}

// The slot is emptied even when its request turns out stale, as after `bump_generation()`; such a
// request is dropped without a read.
void HistoryQueryScheduler::start_pending() {
    if (active_ || mutations_.busy() || !pending_)
        return;
    const Request request = *std::exchange(pending_, std::nullopt);
    if (request.generation == query_generation_)
        start(request);
}

void HistoryQueryScheduler::on_query_ready(int generation, const std::optional<QueryResult>& result,
                                           const QString& error, const HistoryQueryContext& context) {
    if (shutting_down_)
        return;
    queries_inflight_.remove(generation);
    if (active_ && active_->generation == generation)
        active_.reset();
    // A lambda, so that each early return skips only the result and `start_pending()` below still
    // runs.
    const auto accept = [&] {
        if (generation != query_generation_)
            return;
        if (mutations_.busy()) {
            deferred_query_ = context.text;
            return;
        }
        if (!result) {
            qCWarning(lcPanel, "Background history query failed: %s", qUtf8Printable(error));
            area_.set_read_failed(true);
            return;
        }
        area_.set_read_failed(false);
        const std::optional<qint64> known = mutations_.known_hash();
        if (known && result->revision_after < *known)
            return;
        if (result->revision_before != result->revision_after) {
            // The history changed while it was read.
            QTimer::singleShot(0, this, [this, text = context.text] { queue(text); });
            return;
        }
        count_.set(result->total);
        mutations_.mark_known(result->revision_after);
        cache_.append({context, result->revision_after, result->rows});
        // Entries leave in the order they were added, the 13th pushing out the first; a cache hit
        // does not renew an entry.
        while (cache_.size() > CACHE_ENTRIES)
            cache_.removeFirst();
        Q_EMIT rows_ready(result->rows, context);
    };
    accept();
    start_pending();
}

void HistoryQueryScheduler::resume_after_write(bool start_pending_query) {
    if (!mutations_.busy() && deferred_query_) {
        const QString text = *std::exchange(deferred_query_, std::nullopt);
        // Runs on the next turn of the event loop, where `queue` checks again for a running write
        // and may defer the text once more.
        QTimer::singleShot(0, this, [this, text] { queue(text); });
    }
    if (start_pending_query)
        start_pending();
}

}  // namespace quarlo
