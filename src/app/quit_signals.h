#pragma once
// SIGTERM and SIGINT end the program as the tray's Exit does. Before the event loop runs
// (start-up waits for the tray, a dialog may be up), a signal only leaves a flag, which
// start-up looks at.

class QApplication;

namespace quarlo {

/// Installs the handlers; the event loop, once it runs, ends on a signal.
void route_quit_signals(QApplication& app);
/// Whether SIGTERM or SIGINT arrived. Never returns to false.
bool quit_requested();
/// Ends the event loop directly: quit() would first ask every window to close, and the
/// panel refuses (closing only hides it), which would cancel the quit.
void end_event_loop();
/// Whether the program is on its way out: end_event_loop ran or a quit signal came. Every
/// event loop, a dialog's too, ends before shutdown begins.
bool quitting();

}  // namespace quarlo
