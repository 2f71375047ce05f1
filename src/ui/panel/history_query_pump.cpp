#include "ui/panel/history_query_pump.h"

#include "core/store/database.h"
#include "ui/items/item_delegate.h"
#include "ui/items/stored_item_bytes.h"
#include "ui/items/thumbnail_cache.h"
#include "ui/items/virtual_item_list.h"
#include "ui/panel/history_list_area.h"
#include "ui/panel/history_mutation_coordinator.h"
#include "ui/panel/history_panel_host.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/local_history_filter.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/queued_delivery.h"
#include "ui/panel/row_tags.h"
#include "utils/clock.h"

#include <QLoggingCategory>
#include <QScrollBar>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcPanel)

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString PUMP_HISTORY_ENTITY = u"history"_s;

// Rows in the list's order. Read backwards, they are the last rows of the result (or those just
// before the cursor).
QList<Record> history_page_read(Database& db, const HistoryQueryContext& context, int limit,
                                const std::optional<SearchOptions::Cursor>& cursor = std::nullopt,
                                bool backwards = false) {
    SearchOptions options = context.search_options(limit, cursor);
    options.backwards = backwards;
    QList<Record> rows = db.advanced_search_items(context.text, options);
    if (backwards)
        std::reverse(rows.begin(), rows.end());
    return attach_entity_tags(db, PUMP_HISTORY_ENTITY, rows);
}

SearchOptions::Cursor cursor_of(const Record& row) {
    return {record::is_pinned(row) ? 1 : 0, row.value(record::CREATED_AT).toString(), record::id(row).value_or(0)};
}

}  // namespace

HistoryQueryPump::HistoryQueryPump(const Services& services, QObject* parent)
    : QObject(parent),
      db_(services.db),
      workers_(services.workers),
      mutations_(services.mutations),
      search_(services.search),
      area_(services.area),
      thumbnails_(services.thumbnails),
      settings_(services.settings),
      clock_(services.clock),
      host_(services.host) {
    live_refresh_timer_.setInterval(LIVE_REFRESH_MS);
    connect(&live_refresh_timer_, &QTimer::timeout, this, &HistoryQueryPump::live_refresh_tick);
    external_refresh_timer_.setSingleShot(true);
    external_refresh_timer_.setInterval(EXTERNAL_CONFIRM_MS);
    connect(&external_refresh_timer_, &QTimer::timeout, this,
            &HistoryQueryPump::confirm_external_history_change);
    connect(area_.list()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &HistoryQueryPump::maybe_load_more_history);
    connect(area_.list(), &VirtualItemList::end_requested, this, &HistoryQueryPump::load_last_rows);
    connect(area_.list(), &VirtualItemList::home_requested, this, [this] {
        show_newest();
        // Captures that came meanwhile were not merged into the rows read from the end.
        queue_current_search();
    });
}

bool HistoryQueryPump::row_before(const Record& a, const Record& b, bool pin_first) {
    const int pa = pin_first && record::is_pinned(a) ? 1 : 0;
    const int pb = pin_first && record::is_pinned(b) ? 1 : 0;
    if (pa != pb)
        return pa > pb;
    const QString ta = a.value(record::CREATED_AT).toString();
    const QString tb = b.value(record::CREATED_AT).toString();
    if (ta != tb)
        return ta > tb;
    return record::id(a).value_or(0) > record::id(b).value_or(0);
}

// ---- The loaded page ----

void HistoryQueryPump::show_page(const QList<Record>& rows, const QString& text) {
    page_items_ = rows;
    all_items_ = rows;
    draw_page(text);
}

void HistoryQueryPump::draw_page(const QString& text) {
    host_.draw_history_page(page_items_, text);
    area_.list()->set_more_rows(has_before_, has_more_);
}

void HistoryQueryPump::redraw_page() {
    render_history_page();
}

void HistoryQueryPump::replace_loaded_rows(const QList<Record>& rows) {
    page_items_ = rows;
    all_items_ = rows;
}

void HistoryQueryPump::render_history_page() {
    draw_page(search_.search_text());
}

