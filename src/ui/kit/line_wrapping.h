#pragma once
// Button texts, which Qt never wraps, broken into lines by hand.

#include <QFont>
#include <QString>

namespace quarlo {

/// `text` broken at word boundaries (inside a word only when one word is wider than `width`)
/// into at most `max_lines` lines joined by '\n', each at most `width` pixels wide in `font`;
/// only what the last line cannot hold is elided, at its end.
QString wrap_lines(const QString& text, const QFont& font, int width, int max_lines);

}  // namespace quarlo
