#pragma once
// A cheap fingerprint of the history for callers without the revision counter: it moves
// with additions, deletions, pin changes and edits.

#include <QString>
#include <QtGlobal>

namespace quarlo {

struct ChangeHash {
    /// 0 on an empty history.
    qint64 max_id = 0;
    qint64 row_count = 0;
    qint64 pinned_count = 0;
    /// The latest updated_at, else the latest created_at, else empty text.
    QString latest_change;

    friend bool operator==(const ChangeHash&, const ChangeHash&) = default;
};

}  // namespace quarlo
