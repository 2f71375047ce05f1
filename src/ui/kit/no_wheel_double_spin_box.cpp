/*
 * Gives the decimal spin box the kit's style sheet at construction and passes its wheel events to
 * forward_wheel_to_scroll_area(), bypassing QDoubleSpinBox's stepping.
 */
#include "ui/kit/no_wheel_double_spin_box.h"

#include "ui/kit/styles.h"
#include "ui/kit/wheel_forwarding.h"

namespace quarlo {

NoWheelDoubleSpinBox::NoWheelDoubleSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
    setStyleSheet(styles::spinbox_style());
}

void NoWheelDoubleSpinBox::wheelEvent(QWheelEvent* event) {
    forward_wheel_to_scroll_area(this, event);
}

}  // namespace quarlo
