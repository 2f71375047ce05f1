/*
 * Orders, limits and edits the loaded page of history rows. `items` and `all_items` are separate
 * lists: filling, dropping, patching and restoring write both, while forget touches only
 * `all_items`. Pending deletions are filtered out after reading, so the read limit grows with
 * them. A row without an id counts as -1 when ids are checked against a set.
 */
#include "ui/panel/history_page.h"

#include <algorithm>

namespace quarlo {

// Pinned rows lead only when `pin_first` is set, then the later creation text wins, then the
// higher id, so equal times still give a fixed order.
bool HistoryPage::row_before(const Record& a, const Record& b, bool pin_first) {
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

void HistoryPage::replace(const QList<Record>& rows) {
    items = rows;
    all_items = rows;
}

QList<Record> HistoryPage::without_pending(const QList<Record>& rows) const {
    if (pending_deletions.isEmpty())
        return rows;
    QList<Record> kept;
    kept.reserve(rows.size());
    for (const Record& row : rows) {
        if (!pending_deletions.contains(record::id(row).value_or(-1)))
            kept.append(row);
    }
    return kept;
}

// With 3 rows pending, PAGE_SIZE + 4 are asked for: even after dropping those 3, one row more than
// a page can remain.
int HistoryPage::row_limit() const {
    // Rows being deleted are dropped after reading; one more tells whether more exist.
    return PAGE_SIZE + int(pending_deletions.size()) + 1;
}

void HistoryPage::set_head(QList<Record> rows, int limit) {
    // A row pushed off the end is still in the store: the next page must find it.
    if (rows.size() > limit) {
        rows.resize(limit);
        has_more = true;
    }
    items = rows;
    all_items = std::move(rows);
}

bool HistoryPage::opens_fresh(const HistoryQueryContext& context) {
    // Other filters, or first rows in place of rows read from the end.
    const bool fresh = has_before || !(context == query);
    has_before = false;
    head_rows.clear();
    return fresh;
}

void HistoryPage::drop(const QSet<qint64>& ids) {
    items.removeIf([&](const Record& row) { return ids.contains(record::id(row).value_or(-1)); });
    all_items = items;
}

void HistoryPage::forget(const QSet<qint64>& ids) {
    all_items.removeIf([&](const Record& row) { return ids.contains(record::id(row).value_or(-1)); });
}

// Each list holds its own copy of the row, so both are patched. Keys the patch lacks keep their
// value.
void HistoryPage::patch(qint64 id, const Record& patch) {
    const auto apply = [&](QList<Record>& rows) {
        for (Record& row : rows) {
            if (record::id(row) != id)
                continue;
            for (auto it = patch.cbegin(); it != patch.cend(); ++it)
                row.insert(it.key(), it.value());
        }
    };
    apply(items);
    apply(all_items);
}

void HistoryPage::restore(QList<PositionedRow> rows) {
    // Inserting from the lowest place up makes each index fit: A, C with B for 1 and D for 3
    // becomes A, B, C and then A, B, C, D.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PositionedRow& a, const PositionedRow& b) { return a.second < b.second; });
    const QSet<qint64> loaded = loaded_ids();
    // Rows read from the end run to the result's last row: none may leave.
    const int limit = has_before ? int(items.size() + rows.size()) : std::max(PAGE_SIZE, int(items.size()));
    QList<Record> page = items;
    for (const PositionedRow& entry : rows) {
        if (loaded.contains(record::id(entry.first).value_or(-1)))
            continue;
        page.insert(std::clamp(entry.second, 0, int(page.size())), entry.first);
    }
    set_head(std::move(page), limit);
}

QSet<qint64> HistoryPage::loaded_ids() const {
    QSet<qint64> loaded;
    for (const Record& row : items)
        loaded.insert(record::id(row).value_or(-1));
    return loaded;
}

}  // namespace quarlo
