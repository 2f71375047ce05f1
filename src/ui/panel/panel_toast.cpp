/*
 * Shows one message at a time and runs two single-shot timers side by side: one hides the toast,
 * the other runs the follow-up action a little later. Showing a message replaces both callbacks
 * and restarts both timers. While the pointer is over the toast the timers are stopped and their
 * remaining times held, then started again from those when it leaves. Callbacks are moved out of
 * their members before they run, so they may show a new message themselves.
 */
#include "ui/panel/panel_toast.h"

#include "ui/kit/palette.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

PanelToast::PanelToast(QWidget* panel) : QFrame(panel) {
    setObjectName(u"panelToast"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(uR"(
QFrame#panelToast { background: %1; border-radius: 8px; }
QLabel#panelToastLabel { color: white; font-size: 12px; font-weight: bold; background: transparent; }
QPushButton#panelToastUndo {
    min-height: 22px; max-height: 22px; padding: 0 10px;
    background: rgba(255, 255, 255, 38); border: 1px solid rgba(255, 255, 255, 90);
    border-radius: 6px; color: white; font-size: 10px; font-weight: bold;
}
QPushButton#panelToastUndo:hover { background: rgba(255, 255, 255, 64); }
)"_s.arg(palette::ACCENT));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 10, 6);
    row->setSpacing(10);
    label_ = new QLabel(this);
    label_->setObjectName(u"panelToastLabel"_s);
    // Notices may quote item text.
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
    row->addWidget(label_, 1);
    undo_btn_ = new QPushButton(this);
    undo_btn_->setObjectName(u"panelToastUndo"_s);
    undo_btn_->setCursor(Qt::PointingHandCursor);
    // A click on Undo leaves the keyboard focus where it was.
    undo_btn_->setFocusPolicy(Qt::NoFocus);
    undo_btn_->hide();
    row->addWidget(undo_btn_, 0, Qt::AlignVCenter);
    connect(undo_btn_, &QPushButton::clicked, this, &PanelToast::on_undo_clicked);

    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &PanelToast::on_hide_timeout);
    after_timer_.setSingleShot(true);
    connect(&after_timer_, &QTimer::timeout, this, &PanelToast::on_after_timeout);
    hide();
}

void PanelToast::show_message(const QString& message, int duration_ms, std::function<void()> after,
                              const QString& undo_label, std::function<void()> on_undo) {
    after_timer_.stop();
    after_cb_ = std::move(after);
    on_undo_cb_ = std::move(on_undo);
    label_->setText(message);
    undo_btn_->setText(undo_label);
    // The callback decides whether the button shows, not the label.
    undo_btn_->setVisible(bool(on_undo_cb_));
    // The size must fit the new text before place(), which centres by it.
    adjustSize();
    place();
    show();
    raise();
    // Both times count from now: 600 ms gives a hide at 600 and the follow-up at 680.
    run_timers(duration_ms, after_cb_ ? duration_ms + AFTER_DELAY_MS : -1);
}

void PanelToast::run_timers(int hide_ms, int after_ms) {
    timer_.stop();
    after_timer_.stop();
    // A message shown under the pointer waits with its full times until the pointer leaves.
    if (pointer_over_) {
        held_hide_ms_ = hide_ms;
        held_after_ms_ = after_ms;
        return;
    }
    held_hide_ms_ = held_after_ms_ = -1;
    if (hide_ms >= 0)
        timer_.start(hide_ms);
    if (after_ms >= 0)
        after_timer_.start(after_ms);
}

void PanelToast::set_pointer_over(bool over) {
    if (over == pointer_over_)
        return;
    if (over) {
        // Read before the stop, since a stopped timer has no remaining time. Entered 200 ms into a
        // 600 ms message, this holds 400 and 480.
        held_hide_ms_ = timer_.isActive() ? timer_.remainingTime() : -1;
        held_after_ms_ = after_timer_.isActive() ? after_timer_.remainingTime() : -1;
        timer_.stop();
        after_timer_.stop();
        pointer_over_ = true;
    } else {
        // Cleared first, or run_timers() would hold the times again instead of starting the
        // timers.
        pointer_over_ = false;
        run_timers(held_hide_ms_, held_after_ms_);
    }
    Q_EMIT pointer_over_changed(over);
}

void PanelToast::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    set_pointer_over(true);
}

void PanelToast::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    set_pointer_over(false);
}

void PanelToast::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // A hidden toast gets no leave: what it held runs on, and nothing is left held.
    if (pointer_over_) {
        held_hide_ms_ = held_after_ms_ = -1;
        set_pointer_over(false);
    }
}

void PanelToast::cancel_after() {
    after_timer_.stop();
    held_after_ms_ = -1;
    after_cb_ = nullptr;
}

void PanelToast::dismiss() {
    timer_.stop();
    held_hide_ms_ = -1;
    cancel_after();
    on_undo_cb_ = nullptr;
    hide();
}

// In an 800 by 600 panel, a 200 by 34 toast goes to x 300, y 538.
void PanelToast::place() {
    if (const QWidget* panel = parentWidget())
        move((panel->width() - width()) / 2, panel->height() - height() - BOTTOM_GAP);
}

QString PanelToast::text() const {
    return label_->text();
}

bool PanelToast::undo_offered() const {
    // isHidden() asks about the toast's own state, so a hidden panel alone does not withdraw the
    // offer.
    return !isHidden() && !undo_btn_->isHidden() && bool(on_undo_cb_);
}

void PanelToast::on_hide_timeout() {
    // The undo offer ends with the toast, but the follow-up stays pending for its own timer.
    on_undo_cb_ = nullptr;
    hide();
}

void PanelToast::on_after_timeout() {
    const std::function<void()> after = std::exchange(after_cb_, nullptr);
    if (after)
        after();
}

void PanelToast::on_undo_clicked() {
    timer_.stop();
    after_timer_.stop();
    held_hide_ms_ = held_after_ms_ = -1;
    // Taken before hide() and the call, so what the action sets through show_message() is not
    // cleared afterwards.
    const std::function<void()> action = std::exchange(on_undo_cb_, nullptr);
    after_cb_ = nullptr;
    hide();
    if (action)
        action();
}

}  // namespace quarlo
