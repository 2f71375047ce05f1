#pragma once
// How the program starts itself again and what starts it at login.

#include "utils/startup_shortcut.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quarlo {

/// The command that starts the program again with `arguments`, or with the arguments this
/// process was started with (program path excluded) when none are given.
QStringList relaunch_command(const std::optional<QStringList>& arguments = std::nullopt);

/// The start-with-login entry: this executable with "--startup", run in install_root().
StartupShortcut startup_shortcut_details();

/// Gives the process its desktop identity (on Windows the taskbar id; here the desktop file
/// name that window managers and the tray use to group our windows). Call before the
/// application object exists.
bool set_windows_app_user_model_id(const QString& id);

}  // namespace quarlo
