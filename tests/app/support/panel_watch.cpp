/*
 * Sends faked key presses to the X server and waits on the same connection for the panel window to
 * be mapped or unmapped. The constructor subscribes to the window's events; each timing method
 * then starts a clock, presses keys and lets waitFor read the queue.
 */
#include "panel_watch.h"

#include <QElapsedTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>

PanelWatch::PanelWatch(quint64 panel) : display_(XOpenDisplay(nullptr)), panel_(panel) {
    if (display_) {
        XSelectInput(display_, Window(panel_), StructureNotifyMask);
        // Waits until the server has handled the subscription, so a key pressed right afterwards
        // cannot map the panel before its events are being delivered here.
        XSync(display_, False);
    }
}

PanelWatch::~PanelWatch() {
    if (display_)
        XCloseDisplay(display_);
}

void PanelWatch::pressKey(unsigned long keysym) {
    const unsigned key = XKeysymToKeycode(display_, keysym);
    XTestFakeKeyEvent(display_, key, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, False, CurrentTime);
    XFlush(display_);
}

void PanelWatch::pressHotkey() {
    const unsigned alt = XKeysymToKeycode(display_, XK_Alt_L);
    const unsigned v = XKeysymToKeycode(display_, XK_v);
    XTestFakeKeyEvent(display_, alt, True, CurrentTime);
    XTestFakeKeyEvent(display_, v, True, CurrentTime);
    XTestFakeKeyEvent(display_, v, False, CurrentTime);
    XTestFakeKeyEvent(display_, alt, False, CurrentTime);
    XFlush(display_);
}

// Events of other types or windows are taken off the queue and dropped while it looks for a match.
bool PanelWatch::waitFor(int event_type, int timeout_ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeout_ms) {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == event_type && event.xany.window == Window(panel_))
                return true;
        }
        // Sleeps until the server sends something, but at most 5 ms, so that the timeout is
        // checked again.
        pollfd pfd{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&pfd, 1, 5);
    }
    return false;
}

qint64 PanelWatch::msUntilMappedOnHotkey() {
    QElapsedTimer pressed;
    pressed.start();
    pressHotkey();
    return waitFor(MapNotify, 5000) ? pressed.elapsed() : -1;
}

bool PanelWatch::hideOnHotkey() {
    pressHotkey();
    return waitFor(UnmapNotify, 5000);
}

qint64 PanelWatch::msUntilUnmappedOnEscape() {
    QElapsedTimer pressed;
    pressed.start();
    pressKey(XK_Escape);
    return waitFor(UnmapNotify, 5000) ? pressed.elapsed() : -1;
}
