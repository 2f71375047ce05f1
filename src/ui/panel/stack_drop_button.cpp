/*
 * Accepts drags that carry the Stack's MIME format and leaves other drags to QPushButton. On a
 * drop, dropEvent passes the data to take_drop, which has parse_stack_item_payload split it and
 * then calls the stored handler. The result decides whether the drag's source sees the drop
 * accepted or ignored.
 */
#include "ui/panel/stack_drop_button.h"

#include "ui/items/item_drag_formats.h"
#include "utils/ascii_chars.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace quarlo {

std::optional<std::pair<QString, qint64>> parse_stack_item_payload(const QByteArray& payload) {
    // The first colon splits the payload: "history:42" gives "history" and 42, while "a:b:3"
    // leaves "b:3" to be read as the id.
    const qsizetype colon = payload.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    const std::optional<qint64> id = ascii_decimal(payload.mid(colon + 1));
    if (!id)
        return std::nullopt;
    return std::pair(QString::fromLatin1(payload.left(colon)), *id);
}

StackDropButton::StackDropButton(QWidget* parent) : QPushButton(parent) {
    setAcceptDrops(true);
}

void StackDropButton::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(items::STACK_ITEM_MIME)) {
        event->acceptProposedAction();
        return;
    }
    QPushButton::dragEnterEvent(event);
}

void StackDropButton::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(items::STACK_ITEM_MIME)) {
        event->acceptProposedAction();
        return;
    }
    QPushButton::dragMoveEvent(event);
}

void StackDropButton::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasFormat(items::STACK_ITEM_MIME)) {
        QPushButton::dropEvent(event);
        return;
    }
    if (take_drop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool StackDropButton::take_drop(const QMimeData& data) {
    if (!data.hasFormat(items::STACK_ITEM_MIME))
        return false;
    const auto parsed = parse_stack_item_payload(data.data(items::STACK_ITEM_MIME));
    if (!parsed)
        return false;
    // With no handler set, a payload that reads well still counts as taken.
    if (on_drop_)
        on_drop_(known_entity_kind(parsed->first).value_or(EntityKind::History), parsed->second);
    return true;
}

}  // namespace quarlo
