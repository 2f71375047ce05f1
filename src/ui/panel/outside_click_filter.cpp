#include "ui/panel/outside_click_filter.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QRect>
#include <exception>

#include "core/input/cursor_position.h"
#include "core/input/win_mouse_hook.h"
#include "ui/items/image_editor_launcher.h"
#include "ui/panel/quarlo_clipboard_window.h"

Q_LOGGING_CATEGORY(lcOutsideClick, "main_window")

namespace quarlo {
namespace {

// Enough for a double click and a stray press or two between a press and its check.
constexpr qsizetype OWN_PRESSES_KEPT = 8;

// The client area only: a press on a window's title bar counts as outside.
bool within_client_area(const QWidget* window, const QPoint& point) {
    return window->isVisible() && QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(point);
}

}  // namespace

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
            [this](quint64 press_time) {
                QMetaObject::invokeMethod(
                    this, [this, press_time] { check(press_time); }, Qt::QueuedConnection);
            },
            watches_());
        hook->start();
        hook_ = std::move(hook);
        // The toolkit's own presses tell which of them landed in the program's windows.
        qApp->installEventFilter(this);
    } catch (const std::exception& error) {
        qCWarning(lcOutsideClick, "_OutsideClickFilter.install failed: %s", error.what());
    }
}

void OutsideClickFilter::uninstall() {
    if (!hook_)
        return;
    qApp->removeEventFilter(this);
    own_presses_.clear();
    try {
        hook_->stop();
    } catch (const std::exception& error) {
        qCWarning(lcOutsideClick, "_OutsideClickFilter.uninstall failed: %s", error.what());
    }
    hook_.reset();
}

bool OutsideClickFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    const auto* press = static_cast<QMouseEvent*>(event);
    // While a menu is open, presses beside it reach the menu too: only one within counts.
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    if (press->timestamp() != 0 && !own_presses_.contains(press->timestamp()) &&
        within_client_area(window, press->globalPosition().toPoint())) {
        own_presses_.append(press->timestamp());
        if (own_presses_.size() > OWN_PRESSES_KEPT)
            own_presses_.removeFirst();
    }
    return false;
}

void OutsideClickFilter::check(quint64 press_time) {
    if (!panel_->close_on_outside_click() || !panel_->isVisible())
        return;
    // The toolkit handled this press first, its release may have closed the window.
    if (press_time != 0 && own_presses_.contains(press_time))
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
        if (within_client_area(window, pointer))
            return;
    }
    panel_->hide_window();
}

}  // namespace quarlo
