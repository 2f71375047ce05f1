#pragma once
// Whether a freshly captured history row belongs to what the history list shows, decided
// without asking the store: the search text (search syntax) with the type chip and the date
// preset of the search bar, combined as the store's search combines them.

#include "core/store/record_keys.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quarlo {

/// True or false when the row can be judged here; nullopt when the search needs favorites or
/// tags (its favorites keyword or a "tag:" term), which only the store knows. `type_filter`
/// is a chip key ("all", "text", "link", "image", "filepath", "pinned"), `date_filter` a
/// preset ("all", "today", "yesterday", "7d", "30d", "month"); date ranges are read around
/// `now`. Texts are compared with full case folding.
std::optional<bool> matches_local_history_filter(const Record& row, const QString& query,
                                                 const QString& type_filter,
                                                 const QString& date_filter,
                                                 const QDateTime& now);

/// The plain test behind the fallback of a failed search: the trimmed query, ignoring case,
/// inside the row's content text or source application (every row for an empty query); a
/// row that holds only a slice of its text is kept.
bool matches_history_substring(const Record& row, const QString& query);

}  // namespace quarlo
