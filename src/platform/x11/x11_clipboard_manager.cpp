/*
 * Runs a private X connection on its own thread and serves the clipboard manager selection there.
 * run() interns the atoms, makes a window, tries take_if_free(), reports through the promise, then
 * loops between draining events and sleeping until the socket or the wake descriptor stirs.
 * Requests go to answer(), which calls the save callback on this same thread; ownership notices
 * switch holding_ off and on. holding_ is atomic because other threads may read it, while the
 * display, window and timestamp stay local to run().
 */
#include "platform/x11/x11_clipboard_manager.h"

#include "platform/x11/poll_until_woken.h"
#include "platform/x11/x11_error_handler.h"

#include <QLoggingCategory>

#include <pthread.h>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

Q_LOGGING_CATEGORY(lcClipboardManager, "platform.clipboard")

namespace quarlo {
namespace {

// Atoms are interned once per connection and passed along, so that handling an event needs no
// round trip to look up a name.
struct ManagerAtoms {
    Atom manager = None;
    Atom selection = None;
    Atom targets = None;
    Atom save_targets = None;
    Atom timestamp = None;
    Atom null_type = None;
};

ManagerAtoms intern_atoms(Display* display) {
    ManagerAtoms atoms;
    atoms.manager = XInternAtom(display, "MANAGER", False);
    atoms.selection = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    atoms.targets = XInternAtom(display, "TARGETS", False);
    atoms.save_targets = XInternAtom(display, "SAVE_TARGETS", False);
    atoms.timestamp = XInternAtom(display, "TIMESTAMP", False);
    atoms.null_type = XInternAtom(display, "NULL", False);
    return atoms;
}

// A server time, as the conventions ask of a selection's owner: the time of a change to a
// property of our own window.
Time server_time(Display* display, Window window) {
    // Appending zero bytes leaves the property's content alone but still makes the server send a
    // PropertyNotify carrying its time. The window must already have PropertyChangeMask selected,
    // or the wait below would never end. XWindowEvent takes out only the matching event, so
    // selection events that arrive meanwhile stay queued for the loop in run().
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display, window, PropertyChangeMask, &event);
    return event.xproperty.time;
}

// Takes the selection only when nobody holds it, and tells the clients waiting for a manager.
bool take_if_free(Display* display, Window window, const ManagerAtoms& atoms, Time* taken_at) {
    if (XGetSelectionOwner(display, atoms.selection) != None)
        return false;
    const Time now = server_time(display, window);
    XSetSelectionOwner(display, atoms.selection, window, now);
    // XSetSelectionOwner has no reply, and the server ignores it when the time is older than the
    // last change of owner, so only asking again shows whether the window got the selection.
    if (XGetSelectionOwner(display, atoms.selection) != window)
        return false;
    *taken_at = now;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = DefaultRootWindow(display);
    message.xclient.message_type = atoms.manager;
    message.xclient.format = 32;
    // The MANAGER message carries the time of acquisition, the selection and the owner window, in
    // that order, and goes to the root window where waiting clients listen.
    message.xclient.data.l[0] = long(now);
    message.xclient.data.l[1] = long(atoms.selection);
    message.xclient.data.l[2] = long(window);
    XSendEvent(display, DefaultRootWindow(display), False, StructureNotifyMask, &message);
    XFlush(display);
    return true;
}

// Answers one request and sends a SelectionNotify whatever the outcome, since the requestor waits
// for it. The property is written before the notice, because the requestor reads it as soon as the
// notice arrives. on_save runs synchronously here, so further requests wait in the queue until it
// returns.
void answer(Display* display, const XSelectionRequestEvent& request, const ManagerAtoms& atoms,
            Time taken_at, const X11ClipboardManager::SaveCallback& on_save) {
    // A requestor of the old conventions names no property: the target is the property.
    const Atom property = request.property != None ? request.property : request.target;
    bool answered = false;
    if (request.target == atoms.targets) {
        // Xlib expects format 32 data as an array of long, even where long has 64 bits.
        const long targets[] = {long(atoms.targets), long(atoms.save_targets), long(atoms.timestamp)};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets), 3);
        answered = true;
    } else if (request.target == atoms.timestamp) {
        const long time = long(taken_at);
        XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&time), 1);
        answered = true;
    } else if (request.target == atoms.save_targets) {
        // A side effect: its success is an empty property of type NULL.
        answered = on_save();
        if (answered)
            XChangeProperty(display, request.requestor, property, atoms.null_type, 32,
                            PropModeReplace, nullptr, 0);
        qCDebug(lcClipboardManager, "A program that exits asked to keep the clipboard: %s.",
                answered ? "kept" : "not kept");
    }
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    // A property of None tells the requestor that it was refused; this covers unknown targets as
    // well as a save that on_save declined.
    reply.xselection.property = answered ? property : None;
    reply.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

}  // namespace

