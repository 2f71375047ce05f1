/*
 * Passes wheel events to forward_wheel_to_scroll_area() without calling QComboBox's own handler.
 */
#include "ui/kit/no_wheel_combo_box.h"

#include "ui/kit/wheel_forwarding.h"

namespace quarlo {

void NoWheelComboBox::wheelEvent(QWheelEvent* event) {
    forward_wheel_to_scroll_area(this, event);
}

}  // namespace quarlo
