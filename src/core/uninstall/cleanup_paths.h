#pragma once

#include <QString>

namespace quarlo {

/// The places one uninstall clean-up run works on, all absolute.
struct CleanupPaths {
    QString app_dir;
    QString config_file;
    QString db_path;
    /// The settings file named `db_path`: such a file is removed only when it is recognised as
    /// this program's database.
    bool db_path_from_settings = false;
    /// Empty when no backup folder is known.
    QString backup_dir;
    /// The per-user temporary folder that holds the program's temporary files; empty when
    /// there is none.
    QString temp_dir;
    /// The per-user disk-backed folder of restored file snapshots; empty when there is none.
    QString files_dir;
};

/// Fills in what was not given from the settings file (read directly, without install
/// defaults): `db_path`, else the file's `db_path`, else "data/data.db" in the application
/// folder; `backup_dir`, else the file's `backup_dir`, else none. Empty texts count as not
/// given.
CleanupPaths discover_paths(const QString& app_dir, const QString& config_file,
                            const QString& db_path, const QString& backup_dir,
                            const QString& temp_dir, const QString& files_dir = {});

}  // namespace quarlo
