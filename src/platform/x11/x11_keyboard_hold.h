#pragma once

#include "platform/keyboard_hold.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <functional>
#include <vector>

#include <xcb/xproto.h>

namespace quarlo {

/// An active keyboard grab on the root window over Qt's own connection: the keys it brings
/// are kept by a native event filter and sent on to the window, once it has the focus, as
/// synthetic key events ahead of the keys typed after the grab ends. The server's focus
/// events for our windows are watched meanwhile.
class X11KeyboardHold : public KeyboardHold, public QAbstractNativeEventFilter {
public:
    X11KeyboardHold();
    ~X11KeyboardHold() override;
    X11KeyboardHold(const X11KeyboardHold&) = delete;
    X11KeyboardHold& operator=(const X11KeyboardHold&) = delete;

    bool hold(std::function<void(QWindow*)> focused) override;
    void release(QWindow* window) override;
    bool holding() const override { return holding_; }
    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

private:
    void on_focus_in(const xcb_focus_in_event_t& event);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    bool holding_ = false;
    // Counts the holds: a report queued during one never reaches the next.
    unsigned holds_ = 0;
    std::vector<xcb_key_press_event_t> kept_;
    std::function<void(QWindow*)> focused_;
    // Owns the focus reports still queued: none runs after the hold is gone.
    QObject reports_;
};

}  // namespace quarlo
