/*
 * Recognises RTF and HTML-like markup in a text and turns it into plain text. strip_formatting is
 * a chain of passes, each reading the previous one's result: RTF codes, character references,
 * dashes, line-break tags, block tags, the remaining tags, then blanks and empty lines. The order
 * matters, since tags that stand for a line break must become one before the general removal
 * deletes them. The passes are hand-written scans that share no state, and text they do not
 * recognise as markup is kept.
 */
#include "utils/rich_text.h"

#include "utils/ascii_chars.h"
#include "utils/html_character_references.h"
#include "utils/windows_1252.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>

namespace quarlo {

namespace {

// Compared with case-folded names, so entries must be lower case. A name not listed here, such as
// "section", counts as a tag only when paired_tag_names finds it opened and closed.
constexpr std::array<QStringView, 35> TAG_NAMES = {
    u"a",    u"b",     u"i",     u"p",     u"s",     u"u",      u"br",     u"em",         u"h1",
    u"h2",   u"h3",    u"h4",    u"h5",    u"h6",    u"li",     u"ol",     u"td",         u"th",
    u"tr",   u"ul",    u"div",   u"pre",   u"body",  u"code",   u"font",   u"head",       u"html",
    u"span", u"style", u"table", u"tbody", u"thead", u"script", u"strong", u"blockquote",
};
constexpr std::array<QStringView, 10> BLOCK_TAG_NAMES = {
    u"p", u"div", u"li", u"tr", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6",
};

// The character (a whole surrogate pair) at `i`.
char32_t code_point_at(QStringView text, qsizetype i) {
    // A lone surrogate is returned as itself, and code_point_size gives 1 for it, so scans still
    // advance.
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[i], text[i + 1]);
    return text[i].unicode();
}

qsizetype code_point_size(char32_t c) {
    return QChar::requiresSurrogates(c) ? 2 : 1;
}

// Letters and digits of any script, and "_".
bool is_word_char(char32_t c) {
    return c == u'_' || QChar::isLetterOrNumber(c);
}

// End of the run of word characters from `i` (with ":" and "-" for tag names).
qsizetype word_end(QStringView text, qsizetype i, bool tag_name) {
    // A result equal to the start means there is no name. With tag_name set, "my-tag" is read
    // whole; without it the run stops at "my".
    while (i < text.size()) {
        const char32_t c = code_point_at(text, i);
        if (!is_word_char(c) && !(tag_name && (c == u':' || c == u'-')))
            break;
        i += code_point_size(c);
    }
    return i;
}

qsizetype skip_spaces(QStringView text, qsizetype i) {
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

template <std::size_t N>
bool is_one_of(QStringView folded, const std::array<QStringView, N>& names) {
    return std::find(names.begin(), names.end(), folded) != names.end();
}

QString folded(QStringView name) {
    return name.toString().toCaseFolded();
}

bool is_rtf(QStringView text) {
    qsizetype i = skip_spaces(text, 0);
    if (i < text.size() && text[i] == u'{')
        ++i;
    return text.mid(i, 4).compare(u"\\rtf", Qt::CaseInsensitive) == 0;
}

// "<", blanks, an optional "/", blanks, then one of the known names as a whole word.
bool has_known_tag(QStringView text) {
    // No ">" is looked for, so a "<div" cut off at the end of the text still counts, while "<bold"
    // does not count as "b".
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        qsizetype i = skip_spaces(text, at + 1);
        if (i < text.size() && text[i] == u'/')
            i = skip_spaces(text, i + 1);
        const qsizetype end = word_end(text, i, false);
        if (end > i && is_one_of(folded(text.mid(i, end - i)), TAG_NAMES))
            return true;
    }
    return false;
}

// The next ">" from a position, found once for all the "<" before it, so that a text full of
// unclosed "<" stays linear.
class TagEndFinder {
public:
    // Positions must be asked for in rising order, because a cached ">" is returned for any
    // position at or before it. In "<a <b <c>" the first call finds the ">" at 8 and the next two
    // reuse it. Once a search fails, exhausted_ spares all later ones. It holds a view, so the
    // text must outlive it.
    explicit TagEndFinder(QStringView text) : text_(text) {}
    qsizetype from(qsizetype i) {
        if (!exhausted_ && next_ < i) {
            next_ = text_.indexOf(u'>', i);
            exhausted_ = next_ < 0;
        }
        return exhausted_ ? -1 : next_;
    }

private:
    QStringView text_;
    qsizetype next_ = -1;
    bool exhausted_ = false;
};

// Case-folded names that have an opening tag ("<name ...>") and, after it, a closing tag
// ("</name>"), across lines.
QSet<QString> paired_tag_names(QStringView text) {
    // Maps a name to the ">" of its first opening tag. The first is enough, as any closing tag
    // after a later one comes after it too. In "<x </x>" that ">" is the closing tag's own, at 6,
    // behind its "<" at 3, so x is not paired.
    QHash<QString, qsizetype> first_open_end;
    QSet<QString> paired;
    TagEndFinder tag_end(text);
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        const bool closing = at + 1 < text.size() && text[at + 1] == u'/';
        const qsizetype start = at + (closing ? 2 : 1);
        if (start >= text.size() || !is_ascii_letter(text[start]))
            continue;
        const qsizetype end = word_end(text, start, true);
        const QString name = folded(text.mid(start, end - start));
        if (closing) {
            const qsizetype close = skip_spaces(text, end);
            if (close < text.size() && text[close] == u'>') {
                const auto open = first_open_end.constFind(name);
                if (open != first_open_end.cend() && *open < at)
                    paired.insert(name);
            }
        } else {
            const qsizetype close = tag_end.from(end);
            // With no ">" left, no closing tag can follow either, so the search is complete.
            if (close < 0)
                break;
            if (!first_open_end.contains(name))
                first_open_end.insert(name, close);
        }
    }
    return paired;
}

