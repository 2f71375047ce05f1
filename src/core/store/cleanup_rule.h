#pragma once
// The conditions of a clean-up by rule. Every member is optional so that "not given" differs
// from "given": a rule that gives nothing, or gives only keep flags set to false, removes
// nothing, while a rule that gives only true keep flags removes every unprotected row.

#include <QString>

#include <optional>

namespace quarlo {

struct CleanupRule {
    std::optional<QString> content_type;
    /// Created more than this many days ago (UTC); negative counts as 0.
    std::optional<int> older_than_days;
    /// size_bytes at least this; negative counts as 0.
    std::optional<qint64> min_size_bytes;
    /// Spare pinned rows; true when not given.
    std::optional<bool> keep_pinned;
    /// Spare rows a favorite came from; true when not given.
    std::optional<bool> keep_favorites;
};

}  // namespace quarlo
