/*
 * Owns the loaded history page and connects the parts that query, count, page, poll and merge into
 * it. Background results and synchronous searches both end in show_result(), which draws the page,
 * moves to the top for a fresh query and announces the result. Local edits such as removals,
 * restores and patches change the page first and then the view. The query stored with the page
 * tells paging and merging which search the rows belong to, so it is replaced together with them.
 */
#include "ui/panel/history_query_pump.h"

#include "core/store/database.h"
#include "ui/items/virtual_item_list.h"
#include "ui/panel/history_list_area.h"
#include "ui/panel/history_mutation_coordinator.h"
#include "ui/panel/history_page_read.h"
#include "ui/panel/history_panel_host.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/local_history_filter.h"

#include <QLoggingCategory>
#include <QScrollBar>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcPanel)

namespace quarlo {

// The parts get page_ and shutting_down_ by reference, so a change made by one is seen at once by
// the others that hold them.
HistoryQueryPump::HistoryQueryPump(const Services& services, QObject* parent)
    : QObject(parent),
      db_(services.db),
      mutations_(services.mutations),
      search_(services.search),
      area_(services.area),
      host_(services.host),
      count_({services.db, services.workers, services.host, shutting_down_}),
      queries_({services.db, services.workers, services.mutations, services.search, services.area, count_, page_,
                shutting_down_}),
      revisions_({services.db, services.workers, services.mutations, services.host, queries_, count_, shutting_down_}),
      paging_({services.db, services.workers, services.area, services.host, page_, shutting_down_}),
      live_merge_({page_, queries_, revisions_, count_, services.search, services.area, services.thumbnails,
                   services.settings, services.clock, services.host}) {
    connect(&queries_, &HistoryQueryScheduler::rows_ready, this, &HistoryQueryPump::apply_history_query_rows);
    // This signal asks for the read to be made synchronously, on this thread, instead of by a
    // worker.
    connect(&queries_, &HistoryQueryScheduler::read_here, this, &HistoryQueryPump::apply_filter);
    connect(&revisions_, &HistoryRevisionPoll::external_change_confirmed, this,
            &HistoryQueryPump::external_change_confirmed);
    connect(&paging_, &HistoryPaging::page_changed, this, &HistoryQueryPump::render_history_page);
    // Redrawing can move the scroll bar too, so this also fires without the user scrolling.
    connect(area_.list()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &HistoryQueryPump::maybe_load_more_history);
    connect(area_.list(), &VirtualItemList::end_requested, this, &HistoryQueryPump::load_last_rows);
    connect(area_.list(), &VirtualItemList::home_requested, this, [this] {
        show_newest();
        // Captures that came meanwhile were not merged into the rows read from the end.
        queue_current_search();
    });
}

// ---- The loaded page ----

void HistoryQueryPump::show_page(const QList<Record>& rows, const QString& text) {
    page_.replace(rows);
    draw_page(text);
}

// Goes through here for each draw, so that the list learns along with the rows whether more lie
// above or below.
void HistoryQueryPump::draw_page(const QString& text) {
    host_.draw_history_page(page_.items, text);
    area_.list()->set_more_rows(page_.has_before, page_.has_more);
}

void HistoryQueryPump::redraw_page() {
    render_history_page();
}

void HistoryQueryPump::render_history_page() {
    draw_page(search_.search_text());
}

// The total falls by the number of ids, loaded or not. drop_rows_from_page() alone leaves the
// total as it is, for rows that leave the view but stay stored.
void HistoryQueryPump::remove_rows_locally(const QSet<qint64>& ids) {
    adjust_total_count(-qint64(ids.size()));
    drop_rows_from_page(ids);
}

void HistoryQueryPump::drop_rows_from_page(const QSet<qint64>& ids) {
    page_.drop(ids);
    render_history_page();
}

// The page and the list item are patched separately: no redraw follows, and a later one draws from
// the page.
void HistoryQueryPump::patch_loaded_row(qint64 id, const Record& patch) {
    page_.patch(id, patch);
    area_.list()->update_item(id, patch);
}

void HistoryQueryPump::restore_rows_locally(QList<PositionedRow> rows) {
    // The size has to be read before the rows are moved away.
    adjust_total_count(qint64(rows.size()));
    page_.restore(std::move(rows));
    render_history_page();
}

// ---- Queries ----

void HistoryQueryPump::queue_current_search_later() {
    QTimer::singleShot(0, this, &HistoryQueryPump::queue_current_search);
}

void HistoryQueryPump::apply_history_query_rows(const QList<Record>& rows, const HistoryQueryContext& context) {
    // Asked before page_.query is overwritten, because the answer depends on the page as it was.
    const bool fresh = page_.opens_fresh(context);
    // Cleared ahead of set_head(), which gets the surplus row of the read and is the only later
    // step here that can report more rows.
    page_.has_more = false;
    page_.set_head(page_.without_pending(rows), PAGE_SIZE);
    page_.uses_store = true;
    page_.query = context;
    show_result(context.text, fresh);
}

void HistoryQueryPump::show_result(const QString& text, bool fresh) {
    draw_page(text);
    if (fresh)
        area_.list()->show_first_row();
    Q_EMIT result_shown();
}

// Runs the search on the calling thread. A failed store read falls back to a substring match over
// the rows already loaded, so it can only find those.
void HistoryQueryPump::apply_filter(const QString& text) {
    const HistoryQueryContext context = queries_.context_for(text);
    const bool fresh = page_.opens_fresh(context);
    QList<Record> rows;
    bool from_store = false;
    if (db_) {
        try {
            rows = history_page_read(*db_, context, page_.row_limit());
            from_store = true;
        } catch (const std::exception& e) {
            qCDebug(lcPanel, "Advanced search failed, using in-memory filter: %s", e.what());
            QList<Record> kept;
            for (const Record& row : std::as_const(page_.all_items)) {
                if (matches_history_substring(row, context.text))
                    kept.append(row);
            }
            // The full match list is kept because paging slices it by position: of 450 matches the
            // page shows 200, and scrolling takes the rest from here.
            page_.memory_rows = kept;
            page_.has_more = false;
            page_.set_head(kept, PAGE_SIZE);
            page_.query = context;
            page_.uses_store = false;
            show_result(text, fresh);
            return;
        }
    } else {
        page_.memory_rows = page_.all_items;
        // One row beyond the page lets set_head() see that more follow.
        rows = page_.memory_rows.mid(0, PAGE_SIZE + 1);
    }
    page_.has_more = false;
    page_.set_head(page_.without_pending(rows), PAGE_SIZE);
    page_.query = context;
    page_.uses_store = from_store;
    show_result(text, fresh);
}

void HistoryQueryPump::refresh_items() {
    if (!db_)
        return;
    try {
        // The revision is read before the query is queued. A write landing between the two then
        // still has a newer revision than the known one and can be noticed. If this read fails,
        // neither the count nor the rows are refreshed.
        mutations_.mark_known(db_->get_history_revision());
    } catch (const std::exception& e) {
        qCCritical(lcPanel, "Failed to load items: %s", e.what());
        return;
    }
    revisions_.refreshed();
    request_total_count();
    queue_current_search();
}

// ---- A fresh capture ----

void HistoryQueryPump::notify_new_item(const Record& item) {
    notify_new_items({item});
}

void HistoryQueryPump::notify_new_items(const QList<Record>& items) {
    if (!db_)
        return;
    // Taken before the list changes: a list at its top stays there, with the first page.
    const bool at_top = area_.list()->verticalScrollBar()->value() <= 2;
    // False means the loaded page did not change, so there is nothing to draw.
    if (!live_merge_.merge(items, at_top))
        return;
    draw_page(search_.search_text().trimmed());
    // Deferred to the next turn of the event loop, after the drawing above has been done.
    if (at_top)
        QTimer::singleShot(0, this, &HistoryQueryPump::scroll_to_top);
}

// False while the search bar already holds other filters than those the loaded rows were read for.
bool HistoryQueryPump::shows_current_search() const {
    return page_.query == queries_.context_for(search_.search_text());
}

void HistoryQueryPump::scroll_to_top() {
    area_.list()->verticalScrollBar()->setValue(0);
}

}  // namespace quarlo
