/*
 * Holds the records behind an item list and announces each change to the views through Qt's row
 * and data notifications. A complete new list enters through reconcile_items(), which compares in
 * place when keys and order match, overwrites when no key is shared, and otherwise leaves
 * removals, moves and inserts to reconcile_overlapping(). The methods for single rows use the same
 * small helpers for moving, removing and announcing. Lookup by key goes through a table that
 * row_for_key() rebuilds on demand, so code that changes keys or positions must call
 * index_changed() afterwards.
 */
#include "ui/items/item_list_model.h"

#include "ui/items/item_row_painting.h"
#include "ui/items/item_texts.h"
#include "utils/settings_value.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quarlo {
namespace {

const QList<int> CHANGED_ROLES = {ItemListModel::ITEM_ROLE, Qt::DisplayRole};

// Image bytes and snapshots run to megabytes: shared data is equal without a look, bytes of
// different sizes differ without one.
bool item_blobs_equal(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    if (a.constData() == b.constData())
        return true;
    return std::memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// Only the content blob takes the byte comparison with its shortcuts; other values, and a blob
// held as another type, compare as variants. toByteArray() shares the bytes here rather than
// copying them.
bool item_values_equal(const QString& key, const QVariant& a, const QVariant& b) {
    if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray &&
        key == record::CONTENT_BLOB)
        return item_blobs_equal(a.toByteArray(), b.toByteArray());
    return a == b;
}

// Rows compare by value, key by key.
bool item_rows_equal(const Record& a, const Record& b) {
    if (a.isSharedWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    // Both maps iterate in key order and have the same size, so equal rows show the same key at
    // every step and one pass is enough.
    for (auto ia = a.cbegin(), ib = b.cbegin(); ia != a.cend(); ++ia, ++ib) {
        if (ia.key() != ib.key() || !item_values_equal(ia.key(), ia.value(), ib.value()))
            return false;
    }
    return true;
}

ItemRowKey::Entity row_collection_entity(const Record& row) {
    return known_entity_kind(record::text_or_empty(row.value(record::COLLECTION_ENTITY)));
}

// The entity is an optional within an optional. An empty outer one accepts rows of any kind; a set
// outer one holding an empty inner one accepts only rows without a kind.
bool row_matches(const Record& row, qint64 id, const std::optional<ItemRowKey::Entity>& entity) {
    return ItemListModel::item_id(row) == id && (!entity || row_collection_entity(row) == *entity);
}

// The rows still waiting for their place during a reconcile, by their position before it:
// a Fenwick tree counting them, so each row's current position is found in O(log n).
class ReconcileWaitingRows {
public:
    // Builds the tree in one pass, each node adding its finished sum to its parent. For four rows
    // the nodes 1 to 4 end as 1, 2, 1 and 4.
    explicit ReconcileWaitingRows(int count) : tree_(size_t(count) + 1, 0) {
        for (int i = 1; i <= count; ++i) {
            tree_[size_t(i)] += 1;
            const int parent = i + (i & -i);
            if (parent <= count)
                tree_[size_t(parent)] += tree_[size_t(i)];
        }
    }
    /// How many waiting rows stood before `position`.
    int before(int position) const {
        // The tree counts from 1 and positions from 0, so summing up to node `position` leaves out
        // the row at `position` itself. With four waiting rows, before(3) adds node 3 (1) and node
        // 2 (2) and gives 3.
        int sum = 0;
        for (int i = position; i > 0; i -= i & -i)
            sum += tree_[size_t(i)];
        return sum;
    }
    // Takes a row out of the count; call it once per position. With four rows, place(0) lowers
    // nodes 1, 2 and 4, after which before(3) gives 2.
    void place(int position) {
        for (int i = position + 1; i < int(tree_.size()); i += i & -i)
            tree_[size_t(i)] -= 1;
    }

private:
    std::vector<int> tree_;
};

}  // namespace

size_t qHash(const ItemRowKey& key, size_t seed) {
    // The added 1 keeps 0 for "no kind", so a kind whose value is 0 does not hash like a row
    // without one.
    return qHashMulti(seed, key.entity ? qToUnderlying(*key.entity) + 1 : 0, key.id);
}

ItemListModel::ItemListModel(QObject* parent) : QAbstractListModel(parent) {}

qint64 ItemListModel::item_id(const Record& row) {
    return record::id(row).value_or(-1);
}

ItemRowKey ItemListModel::item_key(const Record& row) {
    return {row_collection_entity(row), item_id(row)};
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
    // In a flat model only the invisible root has children; a valid parent is a row and has none.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size())
        return {};
    const Record& row = rows_.at(index.row());
    switch (role) {
        case ITEM_ROLE:
            return row;
        case Qt::DisplayRole: {
            // A text of megabytes is handed on only in part: views and screen readers lay out
            // what they are given.
            const QString text = items::shorten(record::text_or_empty(row.value(record::CONTENT_TEXT)),
                                                items::TITLE_PREFIX);
            if (!text.isEmpty())
                return text;
            // An item without text, such as an image, is displayed by its content type.
            return record::text_or_empty(row.value(record::CONTENT_TYPE));
        }
        case Qt::AccessibleTextRole:
            // The type comes first, so a listener knows what sort of item it is before a long text
            // begins.
            return QString(record::text_or_empty(row.value(record::CONTENT_TYPE)) + QLatin1Char(' ') +
                           items::shorten(record::text_or_empty(row.value(record::CONTENT_TEXT)),
                                          items::TITLE_PREFIX));
        default:
            return {};
    }
}

Qt::ItemFlags ItemListModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags base = QAbstractListModel::flags(index);
    return index.isValid() ? base | Qt::ItemIsDragEnabled : base;
}

