#pragma once
// Bringing a window to the user: shown, raised and activated through the window manager
// (_NET_ACTIVE_WINDOW); stay on top is the window manager's "above" state, which the
// window's flag asks for.

class QWidget;

namespace quarlo {

/// Restores `window` if minimised, shows, raises and activates it, now and once more after
/// `again_ms` for a window manager that handed the focus back to the window it came from; a
/// window closed in between stays closed.
void focus_window_twice(QWidget* window, int again_ms);

}  // namespace quarlo
