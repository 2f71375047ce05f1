#pragma once
// Which history query runs: one on the task pool at a time with only the newest request
// waiting behind it, generations that make older results stale, and a small cache keyed by
// the query and the history revision. A result read while the history changed is read again.
// Interface thread only.

#include "core/store/record_keys.h"
#include "ui/panel/history_query_context.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <optional>

namespace quarlo {

class Database;
class HistoryListArea;
class HistoryMutationCoordinator;
class HistorySearchBar;
class HistoryTotalCount;
class PanelWorkers;
struct HistoryPage;

class HistoryQueryScheduler : public QObject {
    Q_OBJECT

public:
    static constexpr int CACHE_ENTRIES = 12;

    struct Services {
        Database* db = nullptr;
        PanelWorkers& workers;
        HistoryMutationCoordinator& mutations;
        HistorySearchBar& search;
        HistoryListArea& area;
        HistoryTotalCount& count;
        /// Its pending deletions decide how many rows a query reads.
        const HistoryPage& page;
        /// Late results are ignored once it is set.
        const bool& shutting_down;
    };

    struct QueryResult {
        QList<Record> rows;
        qint64 revision_before = 0;
        qint64 revision_after = 0;
        qint64 total = 0;
    };

    HistoryQueryScheduler(const Services& services, QObject* parent = nullptr);

    /// The query for `text` under the search bar's filters.
    HistoryQueryContext context_for(const QString& text) const;
    /// Asks for a page for `text` with the current filters.
    void queue(const QString& text);
    /// The same with the search field's text.
    void queue_current_search();
    /// Makes every running or waiting query stale.
    void bump_generation() { ++query_generation_; }
    /// Also drops the waiting request and the cache.
    void invalidate();
    /// A capture changed the history: no cached page holds it.
    void clear_cache() { cache_.clear(); }
    /// After one of the panel's writes reported back: the deferred search, and with
    /// `start_pending` the waiting request, get their turn.
    void resume_after_write(bool start_pending);

    int generation() const { return query_generation_; }
    bool running() const { return active_.has_value(); }
    /// No query is on its way, stale ones included.
    bool idle() const { return queries_inflight_.isEmpty(); }

Q_SIGNALS:
    /// Rows of a query, read or cached, for `context`.
    void rows_ready(const QList<Record>& rows, const HistoryQueryContext& context);
    /// Without the store's pool the query for `text` runs at once on this thread.
    void read_here(const QString& text);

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

    void start(const Request& request);
    void start_pending();
    void on_query_ready(int generation, const std::optional<QueryResult>& result, const QString& error,
                        const HistoryQueryContext& context);

    Database* db_;
    PanelWorkers& workers_;
    HistoryMutationCoordinator& mutations_;
    HistorySearchBar& search_;
    HistoryListArea& area_;
    HistoryTotalCount& count_;
    const HistoryPage& page_;
    const bool& shutting_down_;

    int query_generation_ = 0;
    QSet<int> queries_inflight_;
    std::optional<Request> active_;
    std::optional<Request> pending_;
    QList<CacheEntry> cache_;
    std::optional<QString> deferred_query_;
};

}  // namespace quarlo
