/*
 * Decides whether a clipboard change may be kept and names the first rule that refuses it.
 * should_store_clip checks excluded programs for every content type, then, for links and text
 * alone, the quality rules, the enabled built-in patterns and the user's own patterns. It works
 * from its arguments and from tables that stay constant once built. A user pattern goes through
 * compile_custom_pattern at each use, and one that is refused there costs only that rule.
 */
#include "utils/privacy_rules.h"

#include "utils/ascii_chars.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace quarlo {
namespace {

// Makes \d, \w and \b follow Unicode rather than ASCII, in step with QChar::isDigit in
// passes_luhn.
constexpr auto UNICODE = QRegularExpression::UseUnicodePropertiesOption;

QRegularExpression unicode_regex(const QString& pattern,
                                 QRegularExpression::PatternOptions extra = {}) {
    QRegularExpression re(pattern, UNICODE | extra);
    re.optimize();
    return re;
}

// Luhn checksum over the digits of a run, skipping blanks and dashes. Counted from the right,
// every second digit is doubled: 4111 1111 1111 1111 gives 8 for the eight plain digits, 14 for
// seven doubled ones and 8 for the doubled 4. That is 30, a multiple of ten, so it passes.
bool passes_luhn(const QString& run) {
    QList<int> digits;
    for (const QChar c : run) {
        if (c.isDigit())
            digits.append(c.digitValue());
    }
    if (digits.size() < 13 || digits.size() > 19)
        return false;
    // One digit repeated is no card number, yet sixteen zeros sum to 0 and would pass below.
    if (std::all_of(digits.cbegin(), digits.cend(), [&](int d) { return d == digits.first(); }))
        return false;
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        int d = digits.at(digits.size() - 1 - i);
        if (i % 2 == 1) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    return sum % 10 == 0;
}

// The last line's tail of up to 64 characters holds a small and a capital ASCII letter, a
// digit and a symbol.
bool looks_like_password(const QString& text) {
    // One closing newline is dropped first, or the last line would be the empty text after it.
    QString body = text;
    if (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    const QString line = body.mid(body.lastIndexOf(QLatin1Char('\n')) + 1);
    const QString tail = line.right(64);
    if (tail.size() < 8)
        return false;
    bool lower = false, upper = false, digit = false, symbol = false;
    for (const QChar c : tail) {
        const ushort u = c.unicode();
        lower = lower || (u >= 'a' && u <= 'z');
        upper = upper || (u >= 'A' && u <= 'Z');
        digit = digit || c.isDigit();
        symbol = symbol || (!is_ascii_alnum(c) && !c.isSpace());
    }
    return lower && upper && digit && symbol;
}

// Built at the first call and shared from then on. The credit_card entry only finds runs of 13 to
// 19 digits; builtin_pattern_matches then asks passes_luhn about them.
const QHash<QString, QRegularExpression>& builtin_patterns() {
    static const QHash<QString, QRegularExpression> patterns = {
        {QStringLiteral("credit_card"), unicode_regex(QStringLiteral("\\b(?:\\d[ -]*?){13,19}\\b"))},
        {QStringLiteral("email"),
         unicode_regex(QStringLiteral("\\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}\\b"))},
        {QStringLiteral("phone"),
         unicode_regex(QStringLiteral("(?<!\\w)\\+?\\d[\\d\\s().-]{7,}\\d(?!\\w)"))},
        {QStringLiteral("otp"), unicode_regex(QStringLiteral("(?<!\\d)\\d{6}(?!\\d)"))},
        {QStringLiteral("api_key"),
         unicode_regex(QStringLiteral("\\b(?:sk|pk|api|token|key|secret)[-_]?[A-Za-z0-9]{16,}\\b"),
                       QRegularExpression::CaseInsensitiveOption)},
        {QStringLiteral("jwt"),
         unicode_regex(QStringLiteral("\\beyJ[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\b"))},
        {QStringLiteral("private_key"),
         unicode_regex(QStringLiteral("-----BEGIN (?:[A-Z0-9]+ )*PRIVATE KEY-----"))},
    };
    return patterns;
}

const QStringList PRIVATE_TITLE_WORDS = {
    QStringLiteral("incognito"), QStringLiteral("inprivate"), QStringLiteral("private browsing"),
    QStringLiteral("gizli pencere"), QStringLiteral("özel gezinti"), QStringLiteral("inkognito"),
    QStringLiteral("privates fenster"), QStringLiteral("navigation privée"),
    QStringLiteral("incógnito"), QStringLiteral("navegación privada"),
    QStringLiteral("navigazione in incognito"), QStringLiteral("navigazione anonima"),
    QStringLiteral("navegação privada"), QStringLiteral("janela anônima"),
    QStringLiteral("tryb incognito"), QStringLiteral("okno prywatne"),
    QStringLiteral("режим инкогнито"), QStringLiteral("приватный просмотр"),
    QStringLiteral("режим інкогніто"), QStringLiteral("приватний перегляд"),
    QStringLiteral("无痕模式"), QStringLiteral("隐私浏览"), QStringLiteral("シークレット モード"),
    QStringLiteral("プライベートブラウジング"), QStringLiteral("시크릿 모드"),
    QStringLiteral("사생활 보호 브라우징"), QStringLiteral("التصفح المتخفي"),
    QStringLiteral("التصفح الخاص"), QStringLiteral("गुप्त मोड"),
    QStringLiteral("निजी ब्राउज़िंग"), QStringLiteral("mode samaran"),
    QStringLiteral("penjelajahan pribadi"),
};

// A settings value that should be a list: a single value counts as a list of it.
QStringList text_list(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    const QVariantList items =
        value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
    QStringList out;
    for (const QVariant& item : items)
        out.append(item.toString());
    return out;
}

// Expects a case-folded name, since the suffixes are compared as written. Each is four characters
// long, which chop(4) relies on.
QString strip_program_suffix(QString name) {
    for (const char* suffix : {".exe", ".com", ".bat", ".cmd"}) {
        if (name.endsWith(QLatin1String(suffix)))
            name.chop(4);
    }
    return name;
}

// True when the names agree without case and program suffix, or when the excluded one stands as a
// whole word inside the candidate: "vault" excludes "Vault.exe" and "My Vault", not "vaults".
bool app_name_matches(const QString& candidate, const QString& excluded) {
    const QString c = strip_program_suffix(candidate.trimmed().toCaseFolded());
    const QString e = strip_program_suffix(excluded.trimmed().toCaseFolded());
    if (c.isEmpty() || e.isEmpty())
        return false;
    if (c == e)
        return true;
    // The name is escaped so that "app++" is read literally. Lookarounds replace \b, which after a
    // "+" would demand a word character instead of forbidding one.
    const QRegularExpression whole_word(
        QStringLiteral("(?<!\\w)") + QRegularExpression::escape(e) + QStringLiteral("(?!\\w)"),
        UNICODE | QRegularExpression::CaseInsensitiveOption);
    return whole_word.match(c).hasMatch();
}

// Counts a surrogate pair once, at its low half, so an emoji of two UTF-16 units has length 1.
qsizetype char_count(const QString& text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()))
            ++n;
    }
    return n;
}

