#pragma once
// What get_favorites is asked for beside the category and the sort.

#include <QString>

#include <optional>

namespace quarlo {

struct FavoriteFilter {
    /// At most max(1, limit) rows after skipping max(0, offset); nullopt: every row, no skip.
    std::optional<int> limit;
    int offset = 0;
    /// Matched folded, as a literal substring; blank matches everything.
    QString query;
    std::optional<qint64> tag_id;
    /// At most this many characters of each text, as SearchOptions::text_limit cuts them,
    /// sliced around the first match of `text_around` where their start lacks it.
    std::optional<int> text_limit;
    QString text_around;
};

}  // namespace quarlo
