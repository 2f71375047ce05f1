#include "platform/x11/x11_selection_watcher.h"

#include "platform/x11/x11_error_handler.h"

#include <QLoggingCategory>

#include <cerrno>
#include <future>
#include <memory>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

Q_LOGGING_CATEGORY(lcWatch, "platform.clipboard")

namespace quarlo {
namespace {

void watch(int wake_fd, const X11SelectionWatcher::NoticeCallback& on_notice,
           std::promise<bool>& ready) {
    pthread_setname_np(pthread_self(), "ClipboardWatch");
    Display* display = XOpenDisplay(nullptr);
    int event_base = 0;
    int error_base = 0;
    if (!display || !XFixesQueryExtension(display, &event_base, &error_base)) {
        if (display)
            XCloseDisplay(display);
        qCWarning(lcWatch, "Clipboard change notices are unavailable: no XFIXES on this display");
        ready.set_value(false);
        return;
    }
    int major = 0;
    int minor = 0;
    XFixesQueryVersion(display, &major, &minor);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), clipboard,
                               XFixesSetSelectionOwnerNotifyMask |
                                   XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    XSync(display, False);
    ready.set_value(true);

    const std::function<quint32()> owner_now = [display, clipboard] {
        return quint32(XGetSelectionOwner(display, clipboard));
    };
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != event_base + XFixesSelectionNotify)
                continue;
            const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
            if (notice.selection == clipboard)
                on_notice(quint32(notice.owner), owner_now);
        }
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (fds[1].revents || (fds[0].revents & (POLLERR | POLLHUP)))
            break;
    }
    XCloseDisplay(display);
}

}  // namespace

X11SelectionWatcher::X11SelectionWatcher(NoticeCallback on_notice) {
    install_x11_error_handler();
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_fd_ < 0)
        return;
    // Shared: the thread may still be inside set_value when the wait below ends.
    auto ready = std::make_shared<std::promise<bool>>();
    std::future<bool> started = ready->get_future();
    thread_ = std::thread([wake_fd = wake_fd_, on_notice = std::move(on_notice), ready] {
        watch(wake_fd, on_notice, *ready);
    });
    if (!started.get())
        thread_.join();
}

X11SelectionWatcher::~X11SelectionWatcher() {
    if (thread_.joinable()) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
        thread_.join();
    }
    if (wake_fd_ >= 0)
        ::close(wake_fd_);
}

}  // namespace quarlo
