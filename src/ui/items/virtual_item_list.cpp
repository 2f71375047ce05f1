#include "ui/items/virtual_item_list.h"

#include "ui/items/item_drag_bundle.h"
#include "ui/items/item_images.h"
#include "ui/items/item_services.h"
#include "ui/items/stored_item_bytes.h"
#include "ui/kit/styles.h"
#include "utils/translator.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace quarlo {
namespace {

const QString LIST_BACKGROUND = QStringLiteral("#0F1117");
constexpr int ANCHOR_TOP_SLACK = 2;
constexpr int SMOOTH_SCROLL_MIN_STEP = 5;
constexpr double SMOOTH_SCROLL_SHARE = 0.48;
constexpr int SMOOTH_SCROLL_SNAP = 2;
constexpr int WHEEL_LIMIT_MIN = 176;
constexpr double WHEEL_LIMIT_SHARE = 0.9;
// Rows whose changed height is looked up one by one; longer runs are laid out again.
constexpr int HEIGHT_CHECK_LIMIT = 512;
// How far inside its row a menu asked for from the keyboard opens.
constexpr int ROW_MENU_INSET = 24;

}  // namespace

VirtualItemList::VirtualItemList(ItemServices& services, std::optional<EntityKind> entity, QWidget* parent)
    : QListView(parent),
      services_(services),
      entity_(entity),
      model_(new ItemListModel(this)),
      delegate_(new ItemDelegate(services.thumbnails(), services.settings(), entity, this)) {
    setModel(model_);
    setItemDelegate(delegate_);
    setMouseTracking(true);
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    verticalScrollBar()->setSingleStep(SCROLL_SINGLE_STEP);
    setAccessibleName(i18n::get(entity == EntityKind::History ? QStringLiteral("main.tab_clipboard")
                                                              : QStringLiteral("main.tab_favorites")));
    setStyleSheet(styles::scrollbar_style() + QStringLiteral("QListView{background:") + LIST_BACKGROUND +
                  QStringLiteral(";border:none;}"));
    QPalette colours = viewport()->palette();
    colours.setColor(QPalette::Base, QColor(LIST_BACKGROUND));
    colours.setColor(QPalette::Window, QColor(LIST_BACKGROUND));
    viewport()->setPalette(colours);
    viewport()->setStyleSheet(QStringLiteral("background-color:") + LIST_BACKGROUND + QLatin1Char(';'));
    viewport()->setAutoFillBackground(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    setLayoutMode(QListView::Batched);
    setBatchSize(LAYOUT_BATCH_SIZE);

    smooth_scroll_timer_.setTimerType(Qt::PreciseTimer);
    smooth_scroll_timer_.setInterval(SMOOTH_SCROLL_TICK_MS);
    connect(&smooth_scroll_timer_, &QTimer::timeout, this, &VirtualItemList::advance_smooth_scroll);
    // Decodes that finish while the list is hidden wait for its next showing.
    connect(&services.thumbnails().delivery(), &ThumbnailDelivery::results_ready, this, [this] {
        if (isVisible())
            drain_thumbnails();
    });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { forget_pending_place(); });
}

bool VirtualItemList::needs_flags(const Record& row) const {
    return select_mode_ || row.contains(record::SELECTED) || row.contains(record::SELECT_MODE) ||
           (!selected_ids_.isEmpty() && selected_ids_.contains(ItemListModel::item_id(row)));
}

Record VirtualItemList::decorated(const Record& row) const {
    // A flag that is off and absent stays absent: a row read as false needs no key, and the
    // row keeps sharing its data with the caller's.
    if (!needs_flags(row))
        return row;
    Record copy = row;
    const auto set_flag = [&copy](const QString& key, bool on) {
        if (on || copy.contains(key))
            copy.insert(key, on);
    };
    set_flag(record::SELECTED, selected_ids_.contains(ItemListModel::item_id(row)));
    set_flag(record::SELECT_MODE, select_mode_);
    return copy;
}

