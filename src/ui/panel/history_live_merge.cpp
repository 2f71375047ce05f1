/*
 * Takes each capture through bookkeeping, a filter check and a sorted insert into the loaded page.
 * The total, the revision and the query cache are brought up to date for every capture, even one
 * that never reaches the page. Only a capture that surely matches goes further; an undecided one
 * queues a query instead. The page is changed here but not painted, so the caller acts on the
 * returned flag.
 */
#include "ui/panel/history_live_merge.h"

#include "core/store/entity_kind.h"
#include "ui/items/item_delegate.h"
#include "ui/items/stored_item_bytes.h"
#include "ui/items/thumbnail_cache.h"
#include "ui/items/virtual_item_list.h"
#include "ui/panel/history_list_area.h"
#include "ui/panel/history_page.h"
#include "ui/panel/history_panel_host.h"
#include "ui/panel/history_query_scheduler.h"
#include "ui/panel/history_revision_poll.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/history_sections.h"
#include "ui/panel/history_total_count.h"
#include "ui/panel/local_history_filter.h"
#include "utils/clock.h"

#include <algorithm>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr EntityKind MERGE_ENTITY = EntityKind::History;

}  // namespace

// Keeps references, not copies, so everything in the services must outlive this object.
HistoryLiveMerge::HistoryLiveMerge(const Services& services)
    : page_(services.page),
      queries_(services.queries),
      revisions_(services.revisions),
      count_(services.count),
      search_(services.search),
      area_(services.area),
      thumbnails_(services.thumbnails),
      settings_(services.settings),
      clock_(services.clock),
      host_(services.host) {}

bool HistoryLiveMerge::merge(const QList<Record>& items, bool at_top) {
    bool merged = false;
    for (const Record& item : items)
        merged = merge_new_item(item, at_top) || merged;
    return merged;
}

bool HistoryLiveMerge::merge_new_item(const Record& item, bool at_top) {
    Record row = item;
    if (!row.contains(record::ROW_TAGS))
        row.insert(record::ROW_TAGS, QVariantList());
    // take removes both fields from the row, so they are not carried into the page.
    const QVariant revision = row.take(record::HISTORY_REVISION);
    const QVariant total = row.take(record::HISTORY_TOTAL_COUNT);
    if (total.isValid())
        count_.set(total.toLongLong());
    else
        count_.request();
    revisions_.note_own_capture(revision);
    // Comes before the early returns because results cached before this capture may lack it,
    // whether or not it is merged here.
    queries_.clear_cache();
    if (!host_.history_shown()) {
        revisions_.invalidate();
        return false;
    }
    const QString text = search_.search_text().trimmed();
    // Three answers: false drops the capture, no value leaves the decision to a queued query, true
    // goes on to the merge.
    const std::optional<bool> belongs = matches_local_history_filter(
        row, text, search_.type_filter(), search_.date_filter(), clock_.now_utc());
    if (belongs && !*belongs)
        return false;
    if (!belongs) {
        queries_.queue(text);
        return false;
    }
    const HistoryQueryContext context = queries_.context_for(text);
    // Above rows read from the end lie rows that are not loaded: that is where it belongs.
    if (page_.has_before && !page_.items.isEmpty() && HistoryPage::row_before(row, page_.items.first(), context.pin_first))
        return false;
    // Reads the image bytes from the row, so it has to run before left_out replaces that row.
    prefetch_capture_thumbnail(row);
    row = StoredItemBytes::left_out(row, history_highlight_text(text));
    queries_.bump_generation();
    // The fallbacks differ, -1 here and -2 for loaded rows, so two rows without an id do not count
    // as the same one. A loaded row with the capture's id is left out, so a repeated capture moves
    // instead of showing twice.
    const qint64 id = record::id(row).value_or(-1);
    QList<Record> rows;
    rows.reserve(page_.items.size() + 1);
    for (const Record& loaded : std::as_const(page_.items)) {
        if (record::id(loaded).value_or(-2) != id)
            rows.append(loaded);
    }
    rows.append(row);
    // The sort uses the same pin rule as the query context stored with the page. Being stable, it
    // puts the capture, appended last, after loaded rows that compare equal.
    std::stable_sort(rows.begin(), rows.end(), [&](const Record& a, const Record& b) {
        return HistoryPage::row_before(a, b, context.pin_first);
    });
    // At the top the page is the first page again, so every copy lays out as few rows as
    // the first page holds; further down the rows loaded by scrolling stay, and only the
    // last one leaves, unless the rows were read from the end, where the last one is the
    // result's.
    const int limit = page_.has_before ? int(rows.size())
                      : at_top         ? HistoryPage::PAGE_SIZE
                                       : std::max(HistoryPage::PAGE_SIZE, int(page_.items.size()));
    // With 120 rows loaded by scrolling, and that more than PAGE_SIZE, a new capture makes 121
    // against a limit of 120; a repeated one makes 120 and no row has to leave.
    page_.set_head(std::move(rows), limit);
    page_.query = context;
    page_.uses_store = true;
    return true;
}

void HistoryLiveMerge::prefetch_capture_thumbnail(const Record& row) {
    if (row.value(record::CONTENT_TYPE).toString() != u"image")
        return;
    const QByteArray blob = row.value(record::CONTENT_BLOB).toByteArray();
    if (blob.isEmpty())
        return;
    int width = 0;
    int height = 0;
    // The gallery size follows the tile: 200 gives 168 by 142, while 60 would give 28 by 2 and is
    // raised to 48 by 48. Otherwise a preview of 100 by 80 gives 94 by 74, with a floor of 32.
    if (search_.type_filter() == u"image") {
        const int tile = area_.list()->delegate()->gallery_tile();
        width = std::max(48, tile - 32);
        height = std::max(48, tile - 58);
    } else {
        const QSize preview = ItemDelegate::preview_size(u"image"_s, settings_);
        width = std::max(32, preview.width() - 6);
        height = std::max(32, preview.height() - 6);
    }
    thumbnails_.prefetch_thumbnail({MERGE_ENTITY, record::id(row).value_or(0)}, blob, width, height);
}

}  // namespace quarlo
