/*
 * Answers questions about X windows over a private connection: which one has the keyboard, its
 * title, class and process, which program owns the clipboard, and it can bring a window forward.
 * Methods that talk to the server lock mutex_ and check display_, which stays null without an X
 * display; helpers such as exists(), has_class() and server_process_id() do neither and rely on
 * their caller. Property reads go through read_property(), where a vanished window shows up as
 * nullopt. Windows can close between two requests, so a successful exists() guarantees nothing for
 * the next call, and each result is checked again.
 */
#include "platform/x11/x11_foreground_window.h"

#include "platform/x11/x11_display.h"
#include "platform/x11/x11_error_handler.h"

#include <QByteArray>
#include <QFile>
#include <QSysInfo>

#include <climits>
#include <deque>
#include <memory>

#include <unistd.h>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

namespace quarlo {
namespace {

// Titles longer than this are cut; the unit is 4 bytes.
constexpr long MAX_PROPERTY_UNITS = 16384;
// How deep below a window manager's frame the client window is looked for.
constexpr int MAX_FRAME_DEPTH = 4;

// Memory that Xlib returns has to go back through XFree, so unique_ptr needs this deleter.
struct XFreeDeleter {
    void operator()(void* p) const {
        if (p)
            XFree(p);
    }
};

// For format 32 the bytes hold whole longs, so with 64-bit longs one item takes 8 bytes, not 4.
// Use items for the count rather than the size of bytes.
struct Property {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    QByteArray bytes;
};

/// nullopt when the request failed, which for an existing property name means the window
/// is gone; a missing property has type None.
std::optional<Property> read_property(Display* display, Window window, Atom name, Atom type,
                                      long units = MAX_PROPERTY_UNITS) {
    // When the property exists with another type than the one asked for, the server gives its real
    // type and format but no items. Callers therefore compare the type or check the item count
    // before they use the bytes.
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display, window, name, 0, units, False, type, &actual_type,
                           &actual_format, &items, &after, &raw) != Success)
        return std::nullopt;
    // Takes ownership at once, as Xlib can allocate a buffer even for a property with no items.
    std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    Property property{actual_type, actual_format, items, {}};
    if (data && actual_type != None && actual_format != 0) {
        // Xlib hands 32-bit items over as longs.
        const qsizetype unit = actual_format == 32 ? qsizetype(sizeof(long)) : actual_format / 8;
        property.bytes = QByteArray(reinterpret_cast<const char*>(data.get()),
                                    qsizetype(items) * unit);
    }
    return property;
}

std::optional<unsigned long> first_long(const std::optional<Property>& property) {
    // A missing property has format 0 and one of the wrong type has no items, so both end here
    // along with a failed read.
    if (!property || property->format != 32 || property->items < 1)
        return std::nullopt;
    return *reinterpret_cast<const unsigned long*>(property->bytes.constData());
}

}  // namespace

// Leaves display_ null when there is no X display or no connection can be made; the locking
// methods then answer with nullopt, false or an empty list.
X11ForegroundWindow::X11ForegroundWindow() {
    if (!x11_display_available())
        return;
    install_x11_error_handler();
    display_ = open_private_display();
    if (!display_)
        return;
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    net_active_window_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    net_client_list_ = XInternAtom(display_, "_NET_CLIENT_LIST", False);
    net_supported_ = XInternAtom(display_, "_NET_SUPPORTED", False);
    net_wm_pid_ = XInternAtom(display_, "_NET_WM_PID", False);
    net_wm_name_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8_string_ = XInternAtom(display_, "UTF8_STRING", False);
    wm_state_ = XInternAtom(display_, "WM_STATE", False);
    wm_client_leader_ = XInternAtom(display_, "WM_CLIENT_LEADER", False);
    int event_base = 0;
    int error_base = 0;
    // The version is asked only when the extension is present. Version 1.1 leaves has_xres_ false,
    // while 1.2 and 2.0 set it; without it the lookups by connection return nullopt.
    int major = 0;
    int minor = 0;
    // Client ids with process ids came with version 1.2 of the extension.
    has_xres_ = XResQueryExtension(display_, &event_base, &error_base) &&
                XResQueryVersion(display_, &major, &minor) &&
                (major > 1 || (major == 1 && minor >= 2));
}

X11ForegroundWindow::~X11ForegroundWindow() {
    if (display_)
        XCloseDisplay(display_);
}

// An id that names no window makes XGetWindowAttributes return zero, and the installed error
// handler keeps the BadWindow error from ending the process.
bool X11ForegroundWindow::exists(WindowId window) {
    XWindowAttributes attributes;
    return window != 0 && XGetWindowAttributes(display_, Window(window), &attributes) != 0;
}

