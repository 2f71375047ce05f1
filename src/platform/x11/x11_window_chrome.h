#pragma once

#include "platform/window_chrome.h"

namespace quarlo {

/// X11 has no notion of a window hidden from capture.
class X11WindowChrome : public WindowChrome {
public:
    bool exclude_from_capture(QWindow* window) override;
    /// True off a real display, where nothing is drawn on a screen.
    bool shows_translucency() override;
    /// The EWMH state request "_NET_WM_STATE_ABOVE" to the window manager.
    bool keep_above(QWindow* window, bool above) override;
};

}  // namespace quarlo