QList<Record> VirtualItemList::decorated_rows(const QList<Record>& items) const {
    // Outside bulk-select mode a page needs no flag at all: it is handed on as it is, without
    // touching the count of every row of a long list.
    if (std::none_of(items.cbegin(), items.cend(), [this](const Record& row) { return needs_flags(row); }))
        return items;
    QList<Record> rows;
    rows.reserve(items.size());
    for (const Record& item : items)
        rows.append(decorated(item));
    return rows;
}

void VirtualItemList::sync_layout_mode(int count) {
    // A page of history lays out in one pass, so regrouping never shows a half-laid-out list.
    const LayoutMode mode = count > BATCH_LAYOUT_THRESHOLD ? QListView::Batched : QListView::SinglePass;
    if (layoutMode() != mode)
        setLayoutMode(mode);
}

bool VirtualItemList::laid_out_to_the_end() const {
    const int rows = model_->rowCount();
    // A row the batches have not reached has no rectangle.
    return rows == 0 || rectForIndex(model_->index(rows - 1)).height() > 0;
}

std::optional<VirtualItemList::ScrollAnchor> VirtualItemList::take_anchor() {
    // A place not yet restored, or asked for, still tells where the user is.
    if (pending_anchor_ || pending_scroll_row_.isValid() ||
        (!hold_view_ && verticalScrollBar()->value() <= ANCHOR_TOP_SLACK))
        return std::nullopt;
    executeDelayedItemsLayout();
    const QModelIndex at = indexAt(QPoint(4, 4));
    if (!at.isValid())
        return std::nullopt;
    return ScrollAnchor{ItemListModel::item_key(model_->items().at(at.row())), visualRect(at).top()};
}

void VirtualItemList::keep_anchor(const std::optional<ScrollAnchor>& anchor, bool changed) {
    hold_view_ = false;
    if (!anchor || !changed)
        return;
    pending_anchor_ = anchor;
    QTimer::singleShot(0, this, [this] { restore_anchor(); });
}

void VirtualItemList::restore_anchor() {
    if (!pending_anchor_)
        return;
    executeDelayedItemsLayout();
    // Rows above the anchor may still change height, and the scroll range is right only once
    // the last batch is done: a batched layout comes back here from its end.
    if (!pending_anchor_ || !laid_out_to_the_end())
        return;
    const ScrollAnchor anchor = *std::exchange(pending_anchor_, std::nullopt);
    const int row = model_->row_for_key(anchor.key);
    if (row < 0)
        return;
    const QRect rect = visualRect(model_->index(row));
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(std::clamp(bar->value() + rect.top() - anchor.top, bar->minimum(), bar->maximum()));
}

VirtualItemList::ViewPlace VirtualItemList::take_place() {
    const bool settled = !pending_anchor_ && !pending_scroll_row_.isValid();
    ViewPlace place{take_anchor()};
    const QModelIndex current = currentIndex();
    place.first_row_current = settled && !place.anchor && verticalScrollBar()->value() <= ANCHOR_TOP_SLACK &&
                              (!current.isValid() || current.row() == 0);
    return place;
}

void VirtualItemList::keep_place(const ViewPlace& place, bool changed) {
    keep_anchor(place.anchor, changed);
    // The current row stays with the top as the view does: rows that arrive there come first.
    // The view stays where it is, also a pixel or two below the top.
    if (place.first_row_current && model_->rowCount() > 0 && currentIndex().row() != 0) {
        const bool scrolls = hasAutoScroll();
        setAutoScroll(false);
        setCurrentIndex(model_->index(0));
        setAutoScroll(scrolls);
    }
}

void VirtualItemList::finish_pending_scroll() {
    if (pending_scroll_row_.isValid()) {
        const QModelIndex row = std::exchange(pending_scroll_row_, QPersistentModelIndex());
        QListView::scrollTo(row, pending_scroll_hint_);
    }
    restore_anchor();
}

