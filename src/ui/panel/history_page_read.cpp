/*
 * Turns a query context into one page of tagged rows, on whichever thread the caller uses. A
 * backwards read is reversed here, so callers get the list's order both ways and can join the rows
 * to a loaded page unchanged.
 */
#include "ui/panel/history_page_read.h"

#include "core/store/database.h"
#include "core/store/entity_kind.h"
#include "ui/panel/row_tags.h"

#include <algorithm>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr EntityKind PAGE_READ_ENTITY = EntityKind::History;

}  // namespace

QList<Record> history_page_read(Database& db, const HistoryQueryContext& context, int limit,
                                const std::optional<SearchOptions::Cursor>& cursor, bool backwards) {
    SearchOptions options = context.search_options(limit, cursor);
    options.backwards = backwards;
    QList<Record> rows = db.advanced_search_items(context.text, options);
    if (backwards)
        std::reverse(rows.begin(), rows.end());
    return attach_entity_tags(db, PAGE_READ_ENTITY, rows);
}

}  // namespace quarlo