// Returns the reason of the first rule that refuses, or an empty string. With both switches on,
// ";" is "punctuation_only" rather than "single_char", because that test comes first.
QString quality_refusal(const QString& text, const QVariantMap& config) {
    const QString trimmed = text.trimmed();
    const auto flag = [&](const QString& key) { return variant_to_bool(config.value(key), false); };
    if (flag(keys::SMART_SKIP_WHITESPACE_ONLY) && trimmed.isEmpty())
        return QStringLiteral("empty_text");
    if (flag(keys::SMART_SKIP_PUNCTUATION_ONLY) && !trimmed.isEmpty() &&
        std::none_of(trimmed.cbegin(), trimmed.cend(),
                     [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }))
        return QStringLiteral("punctuation_only");
    const qsizetype length = char_count(trimmed);
    if (flag(keys::SMART_SKIP_SINGLE_CHAR) && length == 1)
        return QStringLiteral("single_char");
    const int min_length =
        variant_to_int(config.value(keys::SMART_MIN_TEXT_LENGTH), 0, 0, std::numeric_limits<int>::max());
    if (min_length > 0 && length < min_length)
        return QStringLiteral("min_length");
    // The emptiness test matters because all_of is true for no characters. "2024" is refused here;
    // "12345" and "12.5" are not.
    if (flag(keys::SMART_SKIP_SHORT_NUMBERS) && !trimmed.isEmpty() && trimmed.size() <= 4 &&
        std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.isDigit(); }))
        return QStringLiteral("short_number");
    return {};
}

// A group without inner parentheses; an escaped character counts as one unit.
const QString GROUP_BODY = QStringLiteral("(?:[^()\\\\]|\\\\.)*");

// Finds a repeated group with a repetition inside, such as "(a+)+", where the number of splits the
// engine may try can double with each character. "(a+)b" is not found, its group being unrepeated,
// nor is "(a\+)+", whose inner plus is escaped.
const QRegularExpression& nested_quantifier() {
    static const QRegularExpression re(QStringLiteral("\\(") + GROUP_BODY +
                                       QStringLiteral("(?:[*+]|\\{\\d+(?:,\\d*)?\\})") +
                                       GROUP_BODY + QStringLiteral("\\)\\s*[*+{]"));
    return re;
}

