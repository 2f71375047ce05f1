/*
 * Passes the relaunch command to the given launcher and turns a false result into an exception
 * naming the program.
 */
#include "platform/process_launcher.h"

#include "utils/runtime.h"

#include <stdexcept>

namespace quarlo {

void launch_windowed(ProcessLauncher& launcher, const std::optional<QStringList>& arguments) {
    const QStringList command = relaunch_command(arguments);
    if (!launcher.start_detached(command))
        throw std::runtime_error("cannot start " + command.value(0).toStdString());
}

}  // namespace quarlo