void VirtualItemList::forget_pending_place() {
    pending_anchor_.reset();
    pending_scroll_row_ = QPersistentModelIndex();
}

void VirtualItemList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (index.isValid() && rectForIndex(index).height() <= 0 && !laid_out_to_the_end()) {
        // The newest place asked for wins over the one the view had.
        pending_anchor_.reset();
        pending_scroll_row_ = index;
        pending_scroll_hint_ = hint;
        return;
    }
    pending_scroll_row_ = QPersistentModelIndex();
    QListView::scrollTo(index, hint);
}

void VirtualItemList::updateGeometries() {
    if (laid_out_to_the_end()) {
        QListView::updateGeometries();
        finish_pending_scroll();
        return;
    }
    // Meanwhile the contents end with the last batch done, and the range cut to them would
    // pull the view up to the first rows: the range the list had keeps the user's place
    // until the end. Qt's cut is undone before anyone hears of it, so the view never moves
    // away and back (nor paints rows that are not laid out yet).
    QScrollBar* bar = verticalScrollBar();
    const int value = bar->value();
    const int maximum = bar->maximum();
    int laid_out_maximum = 0;
    {
        const QSignalBlocker quiet(bar);
        QListView::updateGeometries();
        laid_out_maximum = bar->maximum();
        bar->setMaximum(maximum);
        bar->setValue(value);
    }
    bar->setMaximum(std::max(maximum, laid_out_maximum));
}

QModelIndex VirtualItemList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // End means the last row, also before any row is current and while the batches have not
    // reached it (the view would take the last row laid out so far).
    if (action == MoveEnd)
        return model_->index(model_->rowCount() - 1);
    // A page step from a row not laid out yet, which the view would take from the first row,
    // stays on that row until the layout has reached it.
    const QModelIndex current = currentIndex();
    if ((action == MovePageUp || action == MovePageDown) && current.isValid() &&
        rectForIndex(current).height() <= 0)
        return current;
    return QListView::moveCursor(action, modifiers);
}

void VirtualItemList::set_items(const QList<Record>& items) {
    const ViewPlace place = take_place();
    const QList<Record> rows = decorated_rows(items);
    sync_layout_mode(int(rows.size()));
    model_->set_items(rows);
    keep_place(place, true);
}

bool VirtualItemList::replace_items_in_place(const QList<Record>& items) {
    const ViewPlace place = take_place();
    const QList<Record> rows = decorated_rows(items);
    if (!model_->replace_rows_in_place(rows))
        return false;
    sync_layout_mode(int(rows.size()));
    scheduleDelayedItemsLayout();
    viewport()->update();
    keep_place(place, true);
    return true;
}

void VirtualItemList::upsert_item(int row, const Record& item) {
    const ViewPlace place = take_place();
    model_->upsert_item(row, decorated(item));
    sync_layout_mode(model_->rowCount());
    keep_place(place, true);
}

int VirtualItemList::remove_items(const QSet<qint64>& ids, EntityKind entity) {
    const ViewPlace place = take_place();
    QSet<qint64> removed;
    const int count = model_->remove_rows_if([&](const Record& row) {
        const qint64 id = ItemListModel::item_id(row);
        if (!ids.contains(id) || row_entity(row) != entity)
            return false;
        removed.insert(id);
        return true;
    });
    // The selection is kept by id: an id whose other row stays keeps its mark.
    for (const Record& row : model_->items())
        removed.remove(ItemListModel::item_id(row));
    selected_ids_.subtract(removed);
    sync_layout_mode(model_->rowCount());
    keep_place(place, count > 0);
    return count;
}

bool VirtualItemList::move_item(qint64 id, int target) {
    const ViewPlace place = take_place();
    const QList<Record>& rows = model_->items();
    const auto found = std::find_if(rows.cbegin(), rows.cend(),
                                    [id](const Record& row) { return ItemListModel::item_id(row) == id; });
    const int from = found == rows.cend() ? -1 : int(found - rows.cbegin());
    const int to = std::clamp(target, 0, std::max(0, int(rows.size()) - 1));
    const bool moved = model_->move_item(id, target);
    keep_place(place, moved && from >= 0 && from != to);
    return moved;
}

