#include "platform/x11/x11_window_chrome.h"

#include "platform/x11/x11_display.h"
#include "platform/x11/xcb_reply.h"

#include <QByteArray>
#include <QGuiApplication>

// Last: Xlib's macros break Qt's headers.
// clang-format off
#include <X11/Xlib.h>
#include <xcb/xcb.h>
// clang-format on

namespace quarlo {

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

WindowChrome& window_chrome() {
    static X11WindowChrome instance;
    return instance;
}

}  // namespace quarlo
