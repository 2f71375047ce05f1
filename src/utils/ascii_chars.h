#pragma once
// Character classes of plain ASCII, where Unicode-aware QChar tests would accept too much.

#include <QByteArray>
#include <QChar>

#include <optional>

namespace quarlo {

inline bool is_ascii_digit(QChar c) {
    return c >= u'0' && c <= u'9';
}

inline bool is_ascii_letter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

inline bool is_ascii_alnum(QChar c) {
    return is_ascii_digit(c) || is_ascii_letter(c);
}

/// The value of a hexadecimal digit (either letter case), or -1 for any other character.
inline int hex_digit_value(QChar c) {
    if (is_ascii_digit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

/// The number written by `bytes` when they are one or more ASCII digits and nothing else, and
/// it fits in 64 bits; nullopt otherwise (a sign, a blank or any other byte included).
inline std::optional<qint64> ascii_decimal(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    for (const char c : bytes) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = bytes.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

}  // namespace quarlo
