#pragma once
// The list widget of the panel's history, favorites, tag-result and collection views: rows
// painted by ItemDelegate over an ItemListModel, never a widget per row. It turns pointer and
// key input on painted rows into signals carrying the row and its entity, keeps the row at
// the top of the view in place across every update, switches between a list and an image
// gallery, scrolls smoothly with the wheel, repaints rows whose thumbnails landed and starts
// drags with the row's bundle. Interface thread only.

#include "ui/items/item_delegate.h"
#include "core/store/entity_kind.h"
#include "ui/items/item_list_model.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QSet>
#include <QTimer>

#include <memory>
#include <optional>

class QDrag;

namespace quarlo {

class ItemServices;
class StoredItemBytes;

class VirtualItemList : public QListView {
    Q_OBJECT

public:
    static constexpr int BATCH_LAYOUT_THRESHOLD = 512;
    static constexpr int LAYOUT_BATCH_SIZE = 96;
    static constexpr int WHEEL_NOTCH_PX = 104;
    static constexpr int SMOOTH_SCROLL_TICK_MS = 12;
    static constexpr int SCROLL_SINGLE_STEP = 32;
    static constexpr int GALLERY_TILE_MIN = 168;
    static constexpr int GALLERY_TILE_MAX = 190;
    static constexpr int GALLERY_SPACING = 4;

    /// `entity`: the kind of the rows; none for rows of both kinds, told apart by their
    /// `_collection_entity`.
    explicit VirtualItemList(ItemServices& services, std::optional<EntityKind> entity = EntityKind::History,
                             QWidget* parent = nullptr);

    const std::optional<EntityKind>& entity() const { return entity_; }
    ItemListModel* item_model() const { return model_; }
    ItemDelegate* delegate() const { return delegate_; }
    /// The entity of a row: the list's own, or in a collection list the row's
    /// `_collection_entity`, history when it names none.
    EntityKind row_entity(const Record& row) const { return delegate_->row_entity(row); }

    /// Shows `items` (with the selection flags) by keyed difference, keeping the row at the
    /// top of the view where it is.
    void set_items(const QList<Record>& items);
    /// The same when `items` holds exactly the keys shown, in any order: one repaint, no moves.
    /// False, changing nothing, otherwise.
    bool replace_items_in_place(const QList<Record>& items);
    void upsert_item(int row, const Record& item);
    /// Removes the rows of those ids whose row entity is `entity`; how many went.
    int remove_items(const QSet<qint64>& ids, EntityKind entity);
    bool move_item(qint64 id, int target);
    /// Merges the patch into every row of the id.
    bool update_item(qint64 id, const Record& patch);

    void set_gallery_mode(bool on);
    bool gallery_mode() const { return gallery_mode_; }
    /// Leaving bulk-select mode clears the selection.
    void set_select_mode(bool on);
    bool select_mode() const { return select_mode_; }
    /// Replaces the selection; ids of rows not shown are kept for when they arrive.
    void set_selected_ids(const QSet<qint64>& ids);
    const QSet<qint64>& selected_ids() const { return selected_ids_; }
    /// The ids of every row in model order, rows without an id left out.
    QList<qint64> visible_item_ids() const;

    /// Whether the result holds rows before the first row shown or after the last one. While
    /// it does, Home or End asks for them (home_requested, end_requested) instead of moving.
    void set_more_rows(bool above, bool below);
    /// The top of the list, with the first row current: where a new result opens.
    void show_first_row();
    /// The last row, current and in view.
    void show_last_row();
    /// The next update keeps the row at the top of the view in place even at the very top:
    /// the rows it brings belong above the view.
    void keep_view_on_next_change() { hold_view_ = true; }
    /// Asks for the current row to be copied, as Return does.
    void copy_current();
    /// Asks for the current row's menu at the row, as the Menu key and Shift+F10 do.
    void request_current_menu();

    /// Where rows read without their bytes get them: their thumbnails, and the drag of one.
    void set_stored_bytes(const std::shared_ptr<StoredItemBytes>& bytes);

    /// A row the layout has not reached yet is scrolled to once it has.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    void copy_requested(const quarlo::Record& row, quarlo::EntityKind entity);
    void details_requested(const quarlo::Record& row, quarlo::EntityKind entity);
    void context_requested(const quarlo::Record& row, quarlo::EntityKind entity, const QPoint& global_pos);
    void pin_requested(qint64 id);
    void delete_requested(qint64 id);
    void entity_delete_requested(qint64 id, quarlo::EntityKind entity);
    void selection_changed(qint64 id, bool selected);
    /// Home or End while rows beyond those shown exist (see set_more_rows).
    void home_requested();
    void end_requested();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void startDrag(Qt::DropActions supported) override;
    void dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                     const QList<int>& roles = QList<int>()) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    /// Letters belong to the panel's search field: the list never jumps to a row by its text.
    void keyboardSearch(const QString& search) override;
    /// Runs the drag; the real one waits for the drop.
    virtual Qt::DropAction exec_drag(QDrag& drag);

private:
    struct ScrollAnchor {
        ItemRowKey key;
        int top = 0;
    };
    /// Where the view is before an update: the anchor, or at the top with the first row (or
    /// none) current, which the first row of the update then is.
    struct ViewPlace {
        std::optional<ScrollAnchor> anchor;
        bool first_row_current = false;
    };
    struct PressedAction {
        QString zone;
        ItemRowKey key;
        qint64 id = -1;
    };

    /// Whether the row has to carry selection flags now.
    bool needs_flags(const Record& row) const;
    Record decorated(const Record& row) const;
    QList<Record> decorated_rows(const QList<Record>& items) const;
    void sync_layout_mode(int count);
    /// Whether every row has its place. A long list is laid out again after each change, a
    /// batch per turn of the event loop, and knows only the rows of the batches done so far.
    bool laid_out_to_the_end() const;
    std::optional<ScrollAnchor> take_anchor();
    void keep_anchor(const std::optional<ScrollAnchor>& anchor, bool changed);
    ViewPlace take_place();
    void keep_place(const ViewPlace& place, bool changed);
    void restore_anchor();
    /// The place the user asked for while the layout ran, once it has run to the end.
    void finish_pending_scroll();
    /// The user scrolled: where the view was, or was asked to go, no longer counts.
    void forget_pending_place();
    /// The same for a wheel still turning and a view held for the next change.
    void drop_places_asked_for();
    /// The active zone ("pin" only in the history list) under `pos` on the row, or empty.
    QString zone_at(const QModelIndex& index, const QPoint& pos) const;
    void set_hot_action(const std::optional<ItemHotAction>& action);
    void advance_smooth_scroll();
    void update_gallery_grid();
    void drain_thumbnails();
    void emit_delete(qint64 id, EntityKind entity);

    ItemServices& services_;
    const std::optional<EntityKind> entity_;
    ItemListModel* model_;
    ItemDelegate* delegate_;
    bool select_mode_ = false;
    QSet<qint64> selected_ids_;
    QPersistentModelIndex pressed_index_;
    bool drag_started_ = false;
    std::optional<PressedAction> pressed_action_;
    std::optional<int> scroll_target_;
    bool gallery_mode_ = false;
    std::optional<ScrollAnchor> pending_anchor_;
    QPersistentModelIndex pending_scroll_row_;
    ScrollHint pending_scroll_hint_ = EnsureVisible;
    bool hold_view_ = false;
    bool more_above_ = false;
    bool more_below_ = false;
    std::shared_ptr<StoredItemBytes> stored_bytes_;
    QTimer smooth_scroll_timer_;
};

}  // namespace quarlo
