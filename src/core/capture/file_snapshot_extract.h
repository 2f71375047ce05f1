#pragma once
// Reading and restoring file snapshots. The archive is not trusted: every entry is checked
// before anything is written, and nothing is written outside the target.

#include "core/capture/file_snapshot_error.h"
#include "core/capture/file_snapshot_format.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quarlo {

/// Bounds of one extraction; tests shrink them to reach the limits cheaply.
struct SnapshotExtractLimits {
    int max_entries = MAX_SNAPSHOT_ENTRIES;
    qint64 max_bytes = MAX_EXTRACTED_SNAPSHOT_BYTES;
};

/// True when the manifest lists exactly one root and the archive holds it as a file.
bool snapshot_has_single_file_root(const QByteArray& blob);
/// The names of the archive's entries in their order, manifests included; throws
/// FileSnapshotError when the archive cannot be read.
QStringList snapshot_entry_names(const QByteArray& blob);
/// Restores the snapshot into `target_dir` (created when missing) and returns the restored
/// root paths. Every entry is checked before anything is written; throws FileSnapshotError.
/// Files come back with their own modification time; files and folders with their own read,
/// write and execute bits under the umask, while `target_dir` itself stays private to the user.
QStringList extract_file_snapshot(const QByteArray& blob, const QString& target_dir,
                                  const SnapshotExtractLimits& limits = {});

}  // namespace quarlo