std::optional<Record> ItemListModel::item(int row) const {
    if (row < 0 || row >= rows_.size())
        return std::nullopt;
    return rows_.at(row);
}

int ItemListModel::row_for_key(const ItemRowKey& key) const {
    // The first lookup after a change costs a pass over all rows, later ones only a hash access.
    // That is why a const method writes the table and both members are mutable.
    if (index_dirty_) {
        index_.clear();
        index_.reserve(rows_.size());
        // From the bottom up, so a key held twice ends on its first row.
        for (int row = int(rows_.size()) - 1; row >= 0; --row)
            index_.insert(item_key(rows_.at(row)), row);
        index_dirty_ = false;
    }
    return index_.value(key, -1);
}

// Expects ascending row numbers and joins neighbours into one signal: 2, 3, 4, 7 are announced as
// 2 to 4 and 7 to 7. An empty list emits nothing.
void ItemListModel::announce_rows(const QList<int>& rows) {
    qsizetype i = 0;
    while (i < rows.size()) {
        qsizetype end = i;
        while (end + 1 < rows.size() && rows.at(end + 1) == rows.at(end) + 1)
            ++end;
        Q_EMIT dataChanged(index(rows.at(i)), index(rows.at(end)), CHANGED_ROLES);
        i = end + 1;
    }
}

void ItemListModel::move_row(int from, int to) {
    // Qt's destination is the row the moved one goes in front of.
    const int destination = to > from ? to + 1 : to;
    // Moving row 1 to 3 passes destination 4, since Qt counts positions before the move; moving
    // row 3 to 1 passes 1. Qt refuses a move onto the row's own place, so callers must check that
    // `from` and `to` differ.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), destination);
    rows_.move(from, to);
    endMoveRows();
}

void ItemListModel::remove_row(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    rows_.removeAt(row);
    endRemoveRows();
}