bool VirtualItemList::update_item(qint64 id, const Record& patch) {
    Record merged = patch;
    merged.insert(record::SELECTED, selected_ids_.contains(id));
    merged.insert(record::SELECT_MODE, select_mode_);
    return model_->update_item(id, merged);
}

void VirtualItemList::set_select_mode(bool on) {
    select_mode_ = on;
    if (!on)
        selected_ids_.clear();
    pressed_action_.reset();
    set_hot_action(std::nullopt);
    model_->set_select_state(select_mode_, selected_ids_);
}

void VirtualItemList::set_selected_ids(const QSet<qint64>& ids) {
    selected_ids_ = ids;
    model_->set_select_state(select_mode_, selected_ids_);
}

QList<qint64> VirtualItemList::visible_item_ids() const {
    QList<qint64> ids;
    ids.reserve(model_->rowCount());
    for (const Record& row : model_->items()) {
        if (const std::optional<qint64> id = record::id(row))
            ids.append(*id);
    }
    return ids;
}

void VirtualItemList::set_more_rows(bool above, bool below) {
    more_above_ = above;
    more_below_ = below;
}

void VirtualItemList::drop_places_asked_for() {
    forget_pending_place();
    hold_view_ = false;
    smooth_scroll_timer_.stop();
    scroll_target_.reset();
}

void VirtualItemList::show_first_row() {
    drop_places_asked_for();
    verticalScrollBar()->setValue(0);
    if (model_->rowCount() > 0)
        setCurrentIndex(model_->index(0));
}

void VirtualItemList::show_last_row() {
    drop_places_asked_for();
    const int rows = model_->rowCount();
    if (rows == 0)
        return;
    const QModelIndex last = model_->index(rows - 1);
    setCurrentIndex(last);
    scrollTo(last, PositionAtBottom);
}

void VirtualItemList::copy_current() {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const Record row = model_->items().at(current.row());
    Q_EMIT copy_requested(row, row_entity(row));
}

void VirtualItemList::request_current_menu() {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    scrollTo(current);
    // Where the row's text begins, below its first line: the menu opens over the row it is for.
    const QRect rect = visualRect(current);
    const int inset = std::min(ROW_MENU_INSET, rect.width() / 2);
    const QPoint at(isRightToLeft() ? rect.right() - inset : rect.left() + inset,
                    rect.top() + std::min(ROW_MENU_INSET, rect.height() / 2));
    const Record row = model_->items().at(current.row());
    Q_EMIT context_requested(row, row_entity(row), viewport()->mapToGlobal(at));
}

void VirtualItemList::keyboardSearch(const QString&) {}

void VirtualItemList::set_gallery_mode(bool on) {
    if (on == gallery_mode_)
        return;
    gallery_mode_ = on;
    delegate_->set_gallery_mode(on);
    if (on) {
        setViewMode(QListView::IconMode);
        // Tiles stay where the model puts them: no moving them around inside the view.
        setMovement(QListView::Static);
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setSpacing(GALLERY_SPACING);
        setUniformItemSizes(true);
        update_gallery_grid();
    } else {
        setViewMode(QListView::ListMode);
        setMovement(QListView::Static);
        setFlow(QListView::TopToBottom);
        setWrapping(false);
        setResizeMode(QListView::Fixed);
        setSpacing(0);
        setUniformItemSizes(false);
        setGridSize(QSize());
    }
    clearSelection();
    QTimer::singleShot(0, this, [this] {
        scheduleDelayedItemsLayout();
        viewport()->update();
    });
}

