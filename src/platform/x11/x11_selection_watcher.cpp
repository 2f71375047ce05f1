/*
 * Forwards changes of the CLIPBOARD owner to a callback from a loop that waits on the X
 * connection, the thread's wake descriptor and an eventfd. A caller of sync takes a numbered
 * ticket, signals the eventfd and sleeps until the loop has made a server round trip and handled
 * the events it brought in. The ticket counters and the end flag are shared under sync_mutex_,
 * while the display is used by the watcher's thread alone.
 */
#include "platform/x11/x11_selection_watcher.h"

#include "platform/x11/poll_until_woken.h"
#include "platform/x11/x11_error_handler.h"

#include <QLoggingCategory>


#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

Q_LOGGING_CATEGORY(lcWatch, "platform.clipboard")

namespace quarlo {

X11SelectionWatcher::X11SelectionWatcher(NoticeCallback on_notice)
    : on_notice_(std::move(on_notice)) {
    install_x11_error_handler();
    sync_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (sync_fd_ >= 0)
        thread_.start([this](std::promise<bool>& ready) { run(ready); });
}

X11SelectionWatcher::~X11SelectionWatcher() {
    // The thread stops first because its loop polls and reads sync_fd_; once closed, that number
    // could be reused for another file.
    thread_.stop();
    if (sync_fd_ >= 0)
        ::close(sync_fd_);
}

void X11SelectionWatcher::sync() {
    std::unique_lock lock(sync_mutex_);
    if (ended_ || !thread_.is_running())
        return;
    const quint64 mine = ++syncs_asked_;
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(sync_fd_, &one, sizeof one);
    synced_.wait(lock, [&] { return ended_ || syncs_done_ >= mine; });
}

void X11SelectionWatcher::run(std::promise<bool>& ready) {
    pthread_setname_np(pthread_self(), "qc-clip-watch");
    int event_base = 0;
    Display* display = open_private_fixes_display(event_base);
    if (!display) {
        qCWarning(lcWatch, "Clipboard change notices are unavailable: no XFIXES on this display");
        ready.set_value(false);
        return;
    }
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), clipboard,
                               XFixesSetSelectionOwnerNotifyMask |
                                   XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    // Makes sure the server has processed the request before success is reported; False keeps
    // events that have already arrived in the queue.
    XSync(display, False);
    ready.set_value(true);

    const std::function<quint32()> owner_now = [display, clipboard] {
        return quint32(XGetSelectionOwner(display, clipboard));
    };
    const auto handle_pending = [&] {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != event_base + XFixesSelectionNotify)
                continue;
            const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
            if (notice.selection == clipboard)
                on_notice_(quint32(notice.owner), notice.subtype != XFixesSetSelectionOwnerNotify,
                           owner_now);
        }
    };
    for (;;) {
        // Round trips can move events into Xlib's own queue, where polling the socket would not
        // show them, so the queue is emptied before each wait.
        handle_pending();
        if (!poll_until_woken(ConnectionNumber(display), thread_.wake_fd(), sync_fd_))
            break;
        quint64 asked = 0;
        // The descriptor does not block, so a wake-up caused by X traffic alone fails here and
        // goes back to the event queue.
        if (::read(sync_fd_, &asked, sizeof asked) <= 0)
            continue;
        quint64 covered = 0;
        {
            std::lock_guard lock(sync_mutex_);
            // Read after the eventfd is emptied: a ticket added later makes it readable again and
            // gets another round. If tickets 4 and 5 are both out by now, one round releases both
            // callers.
            covered = syncs_asked_;
        }
        // The round trip brings in whatever the server sent before it.
        XSync(display, False);
        handle_pending();
        {
            std::lock_guard lock(sync_mutex_);
            syncs_done_ = covered;
        }
        synced_.notify_all();
    }
    {
        std::lock_guard lock(sync_mutex_);
        // Set before the last notify, so callers still waiting return even though their tickets
        // were not reached.
        ended_ = true;
    }
    synced_.notify_all();
    XCloseDisplay(display);
}

}  // namespace quarlo
