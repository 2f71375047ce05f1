/*
 * Reduces a text to a canonical form in steps whose order matters: line endings, outer blanks,
 * then by option compatibility characters, links and inner whitespace. The link step finds each
 * http or https link, splits it, decodes its query into pairs, drops tracking pairs when asked,
 * encodes the rest afresh and puts the link back; a link that fails on the way keeps its
 * characters. The hash functions run the same steps and digest the UTF-8 of the result. No state
 * is kept between calls.
 */
#include "utils/duplicate_normalizer.h"

#include "utils/ascii_chars.h"
#include "utils/sha256.h"
#include "utils/url_parts.h"

#include <QList>
#include <QStringList>

#include <array>
#include <optional>

namespace quarlo {

namespace {

// Entries must be lower case, since names are lowered before the comparison. An array size above
// the number of entries would leave an empty prefix, which every name starts with.
constexpr std::array<QStringView, 1> TRACKING_PREFIXES = {u"utm_"};
constexpr std::array<QStringView, 5> TRACKING_NAMES = {u"gclid", u"fbclid", u"mc_cid", u"mc_eid",
                                                       u"msclkid"};

struct QueryPair {
    QString name;
    QString value;
};

// "+" is a space; runs of ASCII and percent escapes are read as UTF-8 (bad bytes become
// U+FFFD), other characters are kept as they are.
QString form_decode(QStringView text) {
    QString out;
    // Bytes wait here so that a character spread over several escapes is decoded whole: "%C3%A9"
    // gives one "é".
    QByteArray bytes;
    const auto flush = [&] {
        out += QString::fromUtf8(bytes);
        bytes.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() >= 0x80) {
            flush();
            out += c;
        } else if (c == u'+') {
            bytes += ' ';
        } else if (c == u'%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
                   hex_digit_value(text[i + 2]) >= 0) {
            bytes += char(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
            i += 2;
        } else {
            // A "%" without two hex digits after it also lands here, so "50%" stays "50%".
            bytes += char(c.unicode());
        }
    }
    flush();
    return out;
}

bool is_unreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Form encoding; nullopt for text that has no UTF-8 form (a lone surrogate).
std::optional<QString> form_encode(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return std::nullopt;
    }
    static constexpr char HEX[] = "0123456789ABCDEF";
    QString out;
    for (const char byte : text.toUtf8()) {
        if (is_unreserved(byte)) {
            out += QLatin1Char(byte);
        } else if (byte == ' ') {
            out += u'+';
        } else {
            // Where char is signed, bytes from 0x80 up are negative and would index before HEX; as
            // unsigned, 0xC3 gives "C3".
            const auto b = static_cast<unsigned char>(byte);
            out += u'%';
            out += QLatin1Char(HEX[b >> 4]);
            out += QLatin1Char(HEX[b & 0xF]);
        }
    }
    return out;
}

// Splits each field at its first "=", so "a=b=c" has the value "b=c". Empty fields vanish, and "a"
// and "a=" become the same pair. Order and repeated names are kept.
QList<QueryPair> parse_query(QStringView query) {
    QList<QueryPair> pairs;
    for (const QStringView field : query.split(u'&')) {
        if (field.isEmpty())
            continue;
        const qsizetype eq = field.indexOf(u'=');
        if (eq < 0)
            pairs.append({form_decode(field), QString()});
        else
            pairs.append({form_decode(field.left(eq)), form_decode(field.mid(eq + 1))});
    }
    return pairs;
}

// Expects the decoded name, so "utm%5Fsource" and "UTM_Source" both match. The names in
// TRACKING_NAMES must match whole.
bool is_tracking_parameter(const QString& name) {
    const QString lower = name.toLower();
    return std::any_of(TRACKING_PREFIXES.begin(), TRACKING_PREFIXES.end(),
                       [&](QStringView prefix) { return lower.startsWith(prefix); }) ||
           std::find(TRACKING_NAMES.begin(), TRACKING_NAMES.end(), lower) != TRACKING_NAMES.end();
}

// Even a link with nothing to drop is respelled: the query "q=%7ea&&b" becomes "q=~a&b=".
std::optional<QString> rewrite_link(QStringView link, bool strip_tracking,
                                    bool ignore_trailing_slash) {
    std::optional<UrlParts> parts = split_url(link);
    if (!parts)
        return std::nullopt;
    QStringList fields;
    for (const QueryPair& pair : parse_query(parts->query)) {
        if (strip_tracking && is_tracking_parameter(pair.name))
            continue;
        const std::optional<QString> name = form_encode(pair.name);
        const std::optional<QString> value = form_encode(pair.value);
        if (!name || !value)
            return std::nullopt;
        fields.append(*name + u'=' + *value);
    }
    parts->query = fields.join(u'&');
    if (ignore_trailing_slash) {
        // The whole run of slashes goes: "/a//" becomes "/a", and a bare "/" becomes empty.
        qsizetype end = parts->path.size();
        while (end > 0 && parts->path[end - 1] == u'/')
            --end;
        parts->path.truncate(end);
    }
    return join_url(*parts);
}

// Where the link starting at `at` ends, or -1 when no link starts there.
qsizetype link_end(const QString& text, qsizetype at) {
    qsizetype i = at + 4;
    if (i < text.size() && text[i] == u's')
        ++i;
    if (QStringView(text).mid(i, 3) != u"://")
        return -1;
    i += 3;
    // Only whitespace ends a link, so a bracket or full stop directly after it counts as part of
    // it.
    while (i < text.size() && !text[i].isSpace())
        ++i;
    return i;
}

QString collapse_whitespace(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool in_run = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!in_run)
                out += u' ';
            in_run = true;
        } else {
            out += c;
            in_run = false;
        }
    }
    return out;
}

}  // namespace