void ItemListModel::reconcile_items(const QList<Record>& items) {
    // `items` may be a reference to this model's own rows, as items() hands them out. The shared
    // copy is cheap and keeps the list unchanged while rows_ is edited.
    const QList<Record> incoming = items;
    const int count = int(rows_.size());
    if (count == 0) {
        // Two empty lists need no notification, and an insert range of 0 to -1 would be invalid.
        if (!incoming.isEmpty()) {
            beginInsertRows(QModelIndex(), 0, int(incoming.size()) - 1);
            rows_ = incoming;
            endInsertRows();
            index_changed();
        }
        return;
    }
    if (incoming.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, count - 1);
        rows_.clear();
        endRemoveRows();
        index_changed();
        return;
    }

    QList<ItemRowKey> keys;
    keys.reserve(incoming.size());
    for (const Record& row : incoming)
        keys.append(item_key(row));

    // Compared position by position, so a key held twice is handled here without special care.
    bool same_order = keys.size() == count;
    for (int row = 0; same_order && row < count; ++row)
        same_order = keys.at(row) == item_key(rows_.at(row));
    // Keys and positions stay as they are on this path, so the lookup table remains correct and is
    // not marked.
    if (same_order) {
        QList<int> changed;
        for (int row = 0; row < count; ++row) {
            if (!item_rows_equal(rows_.at(row), incoming.at(row))) {
                rows_[row] = incoming.at(row);
                changed.append(row);
            }
        }
        announce_rows(changed);
        return;
    }

    // The search stops at the first shared key. One is enough to need the keyed path, which keeps
    // selections and scroll position with the surviving rows.
    const bool disjoint = std::none_of(keys.cbegin(), keys.cend(),
                                       [this](const ItemRowKey& key) { return row_for_key(key) >= 0; });
    if (!disjoint) {
        reconcile_overlapping(incoming, keys);
        index_changed();
        return;
    }

    // A new page or a new search: overwrite in place, then grow or shrink at the end.
    const int common = std::min(count, int(incoming.size()));
    QList<int> changed;
    for (int row = 0; row < common; ++row) {
        if (!item_rows_equal(rows_.at(row), incoming.at(row))) {
            rows_[row] = incoming.at(row);
            changed.append(row);
        }
    }
    announce_rows(changed);
    if (incoming.size() > count) {
        // With 3 old rows and 5 new ones, rows 0 to 2 were overwritten above and rows 3 to 4 are
        // inserted here.
        beginInsertRows(QModelIndex(), count, int(incoming.size()) - 1);
        rows_.append(incoming.mid(count));
        endInsertRows();
    } else if (incoming.size() < count) {
        beginRemoveRows(QModelIndex(), int(incoming.size()), count - 1);
        rows_.resize(incoming.size());
        endRemoveRows();
    }
    index_changed();
}