void VirtualItemList::update_gallery_grid() {
    if (!gallery_mode_)
        return;
    const int gap = spacing();
    const int available = std::max(GALLERY_TILE_MIN, viewport()->width());
    const int columns = std::max(1, (available + gap) / (GALLERY_TILE_MIN + gap));
    const int tile = std::clamp((available - gap * (columns + 1)) / columns, GALLERY_TILE_MIN, GALLERY_TILE_MAX);
    delegate_->set_gallery_tile(tile);
    setGridSize(QSize(tile, tile));
}

void VirtualItemList::set_stored_bytes(const std::shared_ptr<StoredItemBytes>& bytes) {
    stored_bytes_ = bytes;
    delegate_->set_stored_bytes(bytes);
}

void VirtualItemList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    update_gallery_grid();
}

void VirtualItemList::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    drain_thumbnails();
}

void VirtualItemList::drain_thumbnails() {
    ThumbnailCache& cache = services_.thumbnails();
    const QSet<ThumbnailKey> finished = cache.drain_thumbnail_result_keys();
    if (finished.isEmpty())
        return;
    // Only decodes that worked repaint: a failed one would be asked for again by that very
    // repaint, and decoded again, for as long as the row stays in view.
    QSet<ItemRowKey> ready;
    for (const ThumbnailKey& key : finished) {
        if (cache.contains(key))
            ready.insert({key.cache_key.entity, key.cache_key.id});
    }
    const QRect view = viewport()->rect();
    for (const ItemRowKey& wanted : std::as_const(ready)) {
        // A row's model key names its `_collection_entity`, which most rows lack.
        for (const ItemRowKey& key : {ItemRowKey{std::nullopt, wanted.id}, wanted}) {
            const int row = model_->row_for_key(key);
            if (row < 0 || row_entity(model_->items().at(row)) != wanted.entity)
                continue;
            const QRect rect = visualRect(model_->index(row));
            if (rect.intersects(view))
                viewport()->update(rect);
        }
    }
}

void VirtualItemList::wheelEvent(QWheelEvent* event) {
    forget_pending_place();
    QScrollBar* bar = verticalScrollBar();
    if (!event->pixelDelta().isNull()) {
        smooth_scroll_timer_.stop();
        const int value = std::clamp(bar->value() - event->pixelDelta().y(), bar->minimum(), bar->maximum());
        bar->setValue(value);
        scroll_target_ = value;
        event->accept();
        return;
    }
    if (event->angleDelta().isNull()) {
        QListView::wheelEvent(event);
        return;
    }
    const int step = int(-(event->angleDelta().y() / 120.0 * WHEEL_NOTCH_PX));
    int pending = smooth_scroll_timer_.isActive() && scroll_target_ ? *scroll_target_ - bar->value() : 0;
    // Turning the wheel back drops the rest of the way the other direction.
    if ((pending > 0 && step < 0) || (pending < 0 && step > 0))
        pending = 0;
    const int limit = std::max(WHEEL_LIMIT_MIN, int(viewport()->height() * WHEEL_LIMIT_SHARE));
    const int distance = std::clamp(pending + step, -limit, limit);
    scroll_target_ = std::clamp(bar->value() + distance, bar->minimum(), bar->maximum());
    advance_smooth_scroll();
    if (scroll_target_ && bar->value() != *scroll_target_ && !smooth_scroll_timer_.isActive())
        smooth_scroll_timer_.start();
    event->accept();
}

