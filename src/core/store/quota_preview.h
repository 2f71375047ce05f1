#pragma once
// The history rows a storage quota would remove, oldest first, before the user agrees.

#include <QList>
#include <QtGlobal>

namespace quarlo {

struct QuotaPreview {
    QList<qint64> item_ids;
    qint64 count = 0;
    /// What removing them is expected to free.
    qint64 estimated_bytes = 0;
    /// How far the database is above the quota; 0 when it is not.
    qint64 excess_bytes = 0;
};

}  // namespace quarlo
