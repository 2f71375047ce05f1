#pragma once
// What advanced_search_items is asked for beside the query text. A filter given here wins
// over the query's own operator or keyword (pinned and favorites add to it).

#include <QList>
#include <QString>

#include <optional>

namespace quarlo {

struct SearchOptions {
    /// The last row of the previous page; the next page starts strictly after it.
    struct Cursor {
        /// Not used without pin_first.
        int is_pinned = 0;
        QString created_at;
        qint64 id = 0;
    };

    std::optional<QString> content_type;
    std::optional<QString> source_app;
    /// "today", "yesterday", "7d", "30d", "month"; empty or "all" leaves the query's.
    std::optional<QString> date_preset;
    bool pinned_only = false;
    bool favorites_only = false;
    /// At most this many rows (at least 1); nullopt: every match.
    std::optional<int> limit;
    std::optional<Cursor> cursor;
    /// Reads the order from its far end: the last rows, or with a cursor the rows just before
    /// it, nearest to that end first.
    bool backwards = false;
    bool pin_first = true;
    /// Rows carrying only `id`.
    bool ids_only = false;
    /// False: image rows come without their bytes, which can run to megabytes a row, and
    /// with their fingerprint (`record::BLOB_LENGTH` and the rest) in their place.
    bool image_bytes = true;
    /// At most this many characters of each row's text, with record::TEXT_CUT on a row whose
    /// text was cut: a text of megabytes would otherwise travel whole with every page.
    std::optional<int> text_limit;
    /// With text_limit: a cut text whose start does not hold this (in any case) is sliced from
    /// a little before its first match instead, with record::TEXT_FROM where the slice begins.
    QString text_around;
    /// Only rows carrying at least one of these tags; empty adds no condition.
    QList<qint64> any_tag_ids;
};

}  // namespace quarlo