// The thread starts in the body, when on_save_ and holding_ already exist for run() to use.
X11ClipboardManager::X11ClipboardManager(SaveCallback on_save) : on_save_(std::move(on_save)) {
    install_x11_error_handler();
    thread_.start([this](std::promise<bool>& ready) { run(ready); });
}

X11ClipboardManager::~X11ClipboardManager() {
    // Stopped here, while on_save_ and holding_ are still alive, because run() uses both until it
    // ends.
    thread_.stop();
}

void X11ClipboardManager::run(std::promise<bool>& ready) {
    pthread_setname_np(pthread_self(), "qc-clip-keep");
    int event_base = 0;
    Display* display = open_private_fixes_display(event_base);
    if (!display) {
        ready.set_value(false);
        return;
    }
    const ManagerAtoms atoms = intern_atoms(display);
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // Must come before take_if_free(), whose server_time() waits for a property event on this
    // window.
    XSelectInput(display, window, PropertyChangeMask);
    // Told when the holder lets the selection go, to take it then.
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), atoms.selection,
                               XFixesSetSelectionOwnerNotifyMask |
                                   XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    Time taken_at = CurrentTime;
    holding_ = take_if_free(display, window, atoms, &taken_at);
    if (!holding_)
        qCInfo(lcClipboardManager, "Another clipboard manager runs: programs that exit hand their clipboard to it.");
    // Reports that the loop is working, not that the selection was won: it is true even when
    // another manager holds it. holding_ is already settled by then.
    ready.set_value(true);

    for (;;) {
        // The queue is emptied before sleeping: events Xlib has already read no longer make the
        // socket readable, so polling with some left over could stall them.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest && event.xselectionrequest.selection == atoms.selection) {
                answer(display, event.xselectionrequest, atoms, taken_at, on_save_);
            } else if (event.type == SelectionClear && event.xselectionclear.selection == atoms.selection) {
                holding_ = false;
                qCInfo(lcClipboardManager, "Another clipboard manager took over.");
            } else if (event.type == event_base + XFixesSelectionNotify) {
                const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
                // Our own acquisition also raises a notice, but it names our window as owner and
                // is passed over. Should another program win the race for the freed selection,
                // take_if_free() returns false and the next release brings another try.
                if (!holding_ && notice.owner == None)
                    holding_ = take_if_free(display, window, atoms, &taken_at);
            }
        }
        if (!poll_until_woken(ConnectionNumber(display), thread_.wake_fd()))
            break;
    }
    if (holding_) {
        // Released with the time of acquisition: if another manager has taken over later and its
        // SelectionClear is still unread, the server sees an older time and leaves the new owner
        // in place.
        XSetSelectionOwner(display, atoms.selection, None, taken_at);
        holding_ = false;
    }
    XDestroyWindow(display, window);
    // Waits until the server has handled the release and the window's destruction before the
    // connection closes.
    XSync(display, False);
    XCloseDisplay(display);
}

}  // namespace quarlo