QList<Record> HistoryQueryPump::without_pending(const QList<Record>& rows) const {
    if (pending_deletions_.isEmpty())
        return rows;
    QList<Record> kept;
    kept.reserve(rows.size());
    for (const Record& row : rows) {
        if (!pending_deletions_.contains(record::id(row).value_or(-1)))
            kept.append(row);
    }
    return kept;
}

void HistoryQueryPump::set_page_head(QList<Record> rows, int limit) {
    // A row pushed off the end is still in the store: the next page must find it.
    if (rows.size() > limit) {
        rows.resize(limit);
        has_more_ = true;
    }
    page_items_ = rows;
    all_items_ = std::move(rows);
}

void HistoryQueryPump::remove_rows_locally(const QSet<qint64>& ids) {
    adjust_total_count(-qint64(ids.size()));
    drop_rows_from_page(ids);
}

void HistoryQueryPump::drop_rows_from_page(const QSet<qint64>& ids) {
    page_items_.removeIf([&](const Record& row) { return ids.contains(record::id(row).value_or(-1)); });
    all_items_ = page_items_;
    render_history_page();
}

void HistoryQueryPump::patch_loaded_row(qint64 id, const Record& patch) {
    const auto apply = [&](QList<Record>& rows) {
        for (Record& row : rows) {
            if (record::id(row) != id)
                continue;
            for (auto it = patch.cbegin(); it != patch.cend(); ++it)
                row.insert(it.key(), it.value());
        }
    };
    apply(page_items_);
    apply(all_items_);
    area_.list()->update_item(id, patch);
}

void HistoryQueryPump::restore_rows_locally(QList<PositionedRow> rows) {
    adjust_total_count(qint64(rows.size()));
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PositionedRow& a, const PositionedRow& b) { return a.second < b.second; });
    QSet<qint64> loaded;
    for (const Record& row : page_items_)
        loaded.insert(record::id(row).value_or(-1));
    // Rows read from the end run to the result's last row: none may leave.
    const int limit =
        has_before_ ? int(page_items_.size() + rows.size()) : std::max(PAGE_SIZE, int(page_items_.size()));
    QList<Record> page = page_items_;
    for (const PositionedRow& entry : rows) {
        if (loaded.contains(record::id(entry.first).value_or(-1)))
            continue;
        page.insert(std::clamp(entry.second, 0, int(page.size())), entry.first);
    }
    set_page_head(std::move(page), limit);
    render_history_page();
}

void HistoryQueryPump::forget_loaded_rows(const QSet<qint64>& ids) {
    all_items_.removeIf([&](const Record& row) { return ids.contains(record::id(row).value_or(-1)); });
}

// ---- Queries ----

HistoryQueryContext HistoryQueryPump::current_context(const QString& text) const {
    return HistoryQueryContext::from_filters(text, search_.type_filter(), search_.date_filter());
}

int HistoryQueryPump::row_limit() const {
    // Rows being deleted are dropped after reading; one more tells whether more exist.
    return PAGE_SIZE + int(pending_deletions_.size()) + 1;
}

void HistoryQueryPump::bump_generation() {
    ++query_generation_;
}

void HistoryQueryPump::invalidate_queries() {
    ++query_generation_;
    pending_.reset();
    cache_.clear();
}

void HistoryQueryPump::queue_current_search() {
    queue_history_filter(search_.search_text());
}

void HistoryQueryPump::queue_current_search_later() {
    QTimer::singleShot(0, this, &HistoryQueryPump::queue_current_search);
}

void HistoryQueryPump::queue_history_filter(const QString& text) {
    ++query_generation_;
    if (mutations_.busy()) {
        deferred_query_ = text;
        return;
    }
    if (!db_ || !workers_.tasks()) {
        apply_filter(text);
        return;
    }
    const HistoryQueryContext context = current_context(text);
    if (const std::optional<qint64> known = mutations_.known_hash()) {
        for (const CacheEntry& entry : std::as_const(cache_)) {
            if (entry.revision == *known && entry.context == context) {
                apply_history_query_rows(entry.rows, context);
                return;
            }
        }
    }
    const Request request{query_generation_, context, row_limit()};
    if (active_)
        pending_ = request;
    else
        start_history_query(request);
}

