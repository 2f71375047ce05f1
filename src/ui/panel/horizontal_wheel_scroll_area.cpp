/*
 * Turns wheel movement into sideways steps for one row of controls and sizes the row's content by
 * hand. The area leaves the content's size alone, so fit_horizontal_content() has to run again
 * whenever the controls or their texts change, or the scroll range stays at the old width.
 */
#include "ui/panel/horizontal_wheel_scroll_area.h"

#include <QBoxLayout>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace quarlo {

HorizontalWheelScrollArea::HorizontalWheelScrollArea(QWidget* parent) : QScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // A row of controls, each a Tab stop of its own: the row itself is none.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    viewport()->setAutoFillBackground(false);
}

void HorizontalWheelScrollArea::wheelEvent(QWheelEvent* event) {
    QScrollBar* bar = horizontalScrollBar();
    // With nothing to scroll, the event goes on to the base class.
    if (bar->maximum() > bar->minimum()) {
        const QPoint angle = event->angleDelta();
        const int delta = angle.x() != 0 ? angle.x() : angle.y();
        if (delta != 0) {
            // Only the direction of the turn counts, not its size. A single step of 20 moves by
            // 60, one of 5 by the minimum of 36.
            const int step = std::max(36, 3 * bar->singleStep());
            bar->setValue(bar->value() + (delta > 0 ? -step : step));
            event->accept();
            return;
        }
    }
    QScrollArea::wheelEvent(event);
}

void fit_horizontal_content(QScrollArea* scroll, QWidget* content, QBoxLayout* layout, int height) {
    const QMargins margins = layout->contentsMargins();
    int width = margins.left() + margins.right();
    int widgets = 0;
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget* widget = layout->itemAt(i)->widget()) {
            width += std::max(1, widget->sizeHint().width());
            ++widgets;
        }
    }
    // Three widgets of 40 with side margins of 10 and a spacing of 6 need 20 + 120 + 12 = 152; a
    // viewport of 200 widens that to 200.
    width += std::max(0, widgets - 1) * std::max(0, layout->spacing());
    content->setFixedSize(std::max(width, scroll->viewport()->width()), height);
}

}  // namespace quarlo
