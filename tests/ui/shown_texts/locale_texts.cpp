/*
 * Decides whether a text seen on screen can come from one locale file. The constructor flattens
 * the JSON tree, and add() files each text under its exact form, its capitals and, when it has
 * placeholders, a pattern. covers() tries the exact forms and the allowances first, then takes the
 * text apart by pattern, trailing number and joint, and asks itself about the pieces. Stored,
 * allowed and shown texts all pass through visible_text(), so they compare in one form. Allowances
 * have to be given before covers() is asked.
 */
#include "locale_texts.h"

#include "support/test_environment.h"
#include "utils/json_bridge.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QDir>

#include <algorithm>

namespace test_shown_texts {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Texts the program joins from translated parts: lines, the meta line of a row or entry, a
// label and its value, a text and its hint two blanks apart.
const QStringList JOINTS = {u"\n"_s,   u"  \u00B7  "_s, u" \u00B7 "_s, u": "_s,
                            u" - "_s, u" \u2014 "_s,     u"  "_s};

// A part of a joined text without the blanks and separators around it.
QString bare(const QString& part) {
    // A plain set of characters, not a regular expression: the hyphen stands for itself and spans
    // no range.
    static const QString separators = u" \u00B7-\u2014:,;"_s;
    qsizetype from = 0;
    qsizetype to = part.size();
    while (from < to && (part[from].isSpace() || separators.contains(part[from])))
        ++from;
    // A part made only of separators shrinks to an empty text, which covers() lets pass because it
    // holds no letter.
    while (to > from && (part[to - 1].isSpace() || separators.contains(part[to - 1])))
        --to;
    return part.mid(from, to - from);
}

bool has_letter(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

// Collects the strings below `node` with their paths: {"a": {"b": ["x", "y"]}} gives a.b[0] and
// a.b[1]. Numbers, booleans and nulls add nothing.
void flatten(const QVariant& node, const QString& path, QList<std::pair<QString, QString>>* out) {
    if (node.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = node.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            flatten(it.value(), path.isEmpty() ? it.key() : path + u'.' + it.key(), out);
    } else if (node.typeId() == QMetaType::QVariantList) {
        const QVariantList list = node.toList();
        for (qsizetype i = 0; i < list.size(); ++i)
            flatten(list[i], path + u"[%1]"_s.arg(i), out);
    } else if (node.typeId() == QMetaType::QString) {
        out->append({path, node.toString()});
    }
}

}  // namespace

QString visible_text(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x2066 && u <= 0x2069) || (u >= 0x202A && u <= 0x202E) || u == 0x200E ||
            u == 0x200F || u == 0x2060 || u == 0x200B || u == 0xFEFF)
            continue;
        out += u == 0x2028 || u == 0x2029 ? QChar(u'\n') : c;
    }
    // Trimming comes last: a blank behind a leading direction mark is at the edge only once the
    // mark is gone.
    return out.trimmed();
}

LocaleTexts::LocaleTexts(const QString& code) {
    const QVariant file =
        json::parse(test::readFile(QDir(paths::locale_dir()).filePath(code + u".json"_s)));
    QList<std::pair<QString, QString>> texts;
    flatten(file, QString(), &texts);
    // The translator hands texts out with the product name in Latin letters.
    const bool current = i18n::current_language() == code;
    for (const auto& [key, text] : std::as_const(texts)) {
        add(key, text);
        if (current)
            add(key, i18n::literal(text));
    }
}