void HistoryQueryPump::start_history_query(const Request& request) {
    WorkerPool* pool = workers_.tasks();
    if (!pool)
        return;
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
            on_history_query_ready(request.generation, result, error, request.context);
        });
    });
    if (!submitted) {
        queries_inflight_.remove(request.generation);
        active_.reset();
    }
}

void HistoryQueryPump::start_pending_history_query() {
    if (active_ || mutations_.busy() || !pending_)
        return;
    const Request request = *std::exchange(pending_, std::nullopt);
    if (request.generation == query_generation_)
        start_history_query(request);
}

void HistoryQueryPump::on_history_query_ready(int generation, const std::optional<QueryResult>& result,
                                              const QString& error, const HistoryQueryContext& context) {
    if (shutting_down_)
        return;
    queries_inflight_.remove(generation);
    if (active_ && active_->generation == generation)
        active_.reset();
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
            QTimer::singleShot(0, this, [this, text = context.text] { queue_history_filter(text); });
            return;
        }
        set_total_count(result->total);
        mutations_.mark_known(result->revision_after);
        cache_.append({context, result->revision_after, result->rows});
        while (cache_.size() > CACHE_ENTRIES)
            cache_.removeFirst();
        apply_history_query_rows(result->rows, context);
    };
    accept();
    start_pending_history_query();
}

void HistoryQueryPump::apply_history_query_rows(const QList<Record>& rows, const HistoryQueryContext& context) {
    const bool fresh = opens_fresh(context);
    has_more_ = false;
    set_page_head(without_pending(rows), PAGE_SIZE);
    page_uses_sql_ = true;
    page_query_ = context;
    show_result(context.text, fresh);
}

bool HistoryQueryPump::opens_fresh(const HistoryQueryContext& context) {
    // Other filters, or first rows in place of rows read from the end.
    const bool fresh = has_before_ || !(context == page_query_);
    has_before_ = false;
    head_rows_.clear();
    return fresh;
}

void HistoryQueryPump::show_result(const QString& text, bool fresh) {
    draw_page(text);
    if (fresh)
        area_.list()->show_first_row();
    Q_EMIT result_shown();
}

void HistoryQueryPump::apply_filter(const QString& text) {
    const HistoryQueryContext context = current_context(text);
    const bool fresh = opens_fresh(context);
    QList<Record> rows;
    bool from_store = false;
    if (db_) {
        try {
            rows = history_page_read(*db_, context, row_limit());
            from_store = true;
        } catch (const std::exception& e) {
            qCDebug(lcPanel, "Advanced search failed, using in-memory filter: %s", e.what());
            QList<Record> kept;
            for (const Record& row : std::as_const(all_items_)) {
                if (matches_history_substring(row, context.text))
                    kept.append(row);
            }
            memory_rows_ = kept;
            has_more_ = false;
            set_page_head(kept, PAGE_SIZE);
            page_query_ = context;
            page_uses_sql_ = false;
            show_result(text, fresh);
            return;
        }
    } else {
        memory_rows_ = all_items_;
        rows = memory_rows_.mid(0, PAGE_SIZE + 1);
    }
    has_more_ = false;
    set_page_head(without_pending(rows), PAGE_SIZE);
    page_query_ = context;
    page_uses_sql_ = from_store;
    show_result(text, fresh);
}

void HistoryQueryPump::refresh_items() {
    if (!db_)
        return;
    try {
        mutations_.mark_known(db_->get_history_revision());
    } catch (const std::exception& e) {
        qCCritical(lcPanel, "Failed to load items: %s", e.what());
        return;
    }
    needs_refresh_ = false;
    request_total_count();
    queue_current_search();
}

void HistoryQueryPump::invalidate() {
    needs_refresh_ = true;
}

