#pragma once
// The data path of the panel's history, put together from its parts: the loaded page
// (HistoryPage), the query scheduler with its cache and generations, keyset paging, the merge
// of fresh captures, the revision poll that tells changes made elsewhere from the panel's own
// writes, and the total count. The pump draws the page and routes each request to its part;
// the item actions edit the page through the page operations below. Interface thread only:
// workers read the store and hand results back queued.

#include "core/store/record_keys.h"
#include "ui/panel/history_live_merge.h"
#include "ui/panel/history_page.h"
#include "ui/panel/history_paging.h"
#include "ui/panel/history_query_context.h"
#include "ui/panel/history_query_scheduler.h"
#include "ui/panel/history_revision_poll.h"
#include "ui/panel/history_total_count.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <optional>

namespace quarlo {

class ConfigManager;
class Database;
class HistoryListArea;
class HistoryMutationCoordinator;
class HistoryPanelHost;
class HistorySearchBar;
class PanelWorkers;
class ThumbnailCache;
class Clock;

class HistoryQueryPump : public QObject {
    Q_OBJECT

public:
    static constexpr int PAGE_SIZE = HistoryPage::PAGE_SIZE;

    struct Services {
        /// Without a store every operation does nothing, except that a query pages
        /// through the loaded rows.
        Database* db = nullptr;
        PanelWorkers& workers;
        HistoryMutationCoordinator& mutations;
        HistorySearchBar& search;
        HistoryListArea& area;
        ThumbnailCache& thumbnails;
        ConfigManager& settings;
        const Clock& clock;
        HistoryPanelHost& host;
    };

    HistoryQueryPump(const Services& services, QObject* parent = nullptr);

    /// The store's order: pinned first when `pin_first`, then newest `created_at`, then
    /// highest id.
    static bool row_before(const Record& a, const Record& b, bool pin_first) {
        return HistoryPage::row_before(a, b, pin_first);
    }

    // ---- The loaded page ----
    const QList<Record>& page_items() const { return page_.items; }
    /// The loaded rows as pins, selection and removal read them.
    const QList<Record>& all_items() const { return page_.all_items; }
    bool has_more() const { return page_.has_more; }
    /// Rows of the result lie above the loaded ones: End read the last rows.
    bool has_before() const { return page_.has_before; }
    bool loading_more() const { return paging_.loading_more(); }
    bool loading_last() const { return paging_.loading_last(); }
    bool page_uses_store() const { return page_.uses_store; }
    /// Makes `rows` the loaded page and draws it for `text`.
    void show_page(const QList<Record>& rows, const QString& text);
    /// Draws the loaded page again with the current search text.
    void redraw_page();
    /// Replaces the loaded rows without drawing (tags or a flag patched in place).
    void replace_loaded_rows(const QList<Record>& rows) { page_.replace(rows); }
    /// Ids whose rows every page read drops: deletes waiting for their undo window.
    QSet<qint64>& pending_deletions() { return page_.pending_deletions; }
    const QSet<qint64>& pending_deletions() const { return page_.pending_deletions; }
    /// Takes the rows of `ids` off the page and the list; the count drops by their number.
    void remove_rows_locally(const QSet<qint64>& ids);
    /// Puts rows back at their positions; the count grows by their number.
    void restore_rows_locally(QList<PositionedRow> rows);
    /// Forgets the rows of `ids` from the loaded rows without drawing.
    void forget_loaded_rows(const QSet<qint64>& ids) { page_.forget(ids); }
    /// Takes the rows of `ids` off the page and draws it; the count stays.
    void drop_rows_from_page(const QSet<qint64>& ids);
    /// Merges `patch` into the loaded rows of the id and into its list row.
    void patch_loaded_row(qint64 id, const Record& patch);

    // ---- Queries ----
    /// Asks for a page for `text` with the current filters.
    void queue_history_filter(const QString& text) { queries_.queue(text); }
    /// The same with the search field's text.
    void queue_current_search() { queries_.queue_current_search(); }
    /// Queues the current search on the next turn of the event loop.
    void queue_current_search_later();
    /// The same query run at once on this thread (no generation, cache or count change).
    void apply_filter(const QString& text);
    /// Accepts the store's revision as known, asks for the count and queues a query.
    void refresh_items();
    /// The next tick queries.
    void invalidate() { revisions_.invalidate(); }
    bool needs_refresh() const { return revisions_.needs_refresh(); }
    /// Makes every running or waiting query stale.
    void bump_generation() { queries_.bump_generation(); }
    /// Also drops the waiting request and the cache (tags changed).
    void invalidate_queries() { queries_.invalidate(); }
    /// After one of the panel's writes reported back: the deferred search, and with
    /// `start_pending` the waiting request, get their turn.
    void resume_after_write(bool start_pending) { queries_.resume_after_write(start_pending); }
    /// Merges a stored capture (an ItemRecord with `_history_revision` and
    /// `_history_total_count` when known).
    void notify_new_item(const Record& item);
    /// Merges captures that came together and draws the page once.
    void notify_new_items(const QList<Record>& items);
    /// Whether the page was read for the search bar's text and filters as they are now.
    bool shows_current_search() const;
    /// The top of the result with its first row current; rows End read from the end give way
    /// to the first rows they replaced.
    void show_newest() { paging_.show_newest(); }
    /// The last row of the whole result, current: read from the end when not loaded yet.
    void load_last_rows() { paging_.load_last_rows(); }

    // ---- Paging, live refresh, count ----
    /// The list's scroll value changed.
    void maybe_load_more_history(int value) { paging_.maybe_load_more(value); }
    void start_live_refresh() { revisions_.start(); }
    void stop_live_refresh() { revisions_.stop(); }
    bool live_refresh_running() const { return revisions_.running(); }
    void live_refresh_tick() { revisions_.tick(); }
    void request_total_count() { count_.request(); }
    void adjust_total_count(qint64 delta) { count_.adjust(delta); }
    std::optional<qint64> total_count() const { return count_.value(); }
    /// The store's revision read on this thread; nullopt without a store or on failure.
    std::optional<qint64> read_history_revision() { return revisions_.read_revision(); }
    /// Reads the revision and makes it known (after an edit of the panel's own).
    void accept_current_revision() { revisions_.accept_current_revision(); }
    void scroll_to_top();

    /// From now on late results are ignored.
    void begin_shutdown() { shutting_down_ = true; }
    bool shutting_down() const { return shutting_down_; }
    int query_generation() const { return queries_.generation(); }
    bool query_running() const { return queries_.running(); }
    bool poll_in_flight() const { return revisions_.in_flight(); }

Q_SIGNALS:
    /// The history was changed by something other than the panel.
    void external_change_confirmed();
    /// A first page (of a query, the cache or the synchronous search) is drawn.
    void result_shown();

private:
    void apply_history_query_rows(const QList<Record>& rows, const HistoryQueryContext& context);
    void show_result(const QString& text, bool fresh);
    void draw_page(const QString& text);
    void render_history_page();

    Database* db_;
    HistoryMutationCoordinator& mutations_;
    HistorySearchBar& search_;
    HistoryListArea& area_;
    HistoryPanelHost& host_;

    bool shutting_down_ = false;
    HistoryPage page_;
    HistoryTotalCount count_;
    HistoryQueryScheduler queries_;
    HistoryRevisionPoll revisions_;
    HistoryPaging paging_;
    HistoryLiveMerge live_merge_;
};

}  // namespace quarlo