void VirtualItemList::advance_smooth_scroll() {
    if (!scroll_target_) {
        smooth_scroll_timer_.stop();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const int remaining = *scroll_target_ - bar->value();
    if (std::abs(remaining) <= SMOOTH_SCROLL_SNAP) {
        bar->setValue(*scroll_target_);
        smooth_scroll_timer_.stop();
        return;
    }
    const int distance = std::abs(remaining);
    const int move = std::min(distance, std::max(SMOOTH_SCROLL_MIN_STEP, int(distance * SMOOTH_SCROLL_SHARE)));
    const int before = bar->value();
    bar->setValue(before + (remaining > 0 ? move : -move));
    if (bar->value() == before) {
        scroll_target_ = before;
        smooth_scroll_timer_.stop();
    }
}

QString VirtualItemList::zone_at(const QModelIndex& index, const QPoint& pos) const {
    if (!index.isValid())
        return {};
    const Record& row = model_->items().at(index.row());
    const QRect card = ItemDelegate::card_rect(visualRect(index).adjusted(4, 2, -4, -2), row);
    const ItemZones zones = delegate_->interactive_rects(card, layoutDirection() == Qt::RightToLeft);
    if (zones.remove.contains(pos))
        return ItemDelegate::DELETE_ZONE;
    if (entity_ == EntityKind::History && zones.pin.contains(pos))
        return ItemDelegate::PIN_ZONE;
    return {};
}

void VirtualItemList::set_hot_action(const std::optional<ItemHotAction>& action) {
    if (delegate_->hot_action() == action)
        return;
    delegate_->set_hot_action(action);
    viewport()->update();
}

void VirtualItemList::emit_delete(qint64 id, EntityKind entity) {
    Q_EMIT delete_requested(id);
    Q_EMIT entity_delete_requested(id, entity);
}

void VirtualItemList::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) {
        QListView::mousePressEvent(event);
        return;
    }
    const Record row = model_->items().at(index.row());
    if (event->button() == Qt::RightButton) {
        Q_EMIT context_requested(row, row_entity(row), event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (select_mode_) {
        if (event->button() == Qt::LeftButton) {
            const qint64 id = ItemListModel::item_id(row);
            const bool selected = !selected_ids_.contains(id);
            if (selected)
                selected_ids_.insert(id);
            else
                selected_ids_.remove(id);
            Q_EMIT selection_changed(id, selected);
            model_->set_item_selected(id, selected);
        }
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if (const QString zone = zone_at(index, pos); !zone.isEmpty()) {
            const ItemRowKey key = ItemListModel::item_key(row);
            pressed_action_ = PressedAction{zone, key, ItemListModel::item_id(row)};
            set_hot_action(ItemHotAction{key, zone});
            event->accept();
            return;
        }
    }
    pressed_index_ = QPersistentModelIndex(index);
    drag_started_ = false;
    QListView::mousePressEvent(event);
}

void VirtualItemList::mouseMoveEvent(QMouseEvent* event) {
    if (!select_mode_) {
        const QPoint pos = event->position().toPoint();
        const QModelIndex index = indexAt(pos);
        const QString zone = zone_at(index, pos);
        if (zone.isEmpty()) {
            set_hot_action(std::nullopt);
            viewport()->setToolTip(QString());
            viewport()->setCursor(Qt::ArrowCursor);
        } else {
            set_hot_action(ItemHotAction{ItemListModel::item_key(model_->items().at(index.row())), zone});
            viewport()->setToolTip(i18n::get(zone == ItemDelegate::DELETE_ZONE ? QStringLiteral("common.delete")
                                                                               : QStringLiteral("item_card.tooltips.pin_toggle")));
            viewport()->setCursor(Qt::PointingHandCursor);
        }
    }
    QListView::mouseMoveEvent(event);
}

void VirtualItemList::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && pressed_action_) {
        const PressedAction action = *std::exchange(pressed_action_, std::nullopt);
        const QModelIndex index = indexAt(pos);
        if (index.isValid() && ItemListModel::item_key(model_->items().at(index.row())) == action.key &&
            zone_at(index, pos) == action.zone) {
            if (action.zone == ItemDelegate::DELETE_ZONE)
                emit_delete(action.id, row_entity(model_->items().at(index.row())));
            else
                Q_EMIT pin_requested(action.id);
        }
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && !select_mode_ && !drag_started_ && pressed_index_.isValid() &&
        indexAt(pos) == QModelIndex(pressed_index_)) {
        const Record row = model_->items().at(pressed_index_.row());
        Q_EMIT copy_requested(row, row_entity(row));
    }
    pressed_index_ = QPersistentModelIndex();
    QListView::mouseReleaseEvent(event);
}

