/*
 * Takes favorites dragged onto a category chip and hands the dropped id, with the chip's category,
 * to a callback. While a drag hovers, only the offered formats are looked at; the payload is
 * parsed by dropped_favorite_id once it is dropped. Drags without a favorite format go on to
 * QPushButton's own handlers.
 */
#include "ui/panel/favorite_category_button.h"

#include "ui/items/item_drag_formats.h"
#include "utils/ascii_chars.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace quarlo {

namespace {

bool carries_favorite_id(const QMimeData* data) {
    return data->hasFormat(items::FAVORITE_MIME) || data->hasFormat(items::LEGACY_FAVORITE_MIME);
}

}  // namespace

std::optional<qint64> dropped_favorite_id(const QMimeData& data) {
    // Any byte but a digit refuses the drop: skipping it would move another favorite.
    if (data.hasFormat(items::FAVORITE_MIME))
        return ascii_decimal(data.data(items::FAVORITE_MIME));
    // Reached only when the current format is absent: a malformed current payload gives no id
    // rather than falling back to this one.
    if (data.hasFormat(items::LEGACY_FAVORITE_MIME))
        return ascii_decimal(data.data(items::LEGACY_FAVORITE_MIME));
    return std::nullopt;
}

FavoriteCategoryButton::FavoriteCategoryButton(const QString& label, const QString& category,
                                               DropHandler on_drop, QWidget* parent)
    : QPushButton(label, parent), category_(category), on_drop_(std::move(on_drop)) {
    setAcceptDrops(true);
}

void FavoriteCategoryButton::dragEnterEvent(QDragEnterEvent* event) {
    if (carries_favorite_id(event->mimeData())) {
        event->acceptProposedAction();
        return;
    }
    QPushButton::dragEnterEvent(event);
}

void FavoriteCategoryButton::dragMoveEvent(QDragMoveEvent* event) {
    if (carries_favorite_id(event->mimeData())) {
        event->acceptProposedAction();
        return;
    }
    QPushButton::dragMoveEvent(event);
}

void FavoriteCategoryButton::dropEvent(QDropEvent* event) {
    if (!carries_favorite_id(event->mimeData())) {
        QPushButton::dropEvent(event);
        return;
    }
    const std::optional<qint64> id = dropped_favorite_id(*event->mimeData());
    // The format can be present while its bytes are no valid id; the drop is then ignored and the
    // handler is not called.
    if (!id) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (on_drop_)
        on_drop_(*id, category_);
}

}  // namespace quarlo
