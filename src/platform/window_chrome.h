#pragma once
// Requests to the window system about how it treats one of our windows.

class QWindow;

namespace quarlo {

class WindowChrome {
public:
    virtual ~WindowChrome() = default;
    /// Asks the system to leave the window out of screenshots and screen recordings. False
    /// when it cannot: on X11 any client may read the screen.
    virtual bool exclude_from_capture(QWindow* window) = 0;
    /// Whether what a window leaves transparent shows the windows behind it. On X11 only a
    /// running compositing manager does so; without one those pixels are drawn black.
    virtual bool shows_translucency() = 0;
    /// Puts a shown window into the window manager's layer above ordinary windows, where the
    /// stay-on-top windows are, or takes it out again, without rebuilding it (changing the
    /// stay-on-top flag does). The window goes back to its own flags when next shown. False
    /// when the system has no such layer.
    virtual bool keep_above(QWindow* window, bool above) = 0;
};

/// The process-wide chrome of this platform. Interface thread only.
WindowChrome& window_chrome();

}  // namespace quarlo