void ItemListModel::reconcile_overlapping(const QList<Record>& incoming, const QList<ItemRowKey>& keys) {
    const QSet<ItemRowKey> wanted(keys.cbegin(), keys.cend());
    // Runs from the bottom up, so a removal does not shift the rows still to be checked.
    for (int row = int(rows_.size()) - 1; row >= 0; --row) {
        if (!wanted.contains(item_key(rows_.at(row))))
            remove_row(row);
    }

    // The rows that stay wait in their old order below the rows already placed; for each key,
    // its waiting rows form a chain in that order (a key held twice has two).
    const int waiting_count = int(rows_.size());
    // For a key at rows 1 and 4 the table holds 1, next_waiting[1] is 4 and next_waiting[4] is -1.
    // Filling from the bottom makes each chain start at its topmost row.
    QHash<ItemRowKey, int> first_waiting;
    std::vector<int> next_waiting(size_t(waiting_count), -1);
    for (int row = waiting_count - 1; row >= 0; --row) {
        const ItemRowKey key = item_key(rows_.at(row));
        const auto it = first_waiting.find(key);
        if (it != first_waiting.end()) {
            next_waiting[size_t(row)] = *it;
            *it = row;
        } else {
            first_waiting.insert(key, row);
        }
    }
    ReconcileWaitingRows waiting(waiting_count);

    // At the start of each round, rows 0 to target - 1 are final and the waiting rows follow in
    // their old order. Each branch keeps this true, and the position computed below depends on it.
    for (int target = 0; target < incoming.size(); ++target) {
        const auto it = first_waiting.find(keys.at(target));
        // The key is new to the model, or its chain is used up because the new list holds it more
        // often than the model did.
        if (it == first_waiting.end() || *it < 0) {
            beginInsertRows(QModelIndex(), target, target);
            rows_.insert(target, incoming.at(target));
            endInsertRows();
            continue;
        }
        const int original = *it;
        *it = next_waiting[size_t(original)];
        // The placed rows come first, then the waiting rows that stood above this one. Turning A B
        // C into C A B: C finds two waiting before it, so its source is 0 + 2 and it moves to 0. A
        // then gives 1 + 0 and B gives 2 + 0, both already in place, so a single move is
        // announced.
        const int source = target + waiting.before(original);
        waiting.place(original);
        if (source != target)
            move_row(source, target);
        // Compared only after the move, so the change is announced at the row's final position.
        if (!item_rows_equal(rows_.at(target), incoming.at(target))) {
            rows_[target] = incoming.at(target);
            announce_rows({target});
        }
    }
    // Only extra rows of a key the model held more often than the list are left.
    if (rows_.size() > incoming.size()) {
        beginRemoveRows(QModelIndex(), int(incoming.size()), int(rows_.size()) - 1);
        rows_.resize(incoming.size());
        endRemoveRows();
    }
}

bool ItemListModel::replace_rows_in_place(const QList<Record>& items) {
    if (items.size() != rows_.size())
        return false;
    // Keys are compared as sets, so order plays no part and a key held twice counts once; the
    // length was checked above.
    QSet<ItemRowKey> current;
    current.reserve(rows_.size());
    for (const Record& row : rows_)
        current.insert(item_key(row));
    QSet<ItemRowKey> incoming;
    incoming.reserve(items.size());
    for (const Record& row : items)
        incoming.insert(item_key(row));
    if (incoming != current)
        return false;
    bool differs = false;
    for (int row = 0; !differs && row < rows_.size(); ++row)
        differs = !item_rows_equal(rows_.at(row), items.at(row));
    // No move is announced even when the order changes, so a view's selection and current row stay
    // on their row numbers instead of following the items.
    rows_ = items;
    index_changed();
    if (differs && !rows_.isEmpty()) {
        // The size hint is included because another record may now stand in each row and need
        // another height.
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1),
                           {ITEM_ROLE, Qt::DisplayRole, Qt::SizeHintRole});
    }
    return true;
}

void ItemListModel::insert_item(int row, const Record& item) {
    // A negative row inserts at the top, and one past the end appends.
    const int target = std::clamp(row, 0, int(rows_.size()));
    beginInsertRows(QModelIndex(), target, target);
    rows_.insert(target, item);
    endInsertRows();
    index_changed();
}

void ItemListModel::upsert_item(int row, const Record& item) {
    // `item` may refer to a record inside rows_, which a move or insert would shift under it.
    const Record copy = item;
    const int current = row_for_key(item_key(copy));
    int target = std::clamp(row, 0, int(rows_.size()));
    if (current < 0) {
        insert_item(target, copy);
        return;
    }
    // An existing row adds no place to the list. With 3 rows, a target of 3 is valid for an insert
    // but becomes 2 for a move.
    target = std::min(target, int(rows_.size()) - 1);
    if (current != target)
        move_row(current, target);
    if (!item_rows_equal(rows_.at(target), copy)) {
        rows_[target] = copy;
        announce_rows({target});
    }
    index_changed();
}

