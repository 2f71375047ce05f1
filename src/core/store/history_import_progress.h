#pragma once
// What a history import has stored and skipped so far.

#include <QList>

namespace quarlo {

struct HistoryImportProgress {
    /// The rows stored, in record order; the cap may have removed some of them since.
    QList<qint64> stored_ids;
    int skipped = 0;
};

}  // namespace quarlo
