#pragma once
// Decoding of HTML5 character references as text content reads them.

#include <QString>

namespace quarlo {

/// `text` with every named ("&amp;", also the legacy forms without ";") and numeric
/// ("&#38;", "&#x26;") character reference replaced; anything else stays as written.
QString decode_html_character_references(const QString& text);

}  // namespace quarlo