bool X11ForegroundWindow::is_client(WindowId window) {
    // One unit is enough, since only the presence of WM_STATE matters and not its value. A failed
    // read counts as not being a client.
    const std::optional<Property> state =
        read_property(display_, Window(window), wm_state_, AnyPropertyType, 1);
    return state && state->type != None;
}

bool X11ForegroundWindow::takes_keyboard(WindowId window) {
    std::unique_ptr<XWMHints, XFreeDeleter> hints(XGetWMHints(display_, Window(window)));
    // Only a window that explicitly sets its input hint to false is turned down; missing hints or
    // an unset InputHint flag count as taking keys.
    return !hints || !(hints->flags & InputHint) || hints->input;
}

std::optional<WindowId> X11ForegroundWindow::client_window_of(WindowId window) {
    // The focus may sit in a child of the client or in the window manager's frame around
    // it; the client is the window that carries WM_STATE.
    Window current = Window(window);
    // First climbs from the window towards the root and returns the first one with WM_STATE. If
    // none is found, top_level is the outermost ancestor, perhaps a frame, and the search turns
    // downwards from there.
    Window top_level = None;
    for (;;) {
        if (is_client(current))
            return current;
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, current, &root, &parent, &children, &count))
            return std::nullopt;
        XFree(children);
        if (parent == None || parent == root) {
            top_level = current;
            break;
        }
        current = parent;
    }
    // Breadth first, so the client nearest the frame wins. If the focus is on frame F with client
    // C as its child, the climb ends at F, F is queued at depth 0, and C is found at depth 1.
    std::deque<std::pair<Window, int>> pending{{top_level, 0}};
    while (!pending.empty()) {
        const auto [candidate, depth] = pending.front();
        pending.pop_front();
        // top_level was already tested on the way up, so it is not asked again.
        if (candidate != top_level && is_client(candidate))
            return candidate;
        // Windows at depth 4 are still tested, but their children are not queued.
        if (depth == MAX_FRAME_DEPTH)
            continue;
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        // A window that closed during the search costs only its own branch, unlike in the climb,
        // where a failure ends the lookup.
        if (!XQueryTree(display_, candidate, &root, &parent, &children, &count))
            continue;
        std::unique_ptr<Window, XFreeDeleter> owned(children);
        for (unsigned int i = 0; i < count; ++i)
            pending.emplace_back(children[i], depth + 1);
    }
    // Without a window manager nothing carries WM_STATE and the top-level is the client.
    return top_level;
}

std::optional<WindowId> X11ForegroundWindow::active_window() {
    // Prefers the window manager's own statement and falls back to the input focus, which may lie
    // in a child or a frame and so has to be mapped to its client.
    std::lock_guard lock(mutex_);
    if (!display_)
        return std::nullopt;
    const Window root = DefaultRootWindow(display_);
    const std::optional<unsigned long> active =
        first_long(read_property(display_, root, net_active_window_, XA_WINDOW, 1));
    if (active && *active != None && takes_keyboard(WindowId(*active)))
        return WindowId(*active);
    // No window manager that names the active window, or it names one that takes no keys (a
    // window manager may call a notice it raised active): ask where the keyboard goes.
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // None and PointerRoot are special focus values rather than windows, and the root window
    // belongs to no program.
    if (focus == None || focus == PointerRoot || focus == root)
        return std::nullopt;
    return client_window_of(focus);
}

std::optional<QString> X11ForegroundWindow::window_title(WindowId window) {
    std::lock_guard lock(mutex_);
    if (!display_ || window == 0)
        return std::nullopt;
    const std::optional<Property> net_name =
        read_property(display_, Window(window), net_wm_name_, utf8_string_);
    if (!net_name)
        return std::nullopt;
    // A missing, mistyped or empty _NET_WM_NAME falls through to the older WM_NAME, whereas a
    // failed read above has already ended the lookup.
    if (net_name->type == utf8_string_ && !net_name->bytes.isEmpty())
        return QString::fromUtf8(net_name->bytes);
    const std::optional<Property> name =
        read_property(display_, Window(window), XA_WM_NAME, AnyPropertyType);
    if (!name)
        return std::nullopt;
    // The STRING type is Latin-1 by convention. A window with no WM_NAME at all reaches the last
    // line with empty bytes and gets an empty title, not nullopt.
    if (name->type == XA_STRING)
        return QString::fromLatin1(name->bytes);
    return QString::fromUtf8(name->bytes);
}

