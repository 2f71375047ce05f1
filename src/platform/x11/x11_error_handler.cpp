#include "platform/x11/x11_error_handler.h"

#include <QLoggingCategory>

#include <mutex>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

Q_LOGGING_CATEGORY(lcX11Errors, "platform.x11")

namespace quarlo {
namespace {

int log_error(Display*, XErrorEvent* error) {
    qCDebug(lcX11Errors, "X error %d (request %d.%d) on resource 0x%lx",
            int(error->error_code), int(error->request_code), int(error->minor_code),
            error->resourceid);
    return 0;
}

// Says nothing: it runs on whichever thread notices the loss, possibly while the process is
// already ending, and the interface thread reports the loss itself.
int quiet_io_error(Display*) {
    return 0;
}

// Keeps the process: only the calls on the lost connection fail from now on.
void keep_process_on_io_error(Display*, void*) {}

}  // namespace

void install_x11_error_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        XSetErrorHandler(log_error);
        XSetIOErrorHandler(quiet_io_error);
    });
}

Display* open_private_display() {
    install_x11_error_handler();
    Display* display = XOpenDisplay(nullptr);
    if (display)
        XSetIOErrorExitHandler(display, keep_process_on_io_error, nullptr);
    return display;
}

Display* open_private_fixes_display(int& fixes_event_base) {
    Display* display = open_private_display();
    int error_base = 0;
    if (!display || !XFixesQueryExtension(display, &fixes_event_base, &error_base)) {
        if (display)
            XCloseDisplay(display);
        return nullptr;
    }
    int major = 0;
    int minor = 0;
    XFixesQueryVersion(display, &major, &minor);
    return display;
}

}  // namespace quarlo
