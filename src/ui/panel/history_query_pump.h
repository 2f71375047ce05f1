#pragma once
// The data path of the panel's history: one background query at a time with only the newest
// request waiting behind it, generations that make older results stale, a small cache keyed
// by the query and the history revision, keyset pages of 200 rows read near the end of the
// list, the merge of a fresh capture without a query, the 500 ms revision poll that tells
// changes made elsewhere from the panel's own writes, and the total count. End reads the last
// rows of the result at once; the rows above them are then read page by page as the user
// scrolls up. The loaded page lives here; the item actions edit it through the page operations
// below. Interface thread only: workers read the store and hand results back queued.

#include "core/store/record_keys.h"
#include "ui/panel/history_query_context.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <optional>
#include <utility>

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

/// A loaded row and its index in the page.
using PositionedRow = std::pair<Record, int>;

class HistoryQueryPump : public QObject {
    Q_OBJECT

public:
    static constexpr int PAGE_SIZE = 200;
    static constexpr int CACHE_ENTRIES = 12;
    static constexpr int LIVE_REFRESH_MS = 500;
    static constexpr int EXTERNAL_CONFIRM_MS = 120;
    /// A next page is read once the list is scrolled this close to its end.
    static constexpr int LOAD_MORE_MARGIN_PX = 80;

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

    struct QueryResult {
        QList<Record> rows;
        qint64 revision_before = 0;
        qint64 revision_after = 0;
        qint64 total = 0;
    };

    HistoryQueryPump(const Services& services, QObject* parent = nullptr);

    /// The store's order: pinned first when `pin_first`, then newest `created_at`, then
    /// highest id.
    static bool row_before(const Record& a, const Record& b, bool pin_first);

    // ---- The loaded page ----
    const QList<Record>& page_items() const { return page_items_; }
    /// The loaded rows as pins, selection and removal read them.
    const QList<Record>& all_items() const { return all_items_; }
    bool has_more() const { return has_more_; }
    /// Rows of the result lie above the loaded ones: End read the last rows.
    bool has_before() const { return has_before_; }
    bool loading_more() const { return loading_more_; }
    bool loading_last() const { return loading_last_; }
    bool page_uses_store() const { return page_uses_sql_; }
    /// Makes `rows` the loaded page and draws it for `text`.
    void show_page(const QList<Record>& rows, const QString& text);
    /// Draws the loaded page again with the current search text.
    void redraw_page();
    /// Replaces the loaded rows without drawing (tags or a flag patched in place).
    void replace_loaded_rows(const QList<Record>& rows);
    /// Ids whose rows every page read drops: deletes waiting for their undo window.
    QSet<qint64>& pending_deletions() { return pending_deletions_; }
    const QSet<qint64>& pending_deletions() const { return pending_deletions_; }
    /// Takes the rows of `ids` off the page and the list; the count drops by their number.
    void remove_rows_locally(const QSet<qint64>& ids);
    /// Puts rows back at their positions; the count grows by their number.
    void restore_rows_locally(QList<PositionedRow> rows);
    /// Forgets the rows of `ids` from the loaded rows without drawing.
    void forget_loaded_rows(const QSet<qint64>& ids);
    /// Takes the rows of `ids` off the page and draws it; the count stays.
    void drop_rows_from_page(const QSet<qint64>& ids);
    /// Merges `patch` into the loaded rows of the id and into its list row.
    void patch_loaded_row(qint64 id, const Record& patch);

    // ---- Queries ----
    /// Asks for a page for `text` with the current filters.
    void queue_history_filter(const QString& text);
    /// The same with the search field's text.
    void queue_current_search();
    /// Queues the current search on the next turn of the event loop.
    void queue_current_search_later();
    /// The same query run at once on this thread (no generation, cache or count change).
    void apply_filter(const QString& text);
    /// Accepts the store's revision as known, asks for the count and queues a query.
    void refresh_items();
    /// The next tick queries.
    void invalidate();
    bool needs_refresh() const { return needs_refresh_; }
    /// Makes every running or waiting query stale.
    void bump_generation();
    /// Also drops the waiting request and the cache (tags changed).
    void invalidate_queries();
    /// After one of the panel's writes reported back: the deferred search, and with
    /// `start_pending` the waiting request, get their turn.
    void resume_after_write(bool start_pending);
    /// Merges a stored capture (an ItemRecord with `_history_revision` and
    /// `_history_total_count` when known).
    void notify_new_item(const Record& item);
    /// Merges captures that came together and draws the page once.
    void notify_new_items(const QList<Record>& items);
    /// Whether the page was read for the search bar's text and filters as they are now.
    bool shows_current_search() const;
    /// The top of the result with its first row current; rows End read from the end give way
    /// to the first rows they replaced.
    void show_newest();
    /// The last row of the whole result, current: read from the end when not loaded yet.
    void load_last_rows();

