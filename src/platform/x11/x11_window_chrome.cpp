#include "platform/x11/x11_window_chrome.h"

namespace quarlo {

bool X11WindowChrome::exclude_from_capture(QWindow*) {
    return false;
}

WindowChrome& window_chrome() {
    static X11WindowChrome instance;
    return instance;
}

}  // namespace quarlo
