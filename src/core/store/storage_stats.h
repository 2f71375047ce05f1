#pragma once
// Where the bytes of the store go, for the settings window's storage page. All in bytes.

#include <QtGlobal>

namespace quarlo {

struct StorageStats {
    /// The database file with its "-wal" and "-shm" files (a missing one counts 0).
    qint64 database_bytes = 0;
    /// size_bytes over every history row.
    qint64 payload_bytes = 0;
    qint64 image_bytes = 0;
    /// Stored archive bytes of file rows that keep a snapshot.
    qint64 file_snapshot_bytes = 0;
    /// size_bytes over text and link rows.
    qint64 text_bytes = 0;
    /// Stored bytes over every row that holds bytes.
    qint64 blob_bytes = 0;
    /// Free pages plus the "-wal" file: what a compaction could give back.
    qint64 reclaimable_estimate_bytes = 0;
};

}  // namespace quarlo