    // ---- Paging, live refresh, count ----
    /// The list's scroll value changed.
    void maybe_load_more_history(int value);
    void start_live_refresh() { live_refresh_timer_.start(); }
    void stop_live_refresh() { live_refresh_timer_.stop(); }
    bool live_refresh_running() const { return live_refresh_timer_.isActive(); }
    void live_refresh_tick();
    void request_total_count();
    void adjust_total_count(qint64 delta);
    std::optional<qint64> total_count() const { return total_count_; }
    /// The store's revision read on this thread; nullopt without a store or on failure.
    std::optional<qint64> read_history_revision();
    /// Reads the revision and makes it known (after an edit of the panel's own).
    void accept_current_revision();
    void scroll_to_top();

    /// From now on late results are ignored.
    void begin_shutdown() { shutting_down_ = true; }
    bool shutting_down() const { return shutting_down_; }
    int query_generation() const { return query_generation_; }
    bool query_running() const { return active_.has_value(); }
    bool poll_in_flight() const { return hash_poll_inflight_; }

Q_SIGNALS:
    /// The history was changed by something other than the panel.
    void external_change_confirmed();
    /// A first page (of a query, the cache or the synchronous search) is drawn.
    void result_shown();

private:
    struct Request {
        int generation = 0;
        HistoryQueryContext context;
        int limit = 0;
    };
    struct CacheEntry {
        HistoryQueryContext context;
        qint64 revision = 0;
        QList<Record> rows;
    };

    HistoryQueryContext current_context(const QString& text) const;
    int row_limit() const;
    QList<Record> without_pending(const QList<Record>& rows) const;
    /// Keeps the first `limit` rows as the page; rows pushed out stay reachable.
    void set_page_head(QList<Record> rows, int limit);
    void start_history_query(const Request& request);
    void start_pending_history_query();
    void on_history_query_ready(int generation, const std::optional<QueryResult>& result,
                                const QString& error, const HistoryQueryContext& context);
    void apply_history_query_rows(const QList<Record>& rows, const HistoryQueryContext& context);
    /// Whether a first page for `context` opens at the top; it ends a page read from the end.
    bool opens_fresh(const HistoryQueryContext& context);
    void show_result(const QString& text, bool fresh);
    void draw_page(const QString& text);
    void render_history_page();
    void on_next_page_ready(const HistoryQueryContext& context, qint64 cursor_id,
                            const std::optional<QList<Record>>& rows, const QString& error);
    void append_next_page(const QList<Record>& rows);
    using PageReady = void (HistoryQueryPump::*)(const HistoryQueryContext& context, qint64 cursor_id,
                                                 const std::optional<QList<Record>>& rows, const QString& error);
    /// Reads the rows after `cursor` (before it, or the last rows without one, `backwards`) of
    /// the loaded page's query on the task pool, for `ready` here; false when not started.
    bool read_page(const std::optional<SearchOptions::Cursor>& cursor, bool backwards, PageReady ready);
    void load_previous_page();
    void on_previous_page_ready(const HistoryQueryContext& context, qint64 cursor_id,
                                const std::optional<QList<Record>>& rows, const QString& error);
    void on_last_rows_ready(const HistoryQueryContext& context, qint64 cursor_id,
                            const std::optional<QList<Record>>& rows, const QString& error);
    void on_history_hash_ready(std::optional<qint64> revision);
    void handle_polled_revision(std::optional<qint64> revision);
    void confirm_external_history_change();
    void on_local_history_revision_ready(std::optional<qint64> revision);
    void on_history_count_ready(int generation, std::optional<qint64> count, const QString& error);
    void set_total_count(qint64 count);
    /// One capture's part of notify_new_items; whether it changed the loaded page.
    bool merge_new_item(const Record& item, bool at_top);
    void prefetch_capture_thumbnail(const Record& row);
    void clear_pending_external_revision(std::optional<qint64> revision);

    Database* db_;
    PanelWorkers& workers_;
    HistoryMutationCoordinator& mutations_;
    HistorySearchBar& search_;
    HistoryListArea& area_;
    ThumbnailCache& thumbnails_;
    ConfigManager& settings_;
    const Clock& clock_;
    HistoryPanelHost& host_;

    QList<Record> page_items_;
    QList<Record> all_items_;
    QList<Record> memory_rows_;
    bool has_more_ = false;
    bool page_uses_sql_ = false;
    HistoryQueryContext page_query_;
    bool loading_more_ = false;
    bool has_before_ = false;
    bool loading_last_ = false;
    /// The rows loaded from the top before End replaced them.
    QList<Record> head_rows_;
    QSet<qint64> pending_deletions_;

    int query_generation_ = 0;
    QSet<int> queries_inflight_;
    std::optional<Request> active_;
    std::optional<Request> pending_;
    QList<CacheEntry> cache_;
    std::optional<QString> deferred_query_;
    std::optional<qint64> total_count_;
    int count_generation_ = 0;
    bool hash_poll_inflight_ = false;
    std::optional<qint64> pending_external_revision_;
    bool needs_refresh_ = false;
    bool shutting_down_ = false;

    QTimer live_refresh_timer_;
    QTimer external_refresh_timer_;
};

}  // namespace quarlo
