/*
 * Extends the loaded page in both directions as the user scrolls, and jumps to either end of the
 * result. Store-backed reads run on the task pool with a copy of the query and come back through a
 * queued handler, which first checks that the page is still the one the read was made for. Rows
 * filtered in memory are sliced on the spot instead. Handlers change the shared page first and
 * then emit page_changed() to have it drawn. Two flags keep reads of the same kind from
 * overlapping, and each handler clears its flag before anything else.
 */
#include "ui/panel/history_paging.h"

#include "core/store/database.h"
#include "ui/items/virtual_item_list.h"
#include "ui/panel/history_list_area.h"
#include "ui/panel/history_page.h"
#include "ui/panel/history_page_read.h"
#include "ui/panel/history_panel_host.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/queued_delivery.h"

#include <QLoggingCategory>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcPanel)

namespace quarlo {

namespace {

// The cursor holds the fields the store sorts by: pinned flag, creation time, then id to separate
// rows of the same time. A row without an id gives 0.
SearchOptions::Cursor cursor_of(const Record& row) {
    return {record::is_pinned(row) ? 1 : 0, row.value(record::CREATED_AT).toString(), record::id(row).value_or(0)};
}

}  // namespace

// The page and the shutdown flag are held by reference, so handlers see their current state when a
// late result arrives. Both must outlive this object.
HistoryPaging::HistoryPaging(const Services& services, QObject* parent)
    : QObject(parent),
      db_(services.db),
      workers_(services.workers),
      area_(services.area),
      host_(services.host),
      page_(services.page),
      shutting_down_(services.shutting_down) {}

void HistoryPaging::maybe_load_more(int value) {
    if (!host_.history_tab_active() || loading_more_)
        return;
    // Only a page read from the end has rows above it. The top is tested first, so a short list
    // that is near both ends reads upwards.
    if (page_.has_before && value <= LOAD_MORE_MARGIN_PX) {
        load_previous_page();
        return;
    }
    if (!page_.has_more)
        return;
    // A maximum of 0 means there is nothing to scroll. With a maximum of 5000 and the 80 px
    // margin, 4920 goes on and 4919 returns.
    const VirtualItemList* list = area_.list();
    const QScrollBar* bar = list->verticalScrollBar();
    if (bar->maximum() <= 0 || value < bar->maximum() - LOAD_MORE_MARGIN_PX)
        return;
    // A long list lays out in batches after every change, and meanwhile its scroll range
    // shrinks to what is laid out: only a last row that is laid out and near the view's end
    // means the user reached the end.
    const int rows = list->model()->rowCount();
    const QRect last = rows > 0 ? list->visualRect(list->model()->index(rows - 1, 0)) : QRect();
    if (!last.isValid() || last.top() > list->viewport()->height() + LOAD_MORE_MARGIN_PX)
        return;
    // The flag takes the result of the submission: when the pool refuses the read it stays false,
    // and the next scroll can try again.
    if (page_.uses_store && !page_.items.isEmpty()) {
        loading_more_ = read_page(cursor_of(page_.items.last()), false, &HistoryPaging::on_next_page_ready);
        return;
    }
    // Drawing the page moves the scroll bar, which must not read the same rows again.
    loading_more_ = true;
    // One row more than a page is taken to learn whether more follow. With 450 rows in memory and
    // 200 loaded, 201 are taken, 200 appended and has_more stays true; the next call takes the
    // last 50 and clears it.
    append_next_page(page_.memory_rows.mid(page_.items.size(), HistoryPage::PAGE_SIZE + 1));
    loading_more_ = false;
}

bool HistoryPaging::read_page(const std::optional<SearchOptions::Cursor>& cursor, bool backwards,
                              PageReady ready) {
    WorkerPool* pool = db_ ? workers_.tasks() : nullptr;
    if (!pool)
        return false;
    // The task gets copies because page_ may change on the interface thread while it runs. The
    // context also travels back, so the handler can compare it with the page's query.
    const HistoryQueryContext context = page_.query;
    Database* db = db_;
    const int limit = page_.row_limit();
    return pool->submit([this, db, context, cursor, backwards, limit, ready] {
        std::optional<QList<Record>> rows;
        QString error;
        try {
            rows = history_page_read(*db, context, limit, cursor, backwards);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // Null rows mean the read threw, which differs from an empty result. A read without a
        // cursor reports id 0.
        deliver_queued(this, [this, ready, context, id = cursor ? cursor->id : 0, rows = std::move(rows), error] {
            (this->*ready)(context, id, rows, error);
        });
    });
}

void HistoryPaging::on_next_page_ready(const HistoryQueryContext& context, qint64 cursor_id,
                                       const std::optional<QList<Record>>& rows, const QString& error) {
    loading_more_ = false;
    if (shutting_down_)
        return;
    if (!rows) {
        // The loaded rows stay as they are, and with the flag already cleared a later scroll can
        // read again.
        qCWarning(lcPanel, "Next history page failed: %s", qUtf8Printable(error));
        area_.set_read_failed(true);
        return;
    }
    // The rows may be appended only if the last loaded row is still the one the cursor was made
    // from. A merge, a removal or another query in between would otherwise leave a gap or
    // duplicates.
    const bool still_follows = page_.uses_store && context == page_.query && !page_.items.isEmpty() &&
                               record::id(page_.items.last()) == cursor_id;
    if (!still_follows) {
        // The page changed meanwhile; a list already resting at its end asks again.
        QTimer::singleShot(0, this, [this] {
            maybe_load_more(area_.list()->verticalScrollBar()->value());
        });
        return;
    }
    append_next_page(*rows);
}

// Expects rows that directly follow the loaded ones. Rows waiting for deletion are dropped before
// counting, and a row beyond PAGE_SIZE only signals that more exist: the next read fetches it
// again.
void HistoryPaging::append_next_page(const QList<Record>& rows) {
    QList<Record> next = page_.without_pending(rows);
    page_.has_more = next.size() > HistoryPage::PAGE_SIZE;
    if (page_.has_more)
        next.resize(HistoryPage::PAGE_SIZE);
    page_.items.append(next);
    page_.all_items = page_.items;
    Q_EMIT page_changed();
    if (!next.isEmpty())
        qCDebug(lcPanel, "History page appended: rows=%lld first_id=%lld last_id=%lld loaded=%lld more=%d",
                qint64(next.size()), record::id(next.first()).value_or(-1), record::id(next.last()).value_or(-1),
                qint64(page_.items.size()), page_.has_more ? 1 : 0);
}

void HistoryPaging::load_previous_page() {
    if (page_.uses_store && !page_.items.isEmpty())
        loading_more_ = read_page(cursor_of(page_.items.first()), true, &HistoryPaging::on_previous_page_ready);
}

void HistoryPaging::on_previous_page_ready(const HistoryQueryContext& context, qint64 cursor_id,
                                           const std::optional<QList<Record>>& rows, const QString& error) {
    loading_more_ = false;
    if (shutting_down_)
        return;
    if (!rows) {
        qCWarning(lcPanel, "Previous history page failed: %s", qUtf8Printable(error));
        return;
    }
    // The same check as for a next page, but against the first row, since these rows go in front
    // of it.
    if (!page_.has_before || !page_.uses_store || !(context == page_.query) || page_.items.isEmpty() ||
        record::id(page_.items.first()) != cursor_id) {
        QTimer::singleShot(0, this, [this] {
            maybe_load_more(area_.list()->verticalScrollBar()->value());
        });
        return;
    }
    // The rows are in list order, so the surplus row is the first one, farthest from the loaded
    // page. Of 201 rows, mid(1) keeps the 200 that join it. When nothing is left above, the page
    // reaches the real top and the kept first rows are released.
    QList<Record> page = page_.without_pending(*rows);
    page_.has_before = page.size() > HistoryPage::PAGE_SIZE;
    if (page_.has_before)
        page = page.mid(page.size() - HistoryPage::PAGE_SIZE);
    else
        page_.head_rows.clear();
    const qsizetype added = page.size();
    page.append(page_.items);
    page_.items = page;
    page_.all_items = page_.items;
    // The rows come above the view, which stays on the rows the user is reading.
    area_.list()->keep_view_on_next_change();
    Q_EMIT page_changed();
    qCDebug(lcPanel, "History page prepended: rows=%lld loaded=%lld more_above=%d", qint64(added),
            qint64(page_.items.size()), page_.has_before ? 1 : 0);
}

void HistoryPaging::load_last_rows() {
    VirtualItemList* list = area_.list();
    if (!page_.has_more) {
        list->show_last_row();
        return;
    }
    if (!page_.uses_store) {
        // Rows filtered in memory are all at hand.
        page_.items.append(page_.without_pending(page_.memory_rows.mid(page_.items.size())));
        page_.all_items = page_.items;
        page_.has_more = false;
        Q_EMIT page_changed();
        list->show_last_row();
        return;
    }
    // A second End while the read is under way starts no other one. This flag is separate from
    // loading_more_, so a next page may arrive in between, which the handler allows for.
    if (!loading_last_)
        loading_last_ = read_page(std::nullopt, true, &HistoryPaging::on_last_rows_ready);
}

void HistoryPaging::on_last_rows_ready(const HistoryQueryContext& context, qint64,
                                       const std::optional<QList<Record>>& rows, const QString& error) {
    loading_last_ = false;
    if (shutting_down_)
        return;
    if (!rows) {
        qCWarning(lcPanel, "Last history rows failed: %s", qUtf8Printable(error));
        return;
    }
    // Other filters meanwhile: End was for a result no longer shown.
    if (!page_.uses_store || !(context == page_.query))
        return;
    VirtualItemList* list = area_.list();
    if (page_.has_more) {
        QList<Record> last = page_.without_pending(*rows);
        const bool more_above = last.size() > HistoryPage::PAGE_SIZE;
        if (more_above)
            last = last.mid(last.size() - HistoryPage::PAGE_SIZE);
        // With 350 rows in the result and the first 200 loaded, the last 200 start at row 151;
        // they overlap, so rows 201 to 350 are appended. With 1000 rows they start at 801, and the
        // page is replaced because appending would hide a gap.
        const QSet<qint64> loaded = page_.loaded_ids();
        const bool meets = std::any_of(last.cbegin(), last.cend(), [&](const Record& row) {
            return loaded.contains(record::id(row).value_or(-1));
        });
        if (meets) {
            // With the rows loaded from the top they make the whole result.
            for (const Record& row : std::as_const(last)) {
                if (!loaded.contains(record::id(row).value_or(-1)))
                    page_.items.append(row);
            }
        } else {
            // The first rows are kept to come back to at once (Home, the next show).
            if (more_above)
                page_.head_rows = page_.items;
            page_.items = last;
        }
        page_.has_more = false;
        page_.all_items = page_.items;
        Q_EMIT page_changed();
        list->show_last_row();
        // Only now: the view stood at its top before it moved to the end.
        page_.has_before = !meets && more_above;
        // The redraw ran before has_before was updated, so the list has to be told again.
        list->set_more_rows(page_.has_before, page_.has_more);
        if (!page_.items.isEmpty())
            qCDebug(lcPanel, "History last rows: rows=%lld first_id=%lld last_id=%lld more_above=%d",
                    qint64(page_.items.size()), record::id(page_.items.first()).value_or(-1),
                    record::id(page_.items.last()).value_or(-1), page_.has_before ? 1 : 0);
        return;
    }
    // The pages reached the end meanwhile.
    list->show_last_row();
}

// Home undoes what End replaced. has_before is cleared before the redraw, so that reaching the top
// does not start a read of previous rows. has_more becomes true because End only sets the first
// rows aside when more rows followed them.
void HistoryPaging::show_newest() {
    if (page_.has_before) {
        // The first rows come back at once; the next query brings them up to date.
        page_.has_before = false;
        page_.items = page_.without_pending(std::exchange(page_.head_rows, {}));
        page_.all_items = page_.items;
        page_.has_more = true;
        Q_EMIT page_changed();
    }
    area_.list()->show_first_row();
}

}  // namespace quarlo
