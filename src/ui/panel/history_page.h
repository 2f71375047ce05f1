#pragma once
// The rows the history list shows: what the query, the paging and the merge of captures
// loaded, the query they were read for, and what lies around them in the result.

#include "core/store/record_keys.h"
#include "ui/panel/history_query_context.h"

#include <QList>
#include <QSet>

#include <utility>

namespace quarlo {

/// A loaded row and its index in the page.
using PositionedRow = std::pair<Record, int>;

struct HistoryPage {
    static constexpr int PAGE_SIZE = 200;

    /// The store's order: pinned first when `pin_first`, then newest `created_at`, then
    /// highest id.
    static bool row_before(const Record& a, const Record& b, bool pin_first);

    QList<Record> items;
    /// The loaded rows as pins, selection and removal read them.
    QList<Record> all_items;
    /// What a query filtered in memory found, to page through.
    QList<Record> memory_rows;
    bool has_more = false;
    /// Rows of the result lie above the loaded ones: End read the last rows.
    bool has_before = false;
    bool uses_store = false;
    HistoryQueryContext query;
    /// The rows loaded from the top before End replaced them.
    QList<Record> head_rows;
    /// Ids whose rows every page read drops: deletes waiting for their undo window.
    QSet<qint64> pending_deletions;

    /// Makes `rows` the loaded rows.
    void replace(const QList<Record>& rows);
    QList<Record> without_pending(const QList<Record>& rows) const;
    /// How many rows a read asks for.
    int row_limit() const;
    /// Keeps the first `limit` rows as the page; rows pushed out stay reachable.
    void set_head(QList<Record> rows, int limit);
    /// Whether a first page for `context` opens at the top; it ends a page read from the end.
    bool opens_fresh(const HistoryQueryContext& context);
    /// Takes the rows of `ids` off the page.
    void drop(const QSet<qint64>& ids);
    /// Forgets the rows of `ids` from the loaded rows only.
    void forget(const QSet<qint64>& ids);
    /// Merges `patch` into the loaded rows of the id.
    void patch(qint64 id, const Record& patch);
    /// Puts rows back at their positions.
    void restore(QList<PositionedRow> rows);
    QSet<qint64> loaded_ids() const;
};

}  // namespace quarlo
