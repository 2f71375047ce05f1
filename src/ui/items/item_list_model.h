#pragma once
// The rows under an item list: a flat model over copies of item and favorite records that
// applies every update as a keyed difference (inserts, removals, moves, changes) and never
// resets, so its view neither blanks nor loses its scroll position while the panel refreshes.
// Interface thread only.

#include "core/store/entity_kind.h"
#include "core/store/record_keys.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace quarlo {

/// What identifies a row across updates: the kind its `_collection_entity` names (none when
/// it has none, or one that names no kind) and its id (-1 when it has none).
struct ItemRowKey {
    /// A row's own kind, as a collection row carries it.
    using Entity = std::optional<EntityKind>;

    Entity entity;
    qint64 id = -1;

    friend bool operator==(const ItemRowKey&, const ItemRowKey&) = default;
};

size_t qHash(const ItemRowKey& key, size_t seed = 0);

class ItemListModel : public QAbstractListModel {
    Q_OBJECT

public:
    /// The row map itself.
    static constexpr int ITEM_ROLE = Qt::UserRole + 1;

    explicit ItemListModel(QObject* parent = nullptr);

    static ItemRowKey item_key(const Record& row);
    /// The row's id, -1 when it has none.
    static qint64 item_id(const Record& row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// Rows can be dragged out.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// Makes the rows equal to `items` by keyed difference: whole inserts and removals in one
    /// notification, changed rows announced in runs, moves only where the orders differ.
    void reconcile_items(const QList<Record>& items);
    void set_items(const QList<Record>& items) { reconcile_items(items); }
    /// Replaces every row at once when `items` holds exactly the current set of keys, in any
    /// order, with one change notification over all rows and no structural one; false and no
    /// change otherwise.
    bool replace_rows_in_place(const QList<Record>& items);

    /// The row map, or nullopt outside the rows.
    std::optional<Record> item(int row) const;
    const QList<Record>& items() const { return rows_; }
    /// The first row with the key, or -1.
    int row_for_key(const ItemRowKey& key) const;

    /// Inserts a copy at `row`, clamped to 0 ... count.
    void insert_item(int row, const Record& item);
    /// Inserts the row at `row`, or moves its current row there (at most to the last row) and
    /// updates it.
    void upsert_item(int row, const Record& item);
    /// Removes the last row with the id (and, when given, whose key has that entity: none for
    /// rows without one).
    bool remove_item(qint64 id, const std::optional<ItemRowKey::Entity>& entity = std::nullopt);
    /// Removes every row with one of the ids (and the entity, as above); how many went.
    int remove_items(const QSet<qint64>& ids, const std::optional<ItemRowKey::Entity>& entity = std::nullopt);
    /// Removes every row `accepts` holds true for, from the bottom up, one notification each.
    int remove_rows_if(const std::function<bool(const Record&)>& accepts);
    /// Moves the first row with the id to `target`, clamped to the rows. False when no row
    /// has the id.
    bool move_item(qint64 id, int target);
    /// Writes `_select_mode` and `_selected` into every row, announcing the rows at once.
    void set_select_state(bool enabled, const QSet<qint64>& selected);
    /// Writes `_selected` of the first row with the id; false when no row has it.
    bool set_item_selected(qint64 id, bool selected);
    /// Merges the patch into every row with the id (patch values win); false when none has it.
    bool update_item(qint64 id, const Record& patch);

private:
    void reconcile_overlapping(const QList<Record>& incoming, const QList<ItemRowKey>& keys);
    void move_row(int from, int to);
    void remove_row(int row);
    void announce_rows(const QList<int>& rows);
    void index_changed() { index_dirty_ = true; }

    QList<Record> rows_;
    mutable QHash<ItemRowKey, int> index_;
    mutable bool index_dirty_ = false;
};

}  // namespace quarlo