// Finds a repeated group of alternatives such as "(a|aa)+", which can split one text in many ways.
// The alternatives are not compared, so "(cat|dog)+" is refused as well.
const QRegularExpression& quantified_alternation() {
    static const QRegularExpression re(QStringLiteral("\\(") + GROUP_BODY + QStringLiteral("\\|") +
                                       GROUP_BODY + QStringLiteral("\\)\\s*[*+{]"));
    return re;
}

}  // namespace

QStringList builtin_pattern_names() {
    QStringList names = builtin_patterns().keys();
    names.append(QStringLiteral("password_like"));
    names.sort();
    return names;
}

bool builtin_pattern_matches(const QString& name, const QString& text) {
    if (name == QStringLiteral("password_like"))
        return looks_like_password(text);
    const auto it = builtin_patterns().constFind(name);
    if (it == builtin_patterns().cend())
        return false;
    if (name != QStringLiteral("credit_card"))
        return it->match(text).hasMatch();
    // The first run of digits may be an order number and a later one a card, so the search goes on
    // until one passes.
    QRegularExpressionMatchIterator runs = it->globalMatch(text);
    while (runs.hasNext()) {
        if (passes_luhn(runs.next().captured()))
            return true;
    }
    return false;
}

// The refusals come before compilation, so a rule that is both too complex and malformed throws
// UnsafeCustomRegex. An empty rule is refused since it would match any text. Both exceptions
// derive from std::invalid_argument, which should_store_clip catches.
QRegularExpression compile_custom_pattern(const QString& rule) {
    if (rule.isEmpty() || rule.size() > MAX_CUSTOM_REGEX_LENGTH ||
        nested_quantifier().match(rule).hasMatch() ||
        quantified_alternation().match(rule).hasMatch() ||
        QRegularExpression(QStringLiteral("\\\\[1-9]")).match(rule).hasMatch())
        throw UnsafeCustomRegex();
    QRegularExpression re(rule, UNICODE);
    if (!re.isValid())
        throw InvalidCustomRegex(re.errorString().toStdString());
    return re;
}

bool custom_pattern_matches(const QString& rule, const QString& text) {
    const QRegularExpression re = compile_custom_pattern(rule);
    if (text.size() <= CUSTOM_REGEX_CHUNK_SIZE)
        return re.match(text).hasMatch();
    // With rules limited to 256 units the overlap is 1024, so windows start at 0, 64512, 129024
    // and so on. A match of up to 1024 units cut by the end of one window lies whole in the next.
    // The overlap must stay below the window size, or the loop would not advance.
    const qsizetype overlap = std::max<qsizetype>(1024, 2 * rule.size());
    const qsizetype step = CUSTOM_REGEX_CHUNK_SIZE - overlap;
    for (qsizetype start = 0; start < text.size(); start += step) {
        if (re.match(QStringView(text).mid(start, CUSTOM_REGEX_CHUNK_SIZE)).hasMatch())
            return true;
        if (start + CUSTOM_REGEX_CHUNK_SIZE >= text.size())
            break;
    }
    return false;
}

bool is_private_window_title(const QString& title) {
    if (title.isEmpty())
        return false;
    const QString folded = title.toCaseFolded();
    return std::any_of(PRIVATE_TITLE_WORDS.cbegin(), PRIVATE_TITLE_WORDS.cend(),
                       [&](const QString& word) { return folded.contains(word.toCaseFolded()); });
}

PrivacyDecision should_store_clip(const QString& text, const QString& source_app,
                                  const QString& source_exe, const QString& content_type,
                                  const QVariantMap& config) {
    // Exclusion comes before the content type is looked at, so it also holds for content that is
    // not text.
    const QStringList excluded = text_list(config.value(keys::PRIVACY_EXCLUDED_APPS));
    for (const QString& candidate : {source_app, source_exe}) {
        for (const QString& name : excluded) {
            if (app_name_matches(candidate, name))
                return {false, QStringLiteral("excluded_app")};
        }
    }
    // The rules below read text; other content is allowed here, {} being a decision with allow
    // true and no reason.
    if (content_type != QStringLiteral("link") && content_type != QStringLiteral("text"))
        return {};
    if (QString reason = quality_refusal(text, config); !reason.isEmpty())
        return {false, reason};
    for (const QString& name : text_list(config.value(keys::PRIVACY_ENABLED_PATTERNS))) {
        if (builtin_pattern_matches(name, text))
            return {false, QStringLiteral("pattern:") + name};
    }
    for (const QString& rule : text_list(config.value(keys::PRIVACY_CUSTOM_PATTERNS))) {
        try {
            if (custom_pattern_matches(rule, text))
                return {false, QStringLiteral("custom_pattern")};
        } catch (const std::invalid_argument&) {
            // An unusable pattern never stops capture; the others still apply.
        }
    }
    return {};
}

}  // namespace quarlo
