#pragma once
// A trigram index of the history's texts and source applications, kept beside the word index.
// It narrows the substring test of a search to the rows that hold every three-character piece
// of the text, so a rare word no longer reads the whole history. The rows stored before the
// index existed are indexed in batches afterwards, newest first; until all are, the search
// reads the rows as it did without the index. Texts over 65 536 characters are left out and
// always read.

#include <QString>

#include <optional>

namespace quarlo {

class SqliteConnection;

/// Creates the index, its triggers and its progress row where they are missing. Rows already
/// stored wait for fill_substring_index_batch(); an empty history needs none.
void install_substring_index(SqliteConnection& c);

/// Indexes up to `rows` of the stored rows not yet indexed. False once none are left.
bool fill_substring_index_batch(SqliteConnection& c, int rows);

/// The SELECT of the ids of the rows whose texts are too long for the index (the 65 536 of its
/// view and triggers); their text is tested as it always was.
inline constexpr char UNINDEXED_ROW_IDS[] =
    "SELECT id FROM clipboard_items WHERE length(content_text) > 65536";

/// The MATCH expression of the index whose rows are a superset of those holding `text` (ASCII
/// letters in any case) in their text or source application; nullopt where reading the rows is
/// the answer: a text shorter than three characters, an index not filled yet or unreadable, or
/// no piece of the text rare enough that looking its rows up costs less than reading the rows
/// in order.
std::optional<QString> substring_candidates(SqliteConnection& c, const QString& text);

}  // namespace quarlo
