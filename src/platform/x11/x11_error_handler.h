#pragma once

typedef struct _XDisplay Display;

namespace quarlo {

/// Makes protocol errors on our Xlib connections non-fatal: Xlib's default handler ends the
/// process, and a window that closes between two requests is ordinary on a desktop. The
/// failing call reports the error through its own result.
void install_x11_error_handler();

/// Opens an Xlib connection of our own (null when none can be made) whose loss ends only the
/// calls on it. Xlib's default ends the process from whichever thread notices that the X
/// server went, while Qt's own exit for the same loss may be under way on the interface
/// thread; a loop on such a connection sees the hang-up of its socket and ends.
Display* open_private_display();

/// The same, for a loop told of selection changes: null too when the display has no XFIXES,
/// whose first event number it sets.
Display* open_private_fixes_display(int& fixes_event_base);

}  // namespace quarlo
