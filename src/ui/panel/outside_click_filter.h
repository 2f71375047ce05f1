#pragma once
// Hides the main panel on a press outside it and every other window the program shows. The
// system-wide watch runs from each show of the panel to the next hide; whether a press
// closes the panel is decided on the interface thread at each press.

#include <QList>
#include <QObject>
#include <functional>
#include <memory>

#include "platform/pointer_watch.h"

namespace quarlo {

class QuarloClipboardWindow;
class WinMouseHook;

class OutsideClickFilter : public QObject {
public:
    using PointerWatchFactory = std::function<std::unique_ptr<PointerWatch>()>;

    /// A child of `panel`; `watches` makes the system watch for each install.
    OutsideClickFilter(QuarloClipboardWindow* panel, PointerWatchFactory watches);
    ~OutsideClickFilter() override;

    /// Starts a watch unless one is held; a failure is logged and the panel goes on.
    void install();
    /// Stops and drops the watch; nothing when none is held.
    void uninstall();
    bool installed() const { return bool(hook_); }

    /// On the interface thread: hides the panel when the setting is on and the pointer is
    /// outside the panel and outside the client area of every visible window the program
    /// shows (sibling windows, image editors, menus, dialogs). A press the toolkit already
    /// delivered into one of those windows (same `press_time`, not 0) is inside even when
    /// its release has closed that window since: a dialog's button, a menu entry.
    void check(quint64 press_time = 0);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QuarloClipboardWindow* panel_;
    PointerWatchFactory watches_;
    std::unique_ptr<WinMouseHook> hook_;
    // Time stamps of the latest presses delivered into the program's own windows.
    QList<quint64> own_presses_;
};

}  // namespace quarlo