bool ItemListModel::remove_item(qint64 id, const std::optional<ItemRowKey::Entity>& entity) {
    // Searches from the end, while row_for_key() and move_item() take the first match; this
    // matters only when an id occurs more than once.
    for (int row = int(rows_.size()) - 1; row >= 0; --row) {
        if (row_matches(rows_.at(row), id, entity)) {
            remove_row(row);
            index_changed();
            return true;
        }
    }
    return false;
}

int ItemListModel::remove_items(const QSet<qint64>& ids, const std::optional<ItemRowKey::Entity>& entity) {
    return remove_rows_if([&](const Record& row) {
        return ids.contains(item_id(row)) && (!entity || row_collection_entity(row) == *entity);
    });
}

int ItemListModel::remove_rows_if(const std::function<bool(const Record&)>& accepts) {
    // Matches are collected before anything is removed, so `accepts` sees the complete list and
    // the noted rows stay valid while they are removed from the bottom up.
    QList<int> matches;
    for (int row = 0; row < rows_.size(); ++row) {
        if (accepts(rows_.at(row)))
            matches.append(row);
    }
    for (auto it = matches.crbegin(); it != matches.crend(); ++it)
        remove_row(*it);
    if (!matches.isEmpty())
        index_changed();
    return int(matches.size());
}

bool ItemListModel::move_item(qint64 id, int target) {
    const auto found = std::find_if(rows_.cbegin(), rows_.cend(),
                                    [id](const Record& row) { return item_id(row) == id; });
    if (found == rows_.cend())
        return false;
    // True means that the id was found, not that anything moved: a lone row, or one already at the
    // target, also gives true.
    if (rows_.size() < 2)
        return true;
    const int from = int(found - rows_.cbegin());
    const int to = std::clamp(target, 0, int(rows_.size()) - 1);
    if (from == to)
        return true;
    move_row(from, to);
    index_changed();
    return true;
}

void ItemListModel::set_select_state(bool enabled, const QSet<qint64>& selected) {
    bool changed = false;
    for (Record& row : rows_) {
        const QVariant mode(enabled);
        const QVariant chosen(selected.contains(item_id(row)));
        // A missing flag is an invalid variant and differs from false, so the first call writes
        // both keys into each row even when selection is off. Neither key is part of ItemRowKey,
        // so the lookup table stays valid.
        if (row.value(record::SELECT_MODE) != mode || row.value(record::SELECTED) != chosen) {
            row.insert(record::SELECT_MODE, mode);
            row.insert(record::SELECTED, chosen);
            changed = true;
        }
    }
    // One signal covers all rows even if a single one changed. `changed` implies at least one row,
    // so the range is valid.
    if (changed)
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {ITEM_ROLE});
}

bool ItemListModel::set_item_selected(qint64 id, bool selected) {
    for (int row = 0; row < rows_.size(); ++row) {
        if (item_id(rows_.at(row)) != id)
            continue;
        // A missing flag reads as false here, so deselecting a row that was never selected neither
        // writes nor emits.
        if (variant_to_bool(rows_.at(row).value(record::SELECTED), false) != selected) {
            rows_[row].insert(record::SELECTED, selected);
            const QModelIndex at = index(row);
            Q_EMIT dataChanged(at, at, {ITEM_ROLE});
        }
        return true;
    }
    return false;
}

bool ItemListModel::update_item(qint64 id, const Record& patch) {
    bool found = false;
    // Does not stop at the first match: a history row and a favorite row may carry the same id,
    // and both get the patch.
    for (int row = 0; row < rows_.size(); ++row) {
        if (item_id(rows_.at(row)) != id)
            continue;
        Record& target = rows_[row];
        for (auto it = patch.cbegin(); it != patch.cend(); ++it)
            target.insert(it.key(), it.value());
        announce_rows({row});
        found = true;
    }
    // The patch may contain the id or the collection entity, which together form the key, so the
    // table is rebuilt at the next lookup.
    if (found)
        index_changed();
    return found;
}

}  // namespace quarlo
