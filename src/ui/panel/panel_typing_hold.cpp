#include "ui/panel/panel_typing_hold.h"

#include "platform/keyboard_hold.h"

#include <QApplication>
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
    if (!hold_->hold([this](QWindow* window) { on_system_focus(window); }))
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

void PanelTypingHold::on_system_focus(QWindow* window) {
    if (!panel_ || window != panel_->windowHandle())
        return;
    // Hidden and shown again before the toolkit settled the focus the hide took, the panel
    // is still the toolkit's focus window: the system's focus then changes nothing there,
    // no widget is made active, and the keys reach no field.
    if (QGuiApplication::focusWindow() == window && !panel_->isActiveWindow()) {
        qCDebug(lcPanel, "Panel focused by the system while the toolkit counted it focused; made active.");
        QApplication::setActiveWindow(panel_);
    }
    end();
}

}  // namespace quarlo
