#pragma once
// The word index takes a text over 65 536 characters after its row has been committed: a
// megabyte's words cost 20 ms, which the copy then waited for before the panel could show it.
// Such a row is found by its substrings meanwhile, as every long text is (substring_index.h).

#include <QString>

#include <optional>

namespace quarlo {

class SqliteConnection;

/// The length, in characters, above which a text waits for its words: the word index's
/// triggers and the substring index hold the same number.
inline constexpr qsizetype LONG_TEXT_CHARS = 65536;

/// Whether `text` may be over LONG_TEXT_CHARS: its UTF-16 units are never fewer than the
/// characters SQLite counts.
inline bool may_be_long_text(const std::optional<QString>& text) {
    return text && text->size() > LONG_TEXT_CHARS;
}

/// Adds to the word index the long texts stored without their words, and moves the history's
/// revision when there were any, so that searches read before are read again; how many.
qint64 index_long_text_words(SqliteConnection& c);

}  // namespace quarlo
