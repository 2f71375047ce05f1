/*
 * Gives the integer spin box the kit's style sheet at construction and passes its wheel events to
 * forward_wheel_to_scroll_area(), bypassing QSpinBox's stepping.
 */
#include "ui/kit/no_wheel_spin_box.h"

#include "ui/kit/styles.h"
#include "ui/kit/wheel_forwarding.h"

namespace quarlo {

NoWheelSpinBox::NoWheelSpinBox(QWidget* parent) : QSpinBox(parent) {
    setStyleSheet(styles::spinbox_style());
}

void NoWheelSpinBox::wheelEvent(QWheelEvent* event) {
    forward_wheel_to_scroll_area(this, event);
}

}  // namespace quarlo
