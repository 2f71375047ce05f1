#include "ui/settings/no_scroll_slider.h"

#include <QWheelEvent>

namespace quarlo {

NoScrollSlider::NoScrollSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void NoScrollSlider::wheelEvent(QWheelEvent* event) {
    // Ignored events travel on to the parents, up to the page's scroll area.
    event->ignore();
}

}  // namespace quarlo
