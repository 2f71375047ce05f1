/*
 * Settles the paths for one clean-up run. An explicit argument wins over the settings file, and
 * for the database a default inside the application folder comes last. The settings are read once,
 * after config_file has been made absolute.
 */
#include "core/uninstall/cleanup_paths.h"

#include "core/uninstall/cleanup_filesystem.h"
#include "core/uninstall/cleanup_settings.h"

namespace quarlo {

CleanupPaths discover_paths(const QString& app_dir, const QString& config_file,
                            const QString& db_path, const QString& backup_dir,
                            const QString& temp_dir, const QString& files_dir) {
    CleanupPaths paths;
    paths.app_dir = cleanup_fs::absolute(app_dir);
    paths.config_file = cleanup_fs::absolute(config_file);
    const SettingsFilePaths configured = read_settings_paths(paths.config_file);
    if (!db_path.isEmpty()) {
        paths.db_path = cleanup_fs::absolute(db_path);
    } else if (!configured.db_path.isEmpty()) {
        paths.db_path = cleanup_fs::absolute(configured.db_path);
        // Set only in this branch: a path given by the caller or built from app_dir leaves it
        // false, even when the settings name the same file.
        paths.db_path_from_settings = true;
    } else {
        paths.db_path = cleanup_fs::child(cleanup_fs::child(paths.app_dir, QStringLiteral("data")),
                                          QStringLiteral("data.db"));
    }
    const QString backups = !backup_dir.isEmpty() ? backup_dir : configured.backup_dir;
    if (!backups.isEmpty())
        paths.backup_dir = cleanup_fs::absolute(backups);
    // Guarded because absolute() would turn an empty text into the current folder, while empty
    // here means that there is none.
    if (!temp_dir.isEmpty())
        paths.temp_dir = cleanup_fs::absolute(temp_dir);
    if (!files_dir.isEmpty())
        paths.files_dir = cleanup_fs::absolute(files_dir);
    return paths;
}

}  // namespace quarlo
