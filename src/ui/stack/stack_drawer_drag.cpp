// Reordering the Stack page's rows by drag and drop.

#include "core/stack/clipboard_stack.h"
#include "ui/stack/stack_drawer.h"
#include "ui/stack/stack_texts.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

namespace quarlo {

// Refuses while the Stack is locked, so the cursor already shows during the drag that a drop will
// not work. Missing data is refused as well.
bool StackDrawer::accepts(const QMimeData* mime) const {
    return mime && mime->hasFormat(QLatin1String(stack_view::POSITION_MIME)) && !stack_.locked();
}

void StackDrawer::start_drag(StackRow* row) {
    if (drag_running_)
        return;
    auto* mime = new QMimeData();
    // The payload is the row's Stack position as decimal text, "3" for position 3; dropEvent()
    // parses it back.
    mime->setData(QLatin1String(stack_view::POSITION_MIME), QByteArray::number(row->index()));
    auto* drag = new QDrag(row);
    drag->setMimeData(mime);
    drag->setPixmap(row->grab());
    drag->setHotSpot(row->mapFromGlobal(QCursor::pos()));
    const QPointer<StackDrawer> alive(this);
    // Must be set before exec(), which runs a nested event loop until the drop: it makes rebuild()
    // wait, so the row that owns the drag is not deleted.
    drag_running_ = true;
    drag->exec(Qt::MoveAction);
    if (!alive)
        return;
    drag_running_ = false;
    // The row's own mouse handler is still on the stack: rebuild on the next turn.
    if (std::exchange(rebuild_after_drag_, false))
        schedule_rebuild();
}

// Picks the first row whose middle lies below `y`. With middles at 20, 66 and 112, a `y` of 50
// gives the second row and 120 falls through to the last.
qsizetype StackDrawer::drop_target(int y) const {
    for (const StackRow* row : rows_) {
        if (row->mapTo(this, QPoint(0, row->height() / 2)).y() > y)
            return row->index();
    }
    return rows_.isEmpty() ? 0 : rows_.last()->index();
}

void StackDrawer::dragEnterEvent(QDragEnterEvent* event) {
    if (accepts(event->mimeData()))
        event->acceptProposedAction();
    else
        QFrame::dragEnterEvent(event);
}

void StackDrawer::dragMoveEvent(QDragMoveEvent* event) {
    if (accepts(event->mimeData()))
        event->acceptProposedAction();
    else
        QFrame::dragMoveEvent(event);
}

void StackDrawer::dropEvent(QDropEvent* event) {
    if (!accepts(event->mimeData())) {
        QFrame::dropEvent(event);
        return;
    }
    const std::optional<qsizetype> source = stack_view::parse_position_payload(
        event->mimeData()->data(QLatin1String(stack_view::POSITION_MIME)));
    if (!source) {
        event->ignore();
        return;
    }
    // The event position and the row middles in drop_target() are both in the drawer's
    // coordinates.
    const qsizetype target = drop_target(event->position().toPoint().y());
    if (stack_.move(*source, target))
        event->acceptProposedAction();
    else
        event->ignore();
}

}  // namespace quarlo
