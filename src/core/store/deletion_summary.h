#pragma once
// What a deletion of history rows affected, so callers can decide on compaction.

#include <QList>
#include <QtGlobal>

namespace quarlo {

struct DeletionSummary {
    /// Rows affected.
    qint64 count = 0;
    /// Ids of the rows affected.
    QList<qint64> item_ids;
    /// Total length of the content blobs removed.
    qint64 blob_bytes = 0;

    explicit operator bool() const { return count > 0; }
};

}  // namespace quarlo
