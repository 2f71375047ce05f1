#pragma once
// Recognises text that carries HTML or RTF markup and turns it into plain text, for the
// "copy as plain text" actions.

#include <QString>

namespace quarlo {

/// True for RTF (a leading "{\rtf"), a known HTML tag anywhere, or an opening tag with a later
/// closing tag of the same name.
bool is_rich_text(const QString& text);
/// The plain text of `text`: RTF control words and HTML tags removed, character references
/// decoded, blank lines and blanks squeezed.
QString strip_formatting(const QString& text);

}  // namespace quarlo
