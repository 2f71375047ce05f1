#pragma once
// The text of a chip that shows a user's name: a button reads a single ampersand as a
// mnemonic, so it is doubled and the name reads as typed.

#include <QString>

namespace quarlo {

inline QString chip_button_text(const QString& text) {
    QString escaped = text;
    return escaped.replace(u'&', QStringLiteral("&&"));
}

}  // namespace quarlo