QStringList X11ForegroundWindow::window_class(WindowId window) {
    std::lock_guard lock(mutex_);
    if (!display_ || window == 0)
        return {};
    const std::optional<Property> names =
        read_property(display_, Window(window), XA_WM_CLASS, XA_STRING);
    if (!names || names->type != XA_STRING)
        return {};
    // Two texts, each ended by a NUL.
    QStringList parts;
    // The value "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty tail, which is dropped.
    // An empty first text is dropped too, so the list can hold a single entry and its position
    // alone does not tell which text it is.
    for (const QByteArray& part : names->bytes.split('\0')) {
        if (!part.isEmpty())
            parts.append(QString::fromLatin1(part));
    }
    return parts;
}

bool X11ForegroundWindow::pid_is_local(WindowId window) {
    // A client of another machine shown on this display names a process of that machine.
    const std::optional<Property> machine =
        read_property(display_, Window(window), XA_WM_CLIENT_MACHINE, XA_STRING);
    // With no machine named, the window counts as local and its _NET_WM_PID is used.
    if (!machine || machine->type == None || machine->bytes.isEmpty())
        return true;
    // Some clients store the terminating NUL as part of the value; left in, it would make the
    // comparison fail.
    QByteArray host = machine->bytes;
    if (host.endsWith('\0'))
        host.chop(1);
    return QString::fromLatin1(host) == QSysInfo::machineHostName();
}

// Prefers the process id the window states about itself, and asks the server when the window
// belongs to another machine or states none.
std::optional<qint64> X11ForegroundWindow::window_process_id(WindowId window) {
    std::lock_guard lock(mutex_);
    if (!display_ || !exists(window))
        return std::nullopt;
    if (pid_is_local(window)) {
        const std::optional<unsigned long> pid =
            first_long(read_property(display_, Window(window), net_wm_pid_, XA_CARDINAL, 1));
        if (pid && *pid > 0)
            return qint64(*pid);
    }
    return server_process_id(window);
}

std::optional<qint64> X11ForegroundWindow::server_process_id(WindowId window) {
    if (!has_xres_)
        return std::nullopt;
    // The server knows the process behind a local connection, whatever the client says.
    XResClientIdSpec spec{Window(window), XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display_, 1, &spec, &count, &values) != Success)
        return std::nullopt;
    pid_t pid = -1;
    // Stops at the first positive id; XResGetClientPid gives -1 for a value that holds no process
    // id.
    for (long i = 0; i < count && pid <= 0; ++i)
        pid = XResGetClientPid(&values[i]);
    // Freed before the result is checked, so that both returns below leave nothing allocated.
    XResClientIdsDestroy(count, values);
    if (pid <= 0)
        return std::nullopt;
    return qint64(pid);
}

// The owner is often a hidden window without title or class; program_window() finds the window
// that stands for its program.
std::optional<WindowId> X11ForegroundWindow::clipboard_owner() {
    std::lock_guard lock(mutex_);
    if (!display_)
        return std::nullopt;
    const Window owner = XGetSelectionOwner(display_, clipboard_);
    if (owner == None)
        return std::nullopt;
    return WindowId(owner);
}

// Unlike window_process_id(), this passes over _NET_WM_PID and takes only what the server knows
// about the connection.
std::optional<qint64> X11ForegroundWindow::client_process_id(WindowId window) {
    std::lock_guard lock(mutex_);
    if (!display_ || !exists(window))
        return std::nullopt;
    return server_process_id(window);
}

bool X11ForegroundWindow::has_class(WindowId window) {
    const std::optional<Property> names =
        read_property(display_, Window(window), XA_WM_CLASS, XA_STRING, 1);
    return names && names->type == XA_STRING && !names->bytes.isEmpty();
}

// Last resort of program_window(): finds the client connection that created the window, then a
// managed window made by that same connection.
std::optional<WindowId> X11ForegroundWindow::managed_window_of_client(WindowId window) {
    if (!has_xres_)
        return std::nullopt;
    int count = 0;
    XResClient* clients = nullptr;
    // An Xlib status: zero on failure (unlike the client-id query, which gives Success).
    if (XResQueryClients(display_, &count, &clients) == 0)
        return std::nullopt;
    std::unique_ptr<XResClient, XFreeDeleter> owned(clients);
    const XResClient* client = nullptr;
    for (int i = 0; i < count && !client; ++i) {
        // Ids made by one client share the bits outside its resource mask. With base 0x2400000 and
        // mask 0x1fffff, window 0x2400007 reduces to 0x2400000 and matches.
        if ((Window(window) & ~clients[i].resource_mask) == clients[i].resource_base)
            client = &clients[i];
    }
    if (!client)
        return std::nullopt;
    const std::optional<Property> list = read_property(
        display_, DefaultRootWindow(display_), net_client_list_, XA_WINDOW);
    if (!list || list->format != 32)
        return std::nullopt;
    const auto* windows = reinterpret_cast<const unsigned long*>(list->bytes.constData());
    // The list runs from the oldest window to the newest; the newest is likelier the one used.
    for (unsigned long i = list->items; i-- > 0;) {
        // The index is lowered right after the test, so 3 items are visited as 2, 1, 0 and an
        // empty list skips the body, with no unsigned wrap inside it.
        if ((windows[i] & ~client->resource_mask) == client->resource_base && has_class(windows[i]))
            return WindowId(windows[i]);
    }
    return std::nullopt;
}

