#pragma once
// The wheel handling of the wheel-safe controls: the control's own value never changes on the
// wheel; the turn scrolls the nearest scroll area around the control instead.

class QWheelEvent;
class QWidget;

namespace quarlo {

/// Hands `event` to the viewport of the nearest QAbstractScrollArea among the ancestors of
/// `control`, accepting it when the viewport did; ignores it (so it goes on to the parent
/// widget) when there is no such ancestor.
void forward_wheel_to_scroll_area(QWidget* control, QWheelEvent* event);

}  // namespace quarlo
