#pragma once
// Per-user folder layout and the read-only resource folders.
// Paths are derived from the environment on every call, so a test that points APPDATA
// (or the XDG variables) at a temporary folder sees its own layout.

#include <QString>
#include <QStringList>

namespace quarlo::paths {

/// The roaming root: APPDATA when set and non-empty, else $XDG_DATA_HOME, else ~/.local/share.
QString roaming_root();
/// The per-user folder `name` inside the roaming root.
QString appdata_root(const QString& name);
/// appdata_root(name) + "config.json".
QString config_path(const QString& name);

QString app_dir();      ///< appdata_root(APP_NAME)
QString data_dir();     ///< app_dir() + "data"
QString log_dir();      ///< app_dir() + "logs"
QString config_file();  ///< app_dir() + "config.json"
QString log_file();     ///< log_dir() + "quarlo_clipboard.log"
QString default_db_path();  ///< data_dir() + "data.db"

/// Creates the per-user folders with their parents; throws FolderCreationError on failure,
/// also for a folder (or the folder a link there leads to) that another user owns.
void ensure_dirs();

/// The running executable, read without needing a Qt application object.
QString executable_path();
/// True when running as the installed program rather than from a development build tree.
bool is_frozen();
/// The source tree this build came from.
QString project_root();
/// The executable's folder when installed, else project_root().
QString install_root();
/// Where the installed program's read-only resources lie (<prefix>/share/quarlo-clipboard),
/// else install_root().
QString bundle_root();
QString resource_path(const QStringList& parts);

QString assets_dir();
QString locale_dir();
QString icon_window();
QString brand_dir();
QString brand_default_svg();
QString brand_dark_svg();
QString brand_white_svg();
QString brand_black_svg();

QString install_defaults_path();

}  // namespace quarlo::paths
