#include "platform/x11/x11_keyboard_hold.h"

#include "platform/x11/x11_display.h"
#include "platform/x11/xcb_reply.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <algorithm>

#include <xcb/xcb.h>

namespace quarlo {

X11KeyboardHold::X11KeyboardHold() {
    if (!x11_display_available())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    connection_ = x11->connection();
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

X11KeyboardHold::~X11KeyboardHold() {
    if (holding_ && QCoreApplication::instance())
        release(nullptr);
}

bool X11KeyboardHold::hold(std::function<void(QWindow*)> focused) {
    if (!connection_)
        return false;
    if (holding_)
        return true;
    // Pressed while the hotkey's own grab is active, this grab takes it over: no key slips
    // out between the two.
    XcbReply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(
        connection_,
        xcb_grab_keyboard(connection_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    if (!reply || reply->status != XCB_GRAB_STATUS_SUCCESS)
        return false;
    holding_ = true;
    ++holds_;
    kept_.clear();
    focused_ = std::move(focused);
    // Installed last, the filter sees the keys before the hotkeys' filter takes those of
    // their keys.
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

void X11KeyboardHold::release(QWindow* window) {
    if (!holding_)
        return;
    holding_ = false;
    focused_ = nullptr;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    const xcb_window_t target = window ? xcb_window_t(window->winId()) : 0;
    std::vector<xcb_keycode_t> pressed;
    for (xcb_key_press_event_t key : kept_) {
        const quint8 type = key.response_type & 0x7f;
        // The hotkey's own keys came down before the hold: their releases are no typing.
        if (type == XCB_KEY_PRESS) {
            pressed.push_back(key.detail);
        } else if (std::find(pressed.cbegin(), pressed.cend(), key.detail) == pressed.cend()) {
            continue;
        }
        if (!target)
            continue;
        key.event = target;
        key.child = XCB_NONE;
        key.same_screen = 1;
        xcb_send_event(connection_, 0, target,
                       type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(&key));
    }
    kept_.clear();
    // After the kept keys: the server delivers them before anything typed from now on.
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

bool X11KeyboardHold::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) {
    if (!holding_ || event_type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_FOCUS_IN)
        on_focus_in(*reinterpret_cast<const xcb_focus_in_event_t*>(event));
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    if (key->event != root_)
        return false;
    kept_.push_back(*key);
    // Passed on: the hotkeys still see their keys come up, and a hotkey pressed now works.
    return false;
}

void X11KeyboardHold::on_focus_in(const xcb_focus_in_event_t& event) {
    // Pointer details come from the pointer resting on a window, not from its focus.
    if (event.detail == XCB_NOTIFY_DETAIL_POINTER || event.detail == XCB_NOTIFY_DETAIL_POINTER_ROOT ||
        event.detail == XCB_NOTIFY_DETAIL_NONE)
        return;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    const auto it = std::find_if(windows.cbegin(), windows.cend(), [&](const QWindow* window) {
        return window->handle() && xcb_window_t(window->winId()) == event.event;
    });
    if (it == windows.cend())
        return;
    // Reported once the toolkit has handled the event itself.
    QMetaObject::invokeMethod(
        &reports_,
        [this, window = QPointer<QWindow>(*it), hold = holds_] {
            if (window && holding_ && hold == holds_)
                focused_(window);
        },
        Qt::QueuedConnection);
}

}  // namespace quarlo
