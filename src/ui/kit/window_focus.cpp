#include "ui/kit/window_focus.h"

#include <QTimer>
#include <QWidget>

namespace quarlo {
namespace {

void focus_window(QWidget* window) {
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->showNormal();
    window->raise();
    window->activateWindow();
}

}  // namespace

void focus_window_twice(QWidget* window, int again_ms) {
    if (!window)
        return;
    focus_window(window);
    // The window is the timer's context: one deleted meanwhile cancels it.
    QTimer::singleShot(again_ms, window, [window] {
        if (window->isVisible())
            focus_window(window);
    });
}

}  // namespace quarlo
