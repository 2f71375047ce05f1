/*
 * Passes a wheel turn from a control to the scroll area around it by sending a copy of the event
 * to that area's viewport.
 */
#include "ui/kit/wheel_forwarding.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QWheelEvent>

namespace quarlo {

void forward_wheel_to_scroll_area(QWidget* control, QWheelEvent* event) {
    QAbstractScrollArea* area = nullptr;
    for (QWidget* w = control->parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(w);
    if (!area) {
        event->ignore();
        return;
    }
    QWidget* viewport = area->viewport();
    // The event's own position is relative to the control, so the local one is worked out afresh
    // from the global position.
    QWheelEvent forwarded(viewport->mapFromGlobal(event->globalPosition()),
                          event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                          event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                          event->source(), event->pointingDevice());
    QCoreApplication::sendEvent(viewport, &forwarded);
    event->setAccepted(forwarded.isAccepted());
}

}  // namespace quarlo
