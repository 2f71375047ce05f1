// The Linux backend's process-wide services.

#include "platform/app_paths.h"
#include "platform/autostart.h"
#include "platform/clipboard_access.h"
#include "platform/desktop_opener.h"
#include "platform/process_launcher.h"
#include "platform/session_events.h"
#include "platform/x11/dbus_session_events.h"
#include "platform/x11/desktop_autostart.h"
#include "platform/x11/desktop_services_opener.h"
#include "platform/x11/detached_process_launcher.h"
#include "platform/x11/system_clipboard.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_selection_reader.h"
#include "platform/x11/xdg_app_paths.h"

namespace quarlo {

// Built on the first call and shared by later ones. The caller gets a reference and must not
// delete it.
AppPaths& app_paths() {
    static XdgAppPaths instance;
    return instance;
}

DesktopOpener& system_desktop_opener() {
    static DesktopServicesOpener instance;
    return instance;
}

ProcessLauncher& process_launcher() {
    static DetachedProcessLauncher instance;
    return instance;
}

// Unlike the shared services above, each call makes a new object owned by the caller. Its
// directory comes from app_paths(), which this call may be the first to construct.
std::unique_ptr<Autostart> create_autostart() {
    return std::make_unique<DesktopAutostart>(app_paths().autostart_dir());
}

// Without an X11 display the clipboard gets a null reader: it still serves content this program
// wrote, but a read of another program's content comes back empty.
std::unique_ptr<ClipboardAccess> create_clipboard_access() {
    std::unique_ptr<X11SelectionReader> foreign;
    if (x11_display_available())
        foreign = std::make_unique<X11SelectionReader>();
    return std::make_unique<SystemClipboard>(std::move(foreign));
}

std::unique_ptr<SessionEvents> create_session_events() {
    return std::make_unique<DBusSessionEvents>();
}

}  // namespace quarlo
