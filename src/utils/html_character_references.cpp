#include "utils/html_character_references.h"

#include "utils/ascii_chars.h"
#include "utils/html_named_references.h"
#include "utils/windows_1252.h"

#include <QByteArray>

namespace quarlo {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;
constexpr char32_t TOO_LARGE = 0x110000;

int digit_value(QChar c, int base) {
    int value = -1;
    if (c >= u'0' && c <= u'9')
        value = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f')
        value = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        value = c.unicode() - u'A' + 10;
    return value < base ? value : -1;
}

// What a numeric reference gives, the HTML5 way: nothing is dropped, impossible values and
// NUL become U+FFFD and the C1 range is read as Windows-1252.
char32_t numeric_reference_char(char32_t value) {
    if (value == 0 || value >= TOO_LARGE || (value >= 0xD800 && value <= 0xDFFF))
        return REPLACEMENT;
    if (value >= 0x80 && value <= 0x9F) {
        if (const std::optional<char16_t> c = windows_1252_char(static_cast<unsigned char>(value)))
            return *c;
    }
    return value;
}

// A numeric reference at `at` ("&#..."): appends its character and returns the index after it,
// or -1 when no digits follow.
qsizetype decode_numeric(const QString& text, qsizetype at, QString& out) {
    qsizetype i = at + 2;
    int base = 10;
    if (i < text.size() && (text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    }
    const qsizetype digits = i;
    char32_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = digit_value(text[i], base);
        if (digit < 0)
            break;
        // Saturate: any value past the code space reads the same.
        value = std::min<char32_t>(value * base + digit, TOO_LARGE);
    }
    if (i == digits)
        return -1;
    if (i < text.size() && text[i] == u';')
        ++i;
    const char32_t c = numeric_reference_char(value);
    out += QStringView(QChar::fromUcs4(c));
    return i;
}

// A named reference at `at`: the longest table name that the text continues with.
qsizetype decode_named(const QString& text, qsizetype at, QString& out) {
    QByteArray name;
    qsizetype i = at + 1;
    while (i < text.size() && name.size() < HTML_REFERENCE_NAME_MAX && is_ascii_alnum(text[i]))
        name += char(text[i++].unicode());
    if (i < text.size() && text[i] == u';' && name.size() < HTML_REFERENCE_NAME_MAX)
        name += ';';
    for (qsizetype length = name.size(); length >= 2; --length) {
        const QStringView replacement = html_named_reference(QLatin1StringView(name.left(length)));
        if (!replacement.isNull()) {
            out += replacement;
            return at + 1 + length;
        }
    }
    return -1;
}

}  // namespace

QString decode_html_character_references(const QString& text) {
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    while (amp >= 0) {
        out += QStringView(text).mid(copied, amp - copied);
        const bool numeric = amp + 1 < text.size() && text[amp + 1] == u'#';
        const qsizetype end =
            numeric ? decode_numeric(text, amp, out) : decode_named(text, amp, out);
        if (end < 0) {
            out += u'&';
            copied = amp + 1;
        } else {
            copied = end;
        }
        amp = text.indexOf(u'&', copied);
    }
    out += QStringView(text).mid(copied);
    return out;
}

}  // namespace quarlo
