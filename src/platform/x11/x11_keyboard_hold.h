#pragma once

#include "platform/keyboard_hold.h"

#include <QAbstractNativeEventFilter>

#include <vector>

#include <xcb/xproto.h>

namespace quarlo {

/// An active keyboard grab on the root window over Qt's own connection: the keys it brings
/// are kept by a native event filter and sent on to the window, once it has the focus, as
/// synthetic key events ahead of the keys typed after the grab ends.
class X11KeyboardHold : public KeyboardHold, public QAbstractNativeEventFilter {
public:
    X11KeyboardHold();
    ~X11KeyboardHold() override;
    X11KeyboardHold(const X11KeyboardHold&) = delete;
    X11KeyboardHold& operator=(const X11KeyboardHold&) = delete;

    bool hold() override;
    void release(QWindow* window) override;
    bool holding() const override { return holding_; }
    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    bool holding_ = false;
    std::vector<xcb_key_press_event_t> kept_;
};

}  // namespace quarlo