std::optional<WindowId> X11ForegroundWindow::program_window(WindowId window) {
    // Tries the cheapest and surest evidence first: the window's own class, then its client
    // leader, then its ancestors, and last another window of the same connection. A class is
    // required at each step because it marks a window that identifies a program.
    std::lock_guard lock(mutex_);
    if (!display_ || !exists(window))
        return std::nullopt;
    // Programs own the clipboard with a hidden window: GTK's and Firefox's name their client
    // leader, xterm's lies inside its top-level window, Tk's and Chromium's name nothing.
    if (has_class(window))
        return window;
    const std::optional<unsigned long> leader =
        first_long(read_property(display_, Window(window), wm_client_leader_, XA_WINDOW, 1));
    // A leader equal to the window is skipped, as its class was just found missing. The property
    // may also outlive the window it names, hence the check that the leader exists.
    if (leader && *leader != None && *leader != window && exists(*leader) && has_class(*leader))
        return WindowId(*leader);
    Window current = Window(window);
    for (int depth = 0; depth < MAX_FRAME_DEPTH; ++depth) {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        // A failed query or reaching the top level only ends the climb; the search by connection
        // still follows.
        if (!XQueryTree(display_, current, &root, &parent, &children, &count))
            break;
        XFree(children);
        if (parent == None || parent == root)
            break;
        if (has_class(parent))
            return WindowId(parent);
        current = parent;
    }
    return managed_window_of_client(window);
}

bool X11ForegroundWindow::process_info_available() {
    return QFile::exists(QStringLiteral("/proc/self/exe"));
}

// Reads the link that /proc keeps to the running executable and returns the last part of its path.
// It uses no X connection and so takes no lock. The result is nullopt when the process has gone or
// its link may not be read.
std::optional<QString> X11ForegroundWindow::process_file_name(qint64 pid) {
    if (pid <= 0)
        return std::nullopt;
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    // readlink adds no NUL and cuts a long path silently, so a result that fills the buffer may be
    // incomplete and is rejected.
    if (length <= 0 || length == ssize_t(sizeof target))
        return std::nullopt;
    QByteArray path(target, qsizetype(length));
    // An executable replaced since the start (an update) still names the program.
    const QByteArray deleted = " (deleted)";
    // For example, "/usr/bin/foo (deleted)" becomes "/usr/bin/foo", and then "foo".
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    const QString name = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

bool X11ForegroundWindow::is_window(WindowId window) {
    std::lock_guard lock(mutex_);
    return display_ && exists(window);
}

// Returns true once the request has been made; the window manager may still decide otherwise, so
// it does not prove that the window is active.
bool X11ForegroundWindow::activate(WindowId window) {
    std::lock_guard lock(mutex_);
    if (!display_ || !exists(window))
        return false;
    const Window root = DefaultRootWindow(display_);
    const std::optional<Property> supported =
        read_property(display_, root, net_supported_, XA_ATOM);
    // The window manager lists the requests it honours in _NET_SUPPORTED. With no such list, or
    // without _NET_ACTIVE_WINDOW in it, the window is raised and focused directly.
    bool ewmh = false;
    if (supported && supported->format == 32) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(supported->bytes.constData());
        for (unsigned long i = 0; i < supported->items && !ewmh; ++i)
            ewmh = atoms[i] == net_active_window_;
    }
    if (ewmh) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = Window(window);
        event.xclient.message_type = net_active_window_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // a pager's request: not subject to focus stealing rules
        event.xclient.data.l[1] = CurrentTime;
        // Sent to the root window with these masks because the window manager is the client that
        // selects them there; the target window itself does not get the message.
        XSendEvent(display_, root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    } else {
        XRaiseWindow(display_, Window(window));
        XSetInputFocus(display_, Window(window), RevertToParent, CurrentTime);
    }
    // Sends the buffered requests and waits until the server has processed them; without it they
    // could sit in Xlib's buffer until the next call on this connection.
    XSync(display_, False);
    return true;
}

}  // namespace quarlo
