#pragma once
// One read of history rows for a page, as the query, the paging and the synchronous search
// make it.

#include "core/store/record_keys.h"
#include "ui/panel/history_query_context.h"

#include <QList>

#include <optional>

namespace quarlo {

class Database;

/// Rows in the list's order, with their tags. Read backwards, they are the last rows of the
/// result (or those just before the cursor).
QList<Record> history_page_read(Database& db, const HistoryQueryContext& context, int limit,
                                const std::optional<SearchOptions::Cursor>& cursor = std::nullopt,
                                bool backwards = false);

}  // namespace quarlo
