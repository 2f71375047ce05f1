#pragma once

#include <QChar>

namespace quarlo {

/// The value of a hexadecimal digit (either letter case), or -1 for any other character.
inline int hex_digit_value(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

}  // namespace quarlo
