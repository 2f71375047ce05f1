#include "ui/panel/panel_typing_hold.h"

#include "platform/keyboard_hold.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWidget>
#include <QWindow>

Q_DECLARE_LOGGING_CATEGORY(lcPanel)

namespace quarlo {

PanelTypingHold::PanelTypingHold(QWidget& panel, std::unique_ptr<KeyboardHold> hold)
    : QObject(&panel), panel_(&panel), hold_(std::move(hold)) {
    limit_.setSingleShot(true);
    limit_.setInterval(LIMIT_MS);
    connect(&limit_, &QTimer::timeout, this, [this] {
        qCDebug(lcPanel, "Typing hold ended by its time limit.");
        end();
    });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &PanelTypingHold::on_focus_window_changed);
}

PanelTypingHold::~PanelTypingHold() {
    if (hold_)
        hold_->release(nullptr);
}

void PanelTypingHold::begin() {
    if (!hold_ || !panel_ || panel_->isActiveWindow())
        return;
    if (!hold_->hold())
        return;
    qCDebug(lcPanel, "Keyboard held until the panel has the focus.");
    limit_.start();
}

void PanelTypingHold::end() {
    limit_.stop();
    if (!hold_ || !hold_->holding())
        return;
    QWindow* window = panel_ && panel_->isVisible() ? panel_->windowHandle() : nullptr;
    hold_->release(window);
    qCDebug(lcPanel, "Keyboard released, the keys typed %s.", window ? "sent to the panel" : "dropped");
}

bool PanelTypingHold::holding() const {
    return hold_ && hold_->holding();
}

void PanelTypingHold::on_focus_window_changed(QWindow* window) {
    if (panel_ && window && window == panel_->windowHandle() && holding())
        end();
}

}  // namespace quarlo
