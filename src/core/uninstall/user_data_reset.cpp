/*
 * Deletes the reset targets group by group and carries on after a failure, folding every outcome
 * into one flag. The local helpers log and return false, while the shared cleanup functions throw
 * CleanupError, which is caught per folder so that one bad folder does not stop the rest. The
 * fresh settings file is written last, since the deletions before it could otherwise remove it
 * again.
 */
#include "core/uninstall/user_data_reset.h"

#include "core/uninstall/cleanup_error.h"
#include "core/uninstall/cleanup_filesystem.h"
#include "core/uninstall/temporary_cleanup.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcReset, "reset")

namespace quarlo {
namespace {

bool reset_delete_file(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links and is false for a link whose target is gone. Without the isSymLink()
    // test such a link would be left behind and reported as deleted.
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile file(path);
    if (file.remove())
        return true;
    qCWarning(lcReset, "Could not delete %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
    return false;
}

// Errors inside the folder are passed over; only a folder that is still there counts.
bool reset_delete_folder(const QString& path) {
    const QFileInfo info(path);
    // Only the link is removed; the folder it points to keeps its contents.
    if (info.isSymLink())
        return reset_delete_file(path);
    if (!info.exists())
        return true;
    QDir(path).removeRecursively();
    if (!QFileInfo::exists(path))
        return true;
    qCWarning(lcReset, "Could not delete %s: %s", qUtf8Printable(path), "the folder is not empty");
    return false;
}

bool write_fresh_config(const QString& path, const OrderedMap& values) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qCWarning(lcReset, "Could not write fresh config: %s", "cannot create its folder");
        return false;
    }
    // QSaveFile writes to a temporary file and commit() puts it in place, so a failed write leaves
    // no partial settings file under the real name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(json::dump(QVariant::fromValue(values), json::Layout::File)) < 0 || !file.commit()) {
        qCWarning(lcReset, "Could not write fresh config: %s", qUtf8Printable(file.errorString()));
        return false;
    }
    return true;
}

}  // namespace

bool reset_user_data(const UserDataResetTargets& targets, const OrderedMap& fresh_config) {
    bool ok = true;
    if (!targets.db_path.isEmpty()) {
        // The deletion stands to the left of && so that it runs even when ok is already false. The
        // other way round, the first failure would skip the remaining files.
        for (const char* suffix : {"", "-wal", "-shm"})
            ok = reset_delete_file(targets.db_path + QLatin1String(suffix)) && ok;
    }
    for (const QString& folder : {targets.data_dir, targets.log_dir}) {
        if (!folder.isEmpty())
            ok = reset_delete_folder(folder) && ok;
    }
    if (!targets.config_file.isEmpty())
        ok = reset_delete_file(targets.config_file) && ok;
    for (const QString& folder : targets.temporary_folders) {
        try {
            remove_program_temporaries(folder);
        } catch (const CleanupError& e) {
            qCWarning(lcReset, "Could not delete %s: %s", qUtf8Printable(folder), qUtf8Printable(e.message()));
            ok = false;
        }
    }
    for (const QString& folder : targets.prunable_folders) {
        try {
            cleanup_fs::prune_folder(folder);
        } catch (const CleanupError& e) {
            qCWarning(lcReset, "Could not delete %s: %s", qUtf8Printable(folder), qUtf8Printable(e.message()));
            ok = false;
        }
    }
    return write_fresh_config(targets.config_file, fresh_config) && ok;
}

}  // namespace quarlo