// Backslash escapes, control words and group braces of RTF, in one pass so that a character
// an escape gives is never read as markup again.
QString strip_rtf(QStringView text) {
    // For example "{\b Hi\'e9}" becomes " Hié": the braces go, the control word turns into a space
    // and byte E9 is decoded as Windows-1252. Text inside a group is kept.
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'{' || c == u'}') {
            ++i;
            continue;
        }
        if (c != u'\\' || i + 1 >= text.size()) {
            out += c;
            ++i;
            continue;
        }
        const QChar next = text[i + 1];
        if (next == u'\\' || next == u'{' || next == u'}') {
            out += next;
            i += 2;
        } else if (next == u'\'' && i + 3 < text.size() && hex_digit_value(text[i + 2]) >= 0 &&
                   hex_digit_value(text[i + 3]) >= 0) {
            const auto byte =
                static_cast<unsigned char>(hex_digit_value(text[i + 2]) * 16 + hex_digit_value(text[i + 3]));
            // A byte without a character adds nothing, but its four units are still consumed.
            if (const std::optional<char16_t> ch = windows_1252_char(byte))
                out += QChar(*ch);
            i += 4;
        } else if (next == u'u' && i + 2 < text.size() &&
                   (is_ascii_digit(text[i + 2]) ||
                    (text[i + 2] == u'-' && i + 3 < text.size() && is_ascii_digit(text[i + 3])))) {
            qsizetype j = i + 2;
            const bool negative = text[j] == u'-';
            if (negative)
                ++j;
            qint64 value = 0;
            for (; j < text.size() && is_ascii_digit(text[j]); ++j)
                value = std::min<qint64>(value * 10 + (text[j].unicode() - u'0'), 0x7FFFFFFF);
            if (negative)
                value = 65536 - value;
            if (value >= 0 && value <= 0x10FFFF)
                out += QStringView(QChar::fromUcs4(char32_t(value)));
            if (j < text.size() && text[j] == u'?')
                ++j;
            i = j;
        } else if (is_ascii_letter(next)) {
            qsizetype j = i + 1;
            while (j < text.size() && is_ascii_letter(text[j]))
                ++j;
            // A numeric parameter may be negative ("\fi-360").
            if (j + 1 < text.size() && text[j] == u'-' && is_ascii_digit(text[j + 1]))
                ++j;
            while (j < text.size() && is_ascii_digit(text[j]))
                ++j;
            if (j < text.size() && text[j] == u' ')
                ++j;
            // A space keeps neighbours apart: "one\par two" gives "one two", the blank after the
            // word being part of it. tidy_lines squeezes any surplus.
            out += u' ';
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// "<br>", "<br/>", "<BR />" become line breaks.
QString break_tags_to_newlines(const QString& text) {
    QString out;
    out.reserve(text.size());
    // Everything before this index has been copied or dropped. The two passes below use the same
    // scheme: copy up to a tag, skip past its ">", and append the rest after the loop.
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        if (QStringView(text).mid(at + 1, 2).compare(u"br", Qt::CaseInsensitive) != 0)
            continue;
        qsizetype i = skip_spaces(text, at + 3);
        if (i < text.size() && text[i] == u'/')
            ++i;
        if (i >= text.size() || text[i] != u'>')
            continue;
        out += QStringView(text).mid(copied, at - copied);
        out += u'\n';
        copied = i + 1;
        at = i;
    }
    out += QStringView(text).mid(copied);
    return out;
}