void HistoryQueryPump::resume_after_write(bool start_pending) {
    if (!mutations_.busy() && deferred_query_) {
        const QString text = *std::exchange(deferred_query_, std::nullopt);
        QTimer::singleShot(0, this, [this, text] { queue_history_filter(text); });
    }
    if (start_pending)
        start_pending_history_query();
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
    bool merged = false;
    for (const Record& item : items)
        merged = merge_new_item(item, at_top) || merged;
    if (!merged)
        return;
    draw_page(search_.search_text().trimmed());
    if (at_top)
        QTimer::singleShot(0, this, &HistoryQueryPump::scroll_to_top);
}

bool HistoryQueryPump::merge_new_item(const Record& item, bool at_top) {
    Record row = item;
    if (!row.contains(record::ROW_TAGS))
        row.insert(record::ROW_TAGS, QVariantList());
    const QVariant revision = row.take(record::HISTORY_REVISION);
    const QVariant total = row.take(record::HISTORY_TOTAL_COUNT);
    if (total.isValid())
        set_total_count(total.toLongLong());
    else
        request_total_count();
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
            deliver_queued(this, [this, read] { on_local_history_revision_ready(read); });
        });
        if (!submitted)
            mutations_.complete();
    }
    cache_.clear();
    if (!host_.history_shown()) {
        needs_refresh_ = true;
        return false;
    }
    const QString text = search_.search_text().trimmed();
    const std::optional<bool> belongs = matches_local_history_filter(
        row, text, search_.type_filter(), search_.date_filter(), clock_.now_utc());
    if (belongs && !*belongs)
        return false;
    if (!belongs) {
        queue_history_filter(text);
        return false;
    }
    const HistoryQueryContext context = current_context(text);
    // Above rows read from the end lie rows that are not loaded: that is where it belongs.
    if (has_before_ && !page_items_.isEmpty() && row_before(row, page_items_.first(), context.pin_first))
        return false;
    prefetch_capture_thumbnail(row);
    row = StoredItemBytes::left_out(row);
    ++query_generation_;
    const qint64 id = record::id(row).value_or(-1);
    QList<Record> rows;
    rows.reserve(page_items_.size() + 1);
    for (const Record& loaded : std::as_const(page_items_)) {
        if (record::id(loaded).value_or(-2) != id)
            rows.append(loaded);
    }
    rows.append(row);
    std::stable_sort(rows.begin(), rows.end(), [&](const Record& a, const Record& b) {
        return row_before(a, b, context.pin_first);
    });
    // At the top the page is the first page again, so every copy lays out as few rows as
    // the first page holds; further down the rows loaded by scrolling stay, and only the
    // last one leaves, unless the rows were read from the end, where the last one is the
    // result's.
    const int limit = has_before_ ? int(rows.size())
                      : at_top    ? PAGE_SIZE
                                  : std::max(PAGE_SIZE, int(page_items_.size()));
    set_page_head(std::move(rows), limit);
    page_query_ = context;
    page_uses_sql_ = true;
    return true;
}

void HistoryQueryPump::prefetch_capture_thumbnail(const Record& row) {
    if (row.value(record::CONTENT_TYPE).toString() != u"image")
        return;
    const QByteArray blob = row.value(record::CONTENT_BLOB).toByteArray();
    if (blob.isEmpty())
        return;
    int width = 0;
    int height = 0;
    if (search_.type_filter() == u"image") {
        const int tile = area_.list()->delegate()->gallery_tile();
        width = std::max(48, tile - 32);
        height = std::max(48, tile - 58);
    } else {
        const QSize preview = ItemDelegate::preview_size(u"image"_s, settings_);
        width = std::max(32, preview.width() - 6);
        height = std::max(32, preview.height() - 6);
    }
    thumbnails_.prefetch_thumbnail({PUMP_HISTORY_ENTITY, record::id(row).value_or(0)}, blob, width, height);
}

void HistoryQueryPump::on_local_history_revision_ready(std::optional<qint64> revision) {
    if (shutting_down_)
        return;
    mutations_.complete(revision);
    clear_pending_external_revision(revision);
    resume_after_write(false);
}

