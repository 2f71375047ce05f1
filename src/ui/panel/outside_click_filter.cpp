#include "ui/panel/outside_click_filter.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QRect>
#include <exception>

#include "core/input/cursor_position.h"
#include "core/input/win_mouse_hook.h"
#include "ui/items/image_editor_launcher.h"
#include "ui/panel/quarlo_clipboard_window.h"

Q_LOGGING_CATEGORY(lcOutsideClick, "main_window")

namespace quarlo {

OutsideClickFilter::OutsideClickFilter(QuarloClipboardWindow* panel, PointerWatchFactory watches)
    : QObject(panel), panel_(panel), watches_(std::move(watches)) {}

OutsideClickFilter::~OutsideClickFilter() {
    uninstall();
}

void OutsideClickFilter::install() {
    if (hook_)
        return;
    try {
        // The press arrives on the watch's thread: only queue the check, touch no widget.
        auto hook = std::make_unique<WinMouseHook>(
            [this] {
                QMetaObject::invokeMethod(
                    this, [this] { check(); }, Qt::QueuedConnection);
            },
            watches_());
        hook->start();
        hook_ = std::move(hook);
    } catch (const std::exception& error) {
        qCWarning(lcOutsideClick, "_OutsideClickFilter.install failed: %s", error.what());
    }
}

void OutsideClickFilter::uninstall() {
    if (!hook_)
        return;
    try {
        hook_->stop();
    } catch (const std::exception& error) {
        qCWarning(lcOutsideClick, "_OutsideClickFilter.uninstall failed: %s", error.what());
    }
    hook_.reset();
}

void OutsideClickFilter::check() {
    if (!panel_->close_on_outside_click() || !panel_->isVisible())
        return;
    const QPoint pointer = get_cursor_position();
    if (panel_->frameGeometry().contains(pointer))
        return;
    // Every window the program shows meanwhile (sibling windows, image editors, menus, tag
    // and message dialogs, file dialogs) is the panel's own: a press into it is not outside.
    QList<QWidget*> windows = panel_->sibling_windows() + ImageEditorLauncher::open_editors();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!windows.contains(window))
            windows.append(window);
    }
    for (const QWidget* window : windows) {
        // The client area only: a press on a sibling's title bar counts as outside.
        if (window->isVisible() &&
            QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(pointer))
            return;
    }
    panel_->hide_window();
}

}  // namespace quarlo
