// The Linux backend's process-wide services.

#include "platform/app_paths.h"
#include "platform/process_launcher.h"
#include "platform/x11/detached_process_launcher.h"
#include "platform/x11/xdg_app_paths.h"

namespace quarlo {

AppPaths& app_paths() {
    static XdgAppPaths instance;
    return instance;
}

ProcessLauncher& process_launcher() {
    static DetachedProcessLauncher instance;
    return instance;
}

}  // namespace quarlo
