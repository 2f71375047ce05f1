#include "platform/x11/x11_error_handler.h"

#include <QLoggingCategory>

#include <mutex>

#include <X11/Xlib.h>

Q_LOGGING_CATEGORY(lcX11Errors, "platform.x11")

namespace quarlo {
namespace {

int log_error(Display*, XErrorEvent* error) {
    qCDebug(lcX11Errors, "X error %d (request %d.%d) on resource 0x%lx",
            int(error->error_code), int(error->request_code), int(error->minor_code),
            error->resourceid);
    return 0;
}

}  // namespace

void install_x11_error_handler() {
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(log_error); });
}

}  // namespace quarlo
