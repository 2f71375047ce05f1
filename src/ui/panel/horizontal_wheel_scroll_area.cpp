#include "ui/panel/horizontal_wheel_scroll_area.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace quarlo {

HorizontalWheelScrollArea::HorizontalWheelScrollArea(QWidget* parent) : QScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    viewport()->setAutoFillBackground(false);
}

void HorizontalWheelScrollArea::wheelEvent(QWheelEvent* event) {
    QScrollBar* bar = horizontalScrollBar();
    if (bar->maximum() > bar->minimum()) {
        const QPoint angle = event->angleDelta();
        const int delta = angle.x() != 0 ? angle.x() : angle.y();
        if (delta != 0) {
            const int step = std::max(36, 3 * bar->singleStep());
            bar->setValue(bar->value() + (delta > 0 ? -step : step));
            event->accept();
            return;
        }
    }
    QScrollArea::wheelEvent(event);
}

}  // namespace quarlo
