#pragma once
// File-selection snapshots: a ZIP archive of the copied files and folders, built in memory,
// with a JSON manifest of the selection's root names as its last entry. Capture stores it
// with the item so the files can be restored after the originals moved or were deleted.

#include "core/capture/file_snapshot_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace quarlo {

class ConfigManager;

inline constexpr char SNAPSHOT_MANIFEST[] = "__quarlo_clipboard_file_snapshot__.json";
/// Manifest name used by earlier versions; still read.
inline constexpr char LEGACY_SNAPSHOT_MANIFEST[] = "__brinwick_file_snapshot__.json";
inline constexpr qint64 MAX_EXTRACTED_SNAPSHOT_BYTES = 536870912;
inline constexpr qint64 MAX_SNAPSHOT_MANIFEST_BYTES = 1048576;
inline constexpr int MAX_SNAPSHOT_ENTRIES = 100000;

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

/// Bounds of one extraction; tests shrink them to reach the limits cheaply.
struct SnapshotExtractLimits {
    int max_entries = MAX_SNAPSHOT_ENTRIES;
    qint64 max_bytes = MAX_EXTRACTED_SNAPSHOT_BYTES;
};

/// Lines of `text` (split at any line break) without NULs, trimmed, empty ones dropped.
QStringList paths_from_text(const QString& text);
/// paths_from_text() when it is non-empty and every path exists; otherwise empty.
QStringList existing_paths_from_text(const QString& text);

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
