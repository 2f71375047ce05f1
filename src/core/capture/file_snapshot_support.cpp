/*
 * Checks and joins '/'-separated paths as plain text; only resolved_path() asks the file system,
 * so is_inside() needs both its paths resolved already.
 */
#include "core/capture/file_snapshot_support.h"

#include "core/capture/file_snapshot_error.h"

#include <QFileInfo>

namespace quarlo::snapshot_support {

bool is_inside(const QString& resolved, const QString& root, bool allow_root) {
    if (resolved == root)
        return allow_root;
    // The closing slash keeps siblings out: for root "/a/b" the prefix is "/a/b/", which "/a/bc/x"
    // does not start with, while root "/" is used as it is.
    const QString prefix =
        root.endsWith(QLatin1Char('/')) ? root : QString(root + QLatin1Char('/'));
    return resolved.startsWith(prefix);
}

QString join_path(const QString& dir, const QString& name) {
    return dir.endsWith(QLatin1Char('/')) ? QString(dir + name)
                                          : QString(dir + QLatin1Char('/') + name);
}

// Qt hands back a looping link's own path as if it were resolved; a real result exists.
QString resolved_path(const QString& path) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty() || !QFileInfo::exists(resolved) || QFileInfo(resolved).isSymbolicLink())
        return {};
    return resolved;
}

[[noreturn]] void throw_snapshot_error(const QString& message) {
    throw FileSnapshotError(message.toStdString());
}

}  // namespace quarlo::snapshot_support