void LocaleTexts::add(const QString& key, const QString& raw) {
    const QString text = visible_text(raw);
    if (text.isEmpty())
        return;
    // When several keys share a text, the first one read keeps it, and key_of() names that one.
    if (!keys_.contains(text))
        keys_.insert(text, key);
    capitals_.insert(text.toUpper());
    // A placeholder is a name in braces, such as {count}. Braces around digits, as in {20,}, stay
    // literal text.
    static const QRegularExpression field(u"\\{[A-Za-z_][A-Za-z0-9_]*\\}"_s);
    QString expression;
    QString anchor;
    qsizetype at = 0;
    bool any = false;
    for (const QRegularExpressionMatch& m : field.globalMatch(text)) {
        const QString piece = text.mid(at, m.capturedStart() - at);
        // "{count} items in {name}" becomes "(.+?) items in (.+?)" between ^ and $, with the
        // anchor "items in". Each placeholder needs at least one character.
        expression += QRegularExpression::escape(piece) + u"(.+?)"_s;
        if (piece.trimmed().size() > anchor.size())
            anchor = piece.trimmed();
        at = m.capturedEnd();
        any = true;
    }
    // Without a placeholder the exact lookup in keys_ is enough.
    if (!any)
        return;
    const QString tail = text.mid(at);
    expression += QRegularExpression::escape(tail);
    if (tail.trimmed().size() > anchor.size())
        anchor = tail.trimmed();
    // The dot also matches newlines, so a value of several lines can fill a placeholder.
    QRegularExpression compiled(u'^' + expression + u'$',
                                QRegularExpression::DotMatchesEverythingOption);
    compiled.optimize();
    patterns_.append({std::move(compiled), anchor});
}

void LocaleTexts::allow(const QString& text, const QString& reason) {
    allowed_.insert(visible_text(text), reason);
    allowed_.insert(visible_text(text).toUpper(), reason);
}

void LocaleTexts::allow_matching(const QString& pattern, const QString& reason) {
    // The group holds alternatives together: without it "a|b" would read as "^a" or "b$" and match
    // parts of a text.
    allowed_patterns_.append({QRegularExpression(u"^(?:"_s + pattern + u")$"_s), reason});
}

void LocaleTexts::allow_times_of(const QLocale& locale) {
    times_ = locale;
}

bool LocaleTexts::allowed(const QString& text) const {
    if (allowed_.contains(text))
        return true;
    if (times_ && (times_->toDateTime(text, QLocale::ShortFormat).isValid() ||
                   times_->toTime(text, QLocale::ShortFormat).isValid()))
        return true;
    return std::any_of(allowed_patterns_.cbegin(), allowed_patterns_.cend(),
                       [&](const auto& allowed) { return allowed.first.match(text).hasMatch(); });
}

bool LocaleTexts::covers(const QString& text) const {
    return covers(visible_text(text), 0);
}

QString LocaleTexts::key_of(const QString& text) const {
    return keys_.value(visible_text(text));
}

bool LocaleTexts::covers(const QString& text, int depth) const {
    if (!has_letter(text) || keys_.contains(text) || allowed(text))
        return true;
    // Headings show their text in capitals.
    if (text == text.toUpper() && capitals_.contains(text))
        return true;
    // Bounds the recursion: a piece at depth 5 can still pass by the checks above, but is not
    // taken apart again.
    if (depth > 4)
        return false;
    for (const Pattern& pattern : patterns_) {
        if (!text.contains(pattern.anchor))
            continue;
        const QRegularExpressionMatch m = pattern.expression.match(text);
        if (!m.hasMatch())
            continue;
        bool filled = true;
        // What fills a placeholder must be covered too, so a foreign word inside a translated
        // sentence is still found. A pattern that is only a placeholder captures the whole text,
        // and `value != text` refuses it, since a text cannot vouch for itself.
        for (int group = 1; group <= m.lastCapturedIndex() && filled; ++group) {
            const QString value = bare(m.captured(group));
            filled = value != text && covers(value, depth + 1);
        }
        if (filled)
            return true;
    }
    // A name with a number: "Firefox (2)", "Text 1".
    static const QRegularExpression counted(u"^(.+?)\\s+\\(?\\d+\\)?$"_s);
    if (const QRegularExpressionMatch m = counted.match(text); m.hasMatch() && covers(m.captured(1), depth + 1))
        return true;
    // One joint is tried at a time, on all its occurrences, and every part must pass. "A: B\nC"
    // splits at the newline first, and "A: B" then splits at the colon one level deeper.
    for (const QString& joint : JOINTS) {
        if (!text.contains(joint))
            continue;
        const QStringList parts = text.split(joint);
        if (std::all_of(parts.cbegin(), parts.cend(),
                        [&](const QString& part) { return covers(bare(part), depth + 1); }))
            return true;
    }
    return false;
}

}  // namespace test_shown_texts
