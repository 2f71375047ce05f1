#pragma once
// A 64-bit summary of the characters a history row holds in its text and source application,
// kept in the two list-order indexes. A substring of one or two characters has no piece for
// the trigram index; a rare one made the search read every row. With the signature in the
// index, a row whose text lacks one of the term's characters is passed over without reading
// its text. The bits only ever over-state: a row with a bit set may still not hold the term.

#include <QString>
#include <optional>

namespace quarlo {

class SqliteConnection;

/// Every character's bit: ASCII letters folded to one case (as LIKE folds them), ASCII letters
/// and digits a bit each, every other character one of the remaining bits. A text holding a
/// NUL sets them all.
qint64 char_signature(const QString& text);

/// The signature of a row: of its text and its source application together; null parts add
/// nothing.
qint64 row_char_signature(const std::optional<QString>& text,
                          const std::optional<QString>& source_app);

/// The bits every row holding `term` as a substring has; nullopt when the bits may not say so
/// (a term with a NUL, which SQLite's LIKE stops at).
std::optional<qint64> term_char_signature(const QString& term);

/// Adds the column, the two list-order indexes that carry it and the index of the rows still
/// waiting for theirs, where missing; rows changed by another program lose their signature.
void install_char_signatures(SqliteConnection& c);

/// Signs row `id` again when a change of its text or source took its signature away. Every
/// update of either calls it.
void sign_pending_row(SqliteConnection& c, qint64 id);

/// Computes the signatures of up to `rows` rows still without one. False once none are left.
bool fill_char_signatures_batch(SqliteConnection& c, int rows);

}  // namespace quarlo
