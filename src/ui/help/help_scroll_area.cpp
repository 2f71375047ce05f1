/*
 * Scrolls vertically by animating the scroll bar's value, and keeps the bar's step sizes fixed.
 * Wheel notches set a target that the animation runs to, while pixel deltas stop it and move the
 * bar directly. `target_` remembers where the last wheel movement was heading, and counts only
 * while the animation runs.
 */
#include "ui/help/help_scroll_area.h"

#include <QPropertyAnimation>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace quarlo {

// The animation is bound to the bar that exists now; replacing the vertical scroll bar later would
// leave it driving the old one.
HelpScrollArea::HelpScrollArea(QWidget* parent)
    : QScrollArea(parent), glide_(new QPropertyAnimation(verticalScrollBar(), "value", this)) {
    setFocusPolicy(Qt::NoFocus);
    glide_->setDuration(GLIDE_MS);
    glide_->setEasingCurve(QEasingCurve::OutCubic);
    keep_steps();
}

// The base class handles the content widget's events first and may change the steps while doing
// so, so they are put back afterwards. The other two overrides keep the same order.
bool HelpScrollArea::eventFilter(QObject* watched, QEvent* event) {
    const bool handled = QScrollArea::eventFilter(watched, event);
    keep_steps();
    return handled;
}

bool HelpScrollArea::event(QEvent* event) {
    const bool handled = QScrollArea::event(event);
    if (event->type() == QEvent::LayoutRequest)
        keep_steps();
    return handled;
}

void HelpScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    keep_steps();
}

// Called after many events, so it touches the bar only when a value has really changed.
void HelpScrollArea::keep_steps() {
    QScrollBar* bar = verticalScrollBar();
    if (bar->singleStep() != SINGLE_STEP)
        bar->setSingleStep(SINGLE_STEP);
    if (bar->pageStep() != PAGE_STEP)
        bar->setPageStep(PAGE_STEP);
}

void HelpScrollArea::wheelEvent(QWheelEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    // The content follows the fingers: at value 300 a delta of 40 gives 260. The glide is stopped
    // first, or its next frame would overwrite the new position.
    if (const int pixels = event->pixelDelta().y(); pixels != 0) {
        glide_->stop();
        const int value = std::clamp(bar->value() - pixels, bar->minimum(), bar->maximum());
        bar->setValue(value);
        target_ = value;
        event->accept();
        return;
    }
    const int angle = event->angleDelta().y();
    // A wheel event without vertical movement, such as a sideways one, is left to the base class.
    if (angle == 0) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // A notch is 120 units; turning the wheel toward the user scrolls down.
    const int step = static_cast<int>(-angle / 120.0 * PIXELS_PER_NOTCH);
    // A target left over from a finished glide is ignored, since the bar may have been dragged
    // since then.
    const bool gliding = glide_->state() == QAbstractAnimation::Running && target_;
    // Example: a notch down at 500 aims at 630. A second one arriving at 560 builds on 630 and
    // aims at 760; counting from the visible 560 would give 690 and lose part of the first notch.
    const int base = gliding ? *target_ : bar->value();
    // Clamping the target keeps extra notches at an end from piling up, so the first notch back
    // takes effect at once.
    const int target = std::clamp(base + step, bar->minimum(), bar->maximum());
    target_ = target;
    glide_->stop();
    // Starts from the visible position, not the old target, so the view does not jump. Each notch
    // restarts the full duration.
    glide_->setStartValue(bar->value());
    glide_->setEndValue(target);
    glide_->start();
    event->accept();
}

}  // namespace quarlo