// Opening and closing tags of paragraphs, blocks, list items, table rows and headings.
QString block_tags_to_newlines(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    TagEndFinder tag_end(text);
    // "<p>One</p><p>Two</p>" becomes "\nOne\n\nTwo\n", which tidy_lines trims to two paragraphs
    // with one blank line between them.
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        qsizetype start = at + 1;
        if (start < text.size() && text[start] == u'/')
            ++start;
        const qsizetype end = word_end(text, start, false);
        if (end == start ||
            !is_one_of(folded(QStringView(text).mid(start, end - start)), BLOCK_TAG_NAMES))
            continue;
        const qsizetype close = tag_end.from(end);
        if (close < 0)
            break;
        out += QStringView(text).mid(copied, at - copied);
        out += u'\n';
        copied = close + 1;
        // Going on from the ">" keeps a "<" inside an attribute from being read as a tag.
        at = close;
    }
    out += QStringView(text).mid(copied);
    return out;
}

// Removes the tags whose name is known or paired; any other tag stays as written.
QString remove_tags(const QString& text, const QSet<QString>& paired) {
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    TagEndFinder tag_end(text);
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        qsizetype start = skip_spaces(text, at + 1);
        if (start < text.size() && text[start] == u'/')
            start = skip_spaces(text, start + 1);
        if (start >= text.size() || !is_ascii_letter(text[start]))
            continue;
        const qsizetype end = word_end(text, start, true);
        const qsizetype close = tag_end.from(end);
        if (close < 0)
            break;
        const QString name = folded(QStringView(text).mid(start, end - start));
        // Nothing takes the tag's place, so "<b>bo</b>ld" gives "bold". In "<stdio.h>" the name
        // read is "stdio", neither known nor paired, and the text stays.
        if (is_one_of(name, TAG_NAMES) || paired.contains(name)) {
            out += QStringView(text).mid(copied, at - copied);
            copied = close + 1;
        }
        at = close;
    }
    out += QStringView(text).mid(copied);
    return out;
}

bool is_line_break(QChar c) {
    switch (c.unicode()) {
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case 0x85:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

// Each line with its runs of spaces and tabs squeezed and trimmed, then at most one blank
// line in a row.
QString tidy_lines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    // The position after the last character counts as a break, so the last line is added as well.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_line_break(text[i]))
            continue;
        QString line;
        bool in_run = false;
        for (const QChar c : QStringView(text).mid(start, i - start)) {
            const bool blank = c == u' ' || c == u'\t';
            if (!blank)
                line += c;
            else if (!in_run)
                line += u' ';
            in_run = blank;
        }
        lines.append(line.trimmed());
        // CR and LF together end one line, not two.
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    const QString joined = lines.join(u'\n');
    QString out;
    out.reserve(joined.size());
    // Counted after the join, when lines of blanks are already empty: "a\n \n\t\nb" becomes
    // "a\n\n\nb" and then "a\n\nb".
    qsizetype newlines = 0;
    for (const QChar c : joined) {
        newlines = c == u'\n' ? newlines + 1 : 0;
        if (newlines <= 2)
            out += c;
    }
    return out.trimmed();
}

}  // namespace

bool is_rich_text(const QString& text) {
    if (text.isEmpty())
        return false;
    return is_rtf(text) || has_known_tag(text) || !paired_tag_names(text).isEmpty();
}

QString strip_formatting(const QString& text) {
    if (text.isEmpty())
        return QString();
    QString out = is_rtf(text) ? strip_rtf(text) : text;
    // References are decoded before the tags are looked for, so a tag written with them is removed
    // like a plain one.
    out = decode_html_character_references(out);
    out.replace(QChar(0x2014), u'-').replace(QChar(0x2013), u'-');
    out = break_tags_to_newlines(out);
    out = block_tags_to_newlines(out);
    // The pairs are collected from the text as it stands now, after decoding, so tags that
    // appeared only then are counted too.
    out = remove_tags(out, paired_tag_names(out));
    return tidy_lines(out);
}

}  // namespace quarlo