void HistoryQueryPump::clear_pending_external_revision(std::optional<qint64> revision) {
    if (revision && pending_external_revision_ == revision) {
        pending_external_revision_.reset();
        external_refresh_timer_.stop();
    }
}

// ---- Paging ----

void HistoryQueryPump::maybe_load_more_history(int value) {
    if (!host_.history_tab_active() || loading_more_)
        return;
    if (has_before_ && value <= LOAD_MORE_MARGIN_PX) {
        load_previous_page();
        return;
    }
    if (!has_more_)
        return;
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
    if (page_uses_sql_ && !page_items_.isEmpty()) {
        loading_more_ = read_page(cursor_of(page_items_.last()), false, &HistoryQueryPump::on_next_page_ready);
        return;
    }
    // Drawing the page moves the scroll bar, which must not read the same rows again.
    loading_more_ = true;
    append_next_page(memory_rows_.mid(page_items_.size(), PAGE_SIZE + 1));
    loading_more_ = false;
}

bool HistoryQueryPump::read_page(const std::optional<SearchOptions::Cursor>& cursor, bool backwards,
                                 PageReady ready) {
    WorkerPool* pool = db_ ? workers_.tasks() : nullptr;
    if (!pool)
        return false;
    const HistoryQueryContext context = page_query_;
    Database* db = db_;
    const int limit = row_limit();
    return pool->submit([this, db, context, cursor, backwards, limit, ready] {
        std::optional<QList<Record>> rows;
        QString error;
        try {
            rows = history_page_read(*db, context, limit, cursor, backwards);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        deliver_queued(this, [this, ready, context, id = cursor ? cursor->id : 0, rows = std::move(rows), error] {
            (this->*ready)(context, id, rows, error);
        });
    });
}

void HistoryQueryPump::on_next_page_ready(const HistoryQueryContext& context, qint64 cursor_id,
                                          const std::optional<QList<Record>>& rows, const QString& error) {
    loading_more_ = false;
    if (shutting_down_)
        return;
    if (!rows) {
        qCWarning(lcPanel, "Next history page failed: %s", qUtf8Printable(error));
        area_.set_read_failed(true);
        return;
    }
    const bool still_follows = page_uses_sql_ && context == page_query_ && !page_items_.isEmpty() &&
                               record::id(page_items_.last()) == cursor_id;
    if (!still_follows) {
        // The page changed meanwhile; a list already resting at its end asks again.
        QTimer::singleShot(0, this, [this] {
            maybe_load_more_history(area_.list()->verticalScrollBar()->value());
        });
        return;
    }
    append_next_page(*rows);
}

void HistoryQueryPump::append_next_page(const QList<Record>& rows) {
    QList<Record> next = without_pending(rows);
    has_more_ = next.size() > PAGE_SIZE;
    if (has_more_)
        next.resize(PAGE_SIZE);
    page_items_.append(next);
    all_items_ = page_items_;
    render_history_page();
    if (!next.isEmpty())
        qCDebug(lcPanel, "History page appended: rows=%lld first_id=%lld last_id=%lld loaded=%lld more=%d",
                qint64(next.size()), record::id(next.first()).value_or(-1), record::id(next.last()).value_or(-1),
                qint64(page_items_.size()), has_more_ ? 1 : 0);
}

void HistoryQueryPump::load_previous_page() {
    if (page_uses_sql_ && !page_items_.isEmpty())
        loading_more_ = read_page(cursor_of(page_items_.first()), true, &HistoryQueryPump::on_previous_page_ready);
}

void HistoryQueryPump::on_previous_page_ready(const HistoryQueryContext& context, qint64 cursor_id,
                                              const std::optional<QList<Record>>& rows, const QString& error) {
    loading_more_ = false;
    if (shutting_down_)
        return;
    if (!rows) {
        qCWarning(lcPanel, "Previous history page failed: %s", qUtf8Printable(error));
        return;
    }
    if (!has_before_ || !page_uses_sql_ || !(context == page_query_) || page_items_.isEmpty() ||
        record::id(page_items_.first()) != cursor_id) {
        QTimer::singleShot(0, this, [this] {
            maybe_load_more_history(area_.list()->verticalScrollBar()->value());
        });
        return;
    }
    QList<Record> page = without_pending(*rows);
    has_before_ = page.size() > PAGE_SIZE;
    if (has_before_)
        page = page.mid(page.size() - PAGE_SIZE);
    else
        head_rows_.clear();
    const qsizetype added = page.size();
    page.append(page_items_);
    page_items_ = page;
    all_items_ = page_items_;
    // The rows come above the view, which stays on the rows the user is reading.
    area_.list()->keep_view_on_next_change();
    render_history_page();
    qCDebug(lcPanel, "History page prepended: rows=%lld loaded=%lld more_above=%d", qint64(added),
            qint64(page_items_.size()), has_before_ ? 1 : 0);
}

void HistoryQueryPump::load_last_rows() {
    VirtualItemList* list = area_.list();
    if (!has_more_) {
        list->show_last_row();
        return;
    }
    if (!page_uses_sql_) {
        // Rows filtered in memory are all at hand.
        page_items_.append(without_pending(memory_rows_.mid(page_items_.size())));
        all_items_ = page_items_;
        has_more_ = false;
        render_history_page();
        list->show_last_row();
        return;
    }
    if (!loading_last_)
        loading_last_ = read_page(std::nullopt, true, &HistoryQueryPump::on_last_rows_ready);
}

void HistoryQueryPump::on_last_rows_ready(const HistoryQueryContext& context, qint64,
                                          const std::optional<QList<Record>>& rows, const QString& error) {
    loading_last_ = false;
    if (shutting_down_)
        return;
    if (!rows) {
        qCWarning(lcPanel, "Last history rows failed: %s", qUtf8Printable(error));
        return;
    }
    // Other filters meanwhile: End was for a result no longer shown.
    if (!page_uses_sql_ || !(context == page_query_))
        return;
    VirtualItemList* list = area_.list();
    if (has_more_) {
        QList<Record> last = without_pending(*rows);
        const bool more_above = last.size() > PAGE_SIZE;
        if (more_above)
            last = last.mid(last.size() - PAGE_SIZE);
        QSet<qint64> loaded;
        for (const Record& row : std::as_const(page_items_))
            loaded.insert(record::id(row).value_or(-1));
        const bool meets = std::any_of(last.cbegin(), last.cend(), [&](const Record& row) {
            return loaded.contains(record::id(row).value_or(-1));
        });
        if (meets) {
            // With the rows loaded from the top they make the whole result.
            for (const Record& row : std::as_const(last)) {
                if (!loaded.contains(record::id(row).value_or(-1)))
                    page_items_.append(row);
            }
        } else {
            // The first rows are kept to come back to at once (Home, the next show).
            if (more_above)
                head_rows_ = page_items_;
            page_items_ = last;
        }
        has_more_ = false;
        all_items_ = page_items_;
        render_history_page();
        list->show_last_row();
        // Only now: the view stood at its top before it moved to the end.
        has_before_ = !meets && more_above;
        list->set_more_rows(has_before_, has_more_);
        if (!page_items_.isEmpty())
            qCDebug(lcPanel, "History last rows: rows=%lld first_id=%lld last_id=%lld more_above=%d",
                    qint64(page_items_.size()), record::id(page_items_.first()).value_or(-1),
                    record::id(page_items_.last()).value_or(-1), has_before_ ? 1 : 0);
        return;
    }
    // The pages reached the end meanwhile.
    list->show_last_row();
}

void HistoryQueryPump::show_newest() {
    if (has_before_) {
        // The first rows come back at once; the next query brings them up to date.
        has_before_ = false;
        page_items_ = without_pending(std::exchange(head_rows_, {}));
        all_items_ = page_items_;
        has_more_ = true;
        render_history_page();
    }
    area_.list()->show_first_row();
}

bool HistoryQueryPump::shows_current_search() const {
    return page_query_ == current_context(search_.search_text());
}

// ---- Live refresh ----

void HistoryQueryPump::live_refresh_tick() {
    host_.history_tick();
    if (!db_ || !host_.history_shown())
        return;
    if (mutations_.busy() || !queries_inflight_.isEmpty())
        return;
    if (needs_refresh_) {
        needs_refresh_ = false;
        queue_current_search();
        return;
    }
    if (hash_poll_inflight_)
        return;
    WorkerPool* pool = workers_.tasks();
    if (!pool) {
        if (const std::optional<qint64> revision = read_history_revision())
            handle_polled_revision(revision);
        return;
    }
    hash_poll_inflight_ = true;
    Database* db = db_;
    const bool submitted = pool->submit([this, db] {
        std::optional<qint64> revision;
        try {
            revision = db->get_history_revision();
        } catch (const std::exception&) {
            // The next tick polls again.
        }
        deliver_queued(this, [this, revision] { on_history_hash_ready(revision); });
    });
    if (!submitted)
        hash_poll_inflight_ = false;
}

void HistoryQueryPump::on_history_hash_ready(std::optional<qint64> revision) {
    if (shutting_down_)
        return;
    hash_poll_inflight_ = false;
    handle_polled_revision(revision);
}

void HistoryQueryPump::handle_polled_revision(std::optional<qint64> revision) {
    if (!revision || !host_.history_shown() || mutations_.busy())
        return;
    if (!mutations_.is_external_change(revision))
        return;
    pending_external_revision_ = revision;
    external_refresh_timer_.start();
}

void HistoryQueryPump::confirm_external_history_change() {
    if (!pending_external_revision_)
        return;
    if (mutations_.busy()) {
        external_refresh_timer_.start();
        return;
    }
    const std::optional<qint64> revision = std::exchange(pending_external_revision_, std::nullopt);
    // A write or capture of the panel's own may have accounted for it meanwhile.
    if (!mutations_.is_external_change(revision))
        return;
    mutations_.mark_known(revision);
    request_total_count();
    queue_current_search();
    Q_EMIT external_change_confirmed();
}

std::optional<qint64> HistoryQueryPump::read_history_revision() {
    if (!db_)
        return std::nullopt;
    try {
        return db_->get_history_revision();
    } catch (const std::exception& e) {
        qCDebug(lcPanel, "History revision read failed: %s", e.what());
        return std::nullopt;
    }
}

void HistoryQueryPump::accept_current_revision() {
    if (!db_)
        return;
    try {
        mutations_.mark_known(db_->get_history_revision());
    } catch (const std::exception& e) {
        qCWarning(lcPanel, "Edit change hash refresh failed: %s", e.what());
    }
}

// ---- Count ----

void HistoryQueryPump::request_total_count() {
    if (!db_)
        return;
    const int generation = ++count_generation_;
    WorkerPool* pool = workers_.tasks();
    if (!pool) {
        try {
            set_total_count(db_->item_count());
        } catch (const std::exception& e) {
            qCWarning(lcPanel, "History count refresh failed: %s", e.what());
        }
        return;
    }
    Database* db = db_;
    pool->submit([this, db, generation] {
        std::optional<qint64> count;
        QString error;
        try {
            count = db->item_count();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        deliver_queued(this, [this, generation, count, error] { on_history_count_ready(generation, count, error); });
    });
}

void HistoryQueryPump::on_history_count_ready(int generation, std::optional<qint64> count, const QString& error) {
    if (shutting_down_ || generation != count_generation_)
        return;
    if (!count) {
        qCWarning(lcPanel, "History count refresh failed: %s", qUtf8Printable(error));
        return;
    }
    set_total_count(*count);
}

void HistoryQueryPump::set_total_count(qint64 count) {
    total_count_ = std::max<qint64>(0, count);
    host_.history_count_changed();
}

void HistoryQueryPump::adjust_total_count(qint64 delta) {
    if (!total_count_)
        request_total_count();
    else
        set_total_count(*total_count_ + delta);
}

void HistoryQueryPump::scroll_to_top() {
    area_.list()->verticalScrollBar()->setValue(0);
}

}  // namespace quarlo
