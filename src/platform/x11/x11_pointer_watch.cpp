/*
 * Watches raw presses of buttons 1 to 3 on the root window from a thread with a private X
 * connection and hands the server time of each to a callback. start creates the eventfd and the
 * thread, then waits a bounded time for the thread to report an error or the root window's id. The
 * thread alternates between draining queued events and polling, until stop writes to the eventfd,
 * joins the thread and closes the descriptor.
 */
#include "platform/x11/x11_pointer_watch.h"

#include "platform/x11/poll_until_woken.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_error_handler.h"

#include <future>

#include <sys/eventfd.h>
#include <unistd.h>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace quarlo {
namespace {

// Failures before the watch is in place; logged only.
enum WatchError : int {
    NO_DISPLAY = 1,
    NO_XINPUT = 2,
    XINPUT_TOO_OLD = 3,
    NO_WAKE_CHANNEL = 4,
};

constexpr int LAST_BUTTON_WATCHED = 3;  // 4 to 7 are the wheel

// Sets ready once on each path, and before the first call of on_press, which runs on this thread.
void watch(int wake_fd, const PointerWatch::PressCallback& on_press,
           std::promise<PointerWatch::Start>& ready) {
    Display* display = open_private_display();
    if (!display) {
        ready.set_value({NO_DISPLAY, {}});
        return;
    }
    int opcode = 0;
    int event_base = 0;
    int error_base = 0;
    int major = 2;
    // 2.1 and later deliver raw events while another client holds a grab.
    int minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event_base, &error_base)) {
        XCloseDisplay(display);
        ready.set_value({NO_XINPUT, {}});
        return;
    }
    // The call replaces the version asked for with the one the server offers: 2.0 is refused, 2.1
    // passes.
    if (XIQueryVersion(display, &major, &minor) != Success || (major == 2 && minor < 1)) {
        XCloseDisplay(display);
        ready.set_value({XINPUT_TOO_OLD, {}});
        return;
    }
    const Window root = DefaultRootWindow(display);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    // Master devices only: each press is reported once, not again by its physical device.
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display, root, &mask, 1);
    // The server has processed the selection before success is reported, so a press right after
    // start returns is not missed.
    XSync(display, False);
    ready.set_value({0, QStringLiteral("0x%1").arg(quint64(root), 0, 16)});

    for (;;) {
        // Events Xlib has already queued no longer make the socket readable, so the queue is
        // emptied before each poll.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != opcode ||
                !XGetEventData(display, cookie))
                continue;
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            const bool press = cookie->evtype == XI_RawButtonPress && raw->detail >= 1 &&
                               raw->detail <= LAST_BUTTON_WATCHED;
            // raw points into the cookie's data, so the time is copied before that is freed.
            const quint64 time = raw->time;
            XFreeEventData(display, cookie);
            if (press)
                on_press(time);
        }
        if (!poll_until_woken(ConnectionNumber(display), wake_fd))
            break;
    }
    XCloseDisplay(display);
}

}  // namespace

X11PointerWatch::X11PointerWatch() : available_(x11_display_available()) {
    if (available_)
        install_x11_error_handler();
}

X11PointerWatch::~X11PointerWatch() {
    stop();
}

PointerWatch::Start X11PointerWatch::start(const QString& thread_name,
                                           PressCallback on_press,
                                           std::chrono::milliseconds wait) {
    stop();
    if (!available_)
        return {NO_DISPLAY, {}};
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_fd_ < 0)
        return {NO_WAKE_CHANNEL, {}};
    auto ready = std::make_shared<std::promise<Start>>();
    std::future<Start> result = ready->get_future();
    thread_.reset(QThread::create([wake_fd = wake_fd_, on_press = std::move(on_press), ready] {
        watch(wake_fd, on_press, *ready);
    }));
    thread_->setObjectName(thread_name);
    thread_->start();
    // After a time-out the thread runs on and may still call on_press; its share of the promise
    // outlives this call, and the next stop ends it.
    if (result.wait_for(wait) != std::future_status::ready)
        return {TIMED_OUT, {}};
    const Start started = result.get();
    if (started.error != 0)
        stop();
    return started;
}

void X11PointerWatch::stop() {
    if (thread_) {
        // An event counter far from its limit takes the write.
        const quint64 one = 1;
        const ssize_t written = ::write(wake_fd_, &one, sizeof one);
        Q_UNUSED(written);
        // The thread polls the descriptor, so it is closed only after this wait.
        thread_->wait();
        thread_.reset();
    }
    if (wake_fd_ >= 0) {
        ::close(wake_fd_);
        wake_fd_ = -1;
    }
}

bool X11PointerWatch::is_running() const {
    return thread_ && thread_->isRunning();
}

}  // namespace quarlo
