#include "platform/x11/x11_window_chrome.h"

#include "platform/x11/x11_display.h"
#include "platform/x11/xcb_reply.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>

// Last: Xlib's macros break Qt's headers.
// clang-format off
#include <X11/Xlib.h>
#include <xcb/xcb.h>
// clang-format on

namespace quarlo {
namespace {

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    const XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr));
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

}  // namespace

bool X11WindowChrome::exclude_from_capture(QWindow*) {
    return false;
}

// A compositing manager owns the selection "_NET_WM_CM_S" followed by the screen's number.
bool X11WindowChrome::shows_translucency() {
    if (!x11_display_available())
        return true;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(XDefaultScreen(x11->display()));
    const XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()),
        nullptr));
    if (!atom)
        return true;
    const XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    return !owner || owner->owner != XCB_WINDOW_NONE;
}

// A shown window's state is the window manager's: it is asked with a client message to the
// root window (a property written by the client only counts before the window is mapped).
bool X11WindowChrome::keep_above(QWindow* window, bool above) {
    if (!window || !window->isVisible() || !x11_display_available())
        return false;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t state = intern(connection, "_NET_WM_STATE");
    const xcb_atom_t state_above = intern(connection, "_NET_WM_STATE_ABOVE");
    if (state == XCB_ATOM_NONE || state_above == XCB_ATOM_NONE)
        return false;
    const xcb_window_t root = xcb_window_t(XDefaultRootWindow(x11->display()));
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = state;
    message.data.data32[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    message.data.data32[1] = state_above;
    message.data.data32[3] = 1;  // asked by an application
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
}

WindowChrome& window_chrome() {
    static X11WindowChrome instance;
    return instance;
}

}  // namespace quarlo