QString normalize_urls(const QString& text, bool strip_tracking, bool ignore_trailing_slash) {
    QString out;
    // Everything before this index is already dealt with in `out`. A link left alone does not move
    // it, so its characters go out with the next copied stretch.
    qsizetype copied = 0;
    qsizetype at = text.indexOf(u"http");
    while (at >= 0) {
        const qsizetype end = link_end(text, at);
        if (end < 0) {
            at = text.indexOf(u"http", at + 1);
            continue;
        }
        const QStringView link = QStringView(text).mid(at, end - at);
        if (const std::optional<QString> rewritten =
                rewrite_link(link, strip_tracking, ignore_trailing_slash)) {
            out += QStringView(text).mid(copied, at - copied);
            out += *rewritten;
            copied = end;
        }
        at = text.indexOf(u"http", end);
    }
    // A rewritten link ends past index 0, so zero means none was rewritten. Returning the text
    // itself keeps its shared buffer, which the three-argument normalized_hash compares.
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

// CRLF is replaced before the lone carriage return, or one line break would become two. With the
// default options " a\r\n\r\n b " ends as "a b".
QString normalize_text_for_duplicate(const QString& text, const NormalizeOptions& options) {
    if (text.isEmpty())
        return QStringLiteral("");
    QString out = text;
    // Searching a long text costs more than seeing that it holds no carriage return.
    if (out.contains(u'\r'))
        out.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    out = out.trimmed();
    // Done before the link step, so that full-width letters spelling "http" are folded to ASCII
    // and found by its search.
    if (options.normalize_unicode)
        out = out.normalized(QString::NormalizationForm_KC);
    if (options.strip_url_tracking || options.ignore_url_trailing_slash)
        out = normalize_urls(out, options.strip_url_tracking, options.ignore_url_trailing_slash);
    if (options.collapse_whitespace)
        out = collapse_whitespace(out);
    // Callers store the text; never hand them a null string.
    return out.isNull() ? QStringLiteral("") : out;
}

QString normalized_hash(const QString& text, const NormalizeOptions& options) {
    // toUtf8 writes "?" for a lone surrogate.
    const QByteArray bytes = normalize_text_for_duplicate(text, options).toUtf8();
    return sha256_hex(bytes);
}

// `text_hash` is returned unchecked, so it must be the hash of this very text. Sameness is judged
// by buffer address and length, not by characters: an equal text in a new buffer just costs
// another hash.
QString normalized_hash(const QString& text, const NormalizeOptions& options,
                        const QString& text_hash) {
    const QString canonical = normalize_text_for_duplicate(text, options);
    // The very characters of the text: its hash is the canonical text's.
    if (!canonical.isEmpty() && canonical.constData() == text.constData() &&
        canonical.size() == text.size())
        return text_hash;
    return sha256_hex(canonical.toUtf8());
}

}  // namespace quarlo