void VirtualItemList::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // A double click on a zone is a second click on it, not a request for the details.
    if (index.isValid() && !select_mode_ && event->button() == Qt::LeftButton && !zone_at(index, pos).isEmpty()) {
        mousePressEvent(event);
        return;
    }
    if (index.isValid()) {
        const Record row = model_->items().at(index.row());
        Q_EMIT details_requested(row, row_entity(row));
    }
    QListView::mouseDoubleClickEvent(event);
    // The first click of the pair has copied already; the release that ends it copies nothing.
    pressed_index_ = QPersistentModelIndex();
}

void VirtualItemList::keyPressEvent(QKeyEvent* event) {
    // The rows beyond those shown are read first; the owner then shows the end it asked for.
    if ((event->key() == Qt::Key_End && more_below_) || (event->key() == Qt::Key_Home && more_above_)) {
        event->accept();
        if (event->key() == Qt::Key_End)
            Q_EMIT end_requested();
        else
            Q_EMIT home_requested();
        return;
    }
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        const Record row = model_->items().at(current.row());
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                copy_current();
                event->accept();
                return;
            case Qt::Key_Space:
                Q_EMIT details_requested(row, row_entity(row));
                event->accept();
                return;
            case Qt::Key_Delete:
                emit_delete(ItemListModel::item_id(row), row_entity(row));
                event->accept();
                return;
            case Qt::Key_F10:
                if (event->modifiers() != Qt::ShiftModifier)
                    break;
                request_current_menu();
                event->accept();
                return;
            default:
                break;
        }
    }
    QListView::keyPressEvent(event);
}

void VirtualItemList::contextMenuEvent(QContextMenuEvent* event) {
    // A right press has opened the menu of the row under the pointer already.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        event->ignore();
        return;
    }
    request_current_menu();
    event->accept();
}

void VirtualItemList::leaveEvent(QEvent* event) {
    set_hot_action(std::nullopt);
    viewport()->unsetCursor();
    QListView::leaveEvent(event);
}

void VirtualItemList::startDrag(Qt::DropActions) {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    drag_started_ = true;
    const Record& shown = model_->items().at(current.row());
    const Record row = stored_bytes_ ? stored_bytes_->completed(shown, row_entity(shown)) : shown;
    items::ItemDragBundle bundle =
        items::build_drag_mime(row, row_entity(row), services_.temp_pngs(), services_.files());
    if (!bundle.mime)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(bundle.mime.release());
    drag->setPixmap(items::drag_preview_pixmap(row));
    exec_drag(*drag);
    if (bundle.temp_png)
        services_.temp_pngs().schedule_temp_unlink(*bundle.temp_png);
}

Qt::DropAction VirtualItemList::exec_drag(QDrag& drag) {
    return drag.exec(Qt::CopyAction);
}

void VirtualItemList::dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                                  const QList<int>& roles) {
    QListView::dataChanged(top_left, bottom_right, roles);
    if (gallery_mode_ || !top_left.isValid() || !bottom_right.isValid())
        return;
    // A changed type or group heading changes a row's height, which the view does not notice.
    if (roles.contains(Qt::SizeHintRole)) {
        scheduleDelayedItemsLayout();
        return;
    }
    if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole))
        return;
    if (bottom_right.row() - top_left.row() >= HEIGHT_CHECK_LIMIT) {
        scheduleDelayedItemsLayout();
        return;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = top_left.row(); row <= bottom_right.row(); ++row) {
        const QModelIndex index = model_->index(row);
        const QRect laid_out = visualRect(index);
        if (laid_out.isValid() && laid_out.height() != delegate_->sizeHint(option, index).height()) {
            scheduleDelayedItemsLayout();
            return;
        }
    }
}

}  // namespace quarlo
