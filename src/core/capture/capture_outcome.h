#pragma once
// What capture made of one change of the clipboard.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace quarlo {

struct CaptureOutcome {
    /// The clipboard's counter for the content that was read.
    quint64 sequence = 0;
    /// The row the copy was stored as (a duplicate's row included); none when it was not
    /// stored: refused, paused, a secret, too large, unreadable or a failure.
    std::optional<qint64> item_id;
    QString content_type;
    /// SHA-256 hex of the content as it was to be stored.
    QString identity_hash;
};

}  // namespace quarlo
