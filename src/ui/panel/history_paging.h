#pragma once
// Keyset paging of the loaded history page: the next 200 rows when the list is scrolled near
// its end, End reading the last rows of the result at once, and the rows above those read page
// by page as the user scrolls up, until Home brings the first rows back. Pages of a query
// filtered in memory come from its rows at hand. Interface thread only.

#include "core/store/record_keys.h"
#include "ui/panel/history_query_context.h"

#include <QList>
#include <QObject>

#include <optional>

namespace quarlo {

class Database;
class HistoryListArea;
class HistoryPanelHost;
class PanelWorkers;
struct HistoryPage;

class HistoryPaging : public QObject {
    Q_OBJECT

public:
    /// A next page is read once the list is scrolled this close to its end.
    static constexpr int LOAD_MORE_MARGIN_PX = 80;

    struct Services {
        Database* db = nullptr;
        PanelWorkers& workers;
        HistoryListArea& area;
        HistoryPanelHost& host;
        HistoryPage& page;
        /// Late results are ignored once it is set.
        const bool& shutting_down;
    };

    HistoryPaging(const Services& services, QObject* parent = nullptr);

    bool loading_more() const { return loading_more_; }
    bool loading_last() const { return loading_last_; }
    /// The list's scroll value changed.
    void maybe_load_more(int value);
    /// The last row of the whole result, current: read from the end when not loaded yet.
    void load_last_rows();
    /// The top of the result with its first row current; rows End read from the end give way
    /// to the first rows they replaced.
    void show_newest();

Q_SIGNALS:
    /// The page's rows changed: it is drawn again.
    void page_changed();

private:
    using PageReady = void (HistoryPaging::*)(const HistoryQueryContext& context, qint64 cursor_id,
                                              const std::optional<QList<Record>>& rows, const QString& error);
    /// Reads the rows after `cursor` (before it, or the last rows without one, `backwards`) of
    /// the loaded page's query on the task pool, for `ready` here; false when not started.
    bool read_page(const std::optional<SearchOptions::Cursor>& cursor, bool backwards, PageReady ready);
    void on_next_page_ready(const HistoryQueryContext& context, qint64 cursor_id,
                            const std::optional<QList<Record>>& rows, const QString& error);
    void append_next_page(const QList<Record>& rows);
    void load_previous_page();
    void on_previous_page_ready(const HistoryQueryContext& context, qint64 cursor_id,
                                const std::optional<QList<Record>>& rows, const QString& error);
    void on_last_rows_ready(const HistoryQueryContext& context, qint64 cursor_id,
                            const std::optional<QList<Record>>& rows, const QString& error);

    Database* db_;
    PanelWorkers& workers_;
    HistoryListArea& area_;
    HistoryPanelHost& host_;
    HistoryPage& page_;
    const bool& shutting_down_;

    bool loading_more_ = false;
    bool loading_last_ = false;
};

}  // namespace quarlo
