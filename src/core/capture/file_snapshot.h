#pragma once
// File-selection snapshots: a ZIP archive of the copied files and folders, built in memory,
// with a JSON manifest of the selection's root names as its last entry. Capture stores it
// with the item so the files can be restored after the originals moved or were deleted;
// file_snapshot_extract.h restores it.

#include "core/capture/file_snapshot_format.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace quarlo {

class ConfigManager;

struct PathMeasure {
    qint64 total = 0;
    qint64 entries = 0;  ///< files and folders counted, up to one past the bound
    bool fits = false;
};

struct FileSnapshot {
    QByteArray bytes;  ///< null unless captured
    qint64 total_size = 0;
    bool captured = false;
    bool cancelled = false;  ///< the cancel check ended it
};

/// Asked at every file, folder and chunk while a snapshot is measured and built; true ends it.
using SnapshotCancel = std::function<bool()>;

/// Snapshot limit in bytes for a `file_snapshot_limit_mb` value; 0 means snapshots are off.
qint64 snapshot_limit_from_setting(const QVariant& megabytes);
qint64 configured_snapshot_limit(const ConfigManager& store);

/// Total size of the selection, stopping as soon as it passes `limit`, meets a link, or holds
/// more files and folders than an archive of `max_entries` entries (the manifest included)
/// can take: a snapshot that extraction would refuse is never built.
PathMeasure measure_paths(const QStringList& paths, qint64 limit,
                          int max_entries = MAX_SNAPSHOT_ENTRIES);
/// Never throws: every refusal gives captured == false, with the measured size when known.
/// Root names stay as the files are named; only a name Linux cannot store ("", ".", "..")
/// becomes "selection-<position>", and a name met again gets " (2)", " (3)"... Each file
/// keeps its permissions and its modification time to 100 ns.
FileSnapshot create_file_snapshot(const QStringList& paths, qint64 limit,
                                  int max_entries = MAX_SNAPSHOT_ENTRIES,
                                  const SnapshotCancel& cancelled = {});

}  // namespace quarlo
