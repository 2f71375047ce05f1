/*
 * Loads one language's JSON texts and answers lookups by dotted key or by English wording.
 * Translator::load fills the nested string table and a flat copy of its literals; get and data
 * walk the table through resolve, while literal uses the flat copy. get then picks a plural form,
 * fills placeholders and normalises product names, in that order. The i18n functions forward to a
 * process-wide translator that init publishes through an atomic pointer, and they also choose a
 * language from the environment when none is given.
 */
#include "utils/translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "utils/json_bridge.h"
#include "utils/plural_rules.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"

Q_LOGGING_CATEGORY(lcI18n, "i18n")

namespace quarlo {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString FALLBACK_LANGUAGE = u"en"_s;
const QString LITERALS_KEY = u"literals"_s;

// Each code is also the stem of its locale file ("de" reads de.json) and is matched exactly,
// letter case included.
const QList<LanguageInfo> LANGUAGES = {
    {u"en"_s, u"English"_s, u"English"_s, false},
    {u"de"_s, u"German"_s, u"Deutsch"_s, false},
    {u"fr"_s, u"French"_s, u"Français"_s, false},
    {u"id"_s, u"Indonesian"_s, u"Bahasa Indonesia"_s, false},
    {u"zh_CN"_s, u"Chinese (Simplified)"_s, u"简体中文"_s, false},
    {u"ru"_s, u"Russian"_s, u"Русский"_s, false},
    {u"ko"_s, u"Korean"_s, u"한국어"_s, false},
    {u"ja"_s, u"Japanese"_s, u"日本語"_s, false},
    {u"es"_s, u"Spanish"_s, u"Español"_s, false},
    {u"ar"_s, u"Arabic"_s, u"العربية"_s, true},
    {u"it"_s, u"Italian"_s, u"Italiano"_s, false},
    {u"uk"_s, u"Ukrainian"_s, u"Українська"_s, false},
    {u"tr"_s, u"Turkish"_s, u"Türkçe"_s, false},
    {u"hi"_s, u"Hindi"_s, u"हिन्दी"_s, false},
    {u"pt"_s, u"Portuguese"_s, u"Português"_s, false},
    {u"pl"_s, u"Polish"_s, u"Polski"_s, false},
};

bool is_ascii(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// Members are initialised in declaration order, and ascii is computed from the stored find, so
// find must stay declared before it.
struct BrandName {
    BrandName(QString find_text, QString replacement_text)
        : find(std::move(find_text)),
          replacement(std::move(replacement_text)),
          ascii(is_ascii(find)) {}
    QString find;
    QString replacement;
    bool ascii;  // only such a pair can occur in an all-ASCII text
};

// Order matters: within each script the whole phrase goes before the bare transliteration.
const BrandName BRAND_NAMES[] = {
    {u"Quarlo 剪贴板"_s, u"Quarlo Clipboard"_s},
    {u"Quarlo剪贴板"_s, u"Quarlo Clipboard"_s},
    {u"夸洛剪贴板"_s, u"Quarlo Clipboard"_s},
    {u"夸洛 Clipboard"_s, u"Quarlo Clipboard"_s},
    {u"夸洛应用"_s, u"Quarlo App"_s},
    {u"Quarlo 应用"_s, u"Quarlo App"_s},
    {u"Quarlo 클립보드"_s, u"Quarlo Clipboard"_s},
    {u"Quarlo 클립 보드"_s, u"Quarlo Clipboard"_s},
    {u"쿼를로 클립보드"_s, u"Quarlo Clipboard"_s},
    {u"쿼를로"_s, u"Quarlo"_s},
    {u"Quarlo クリップボード"_s, u"Quarlo Clipboard"_s},
    {u"Quarloクリップボード"_s, u"Quarlo Clipboard"_s},
    {u"クアルロ クリップボード"_s, u"Quarlo Clipboard"_s},
    {u"クアルロ"_s, u"Quarlo"_s},
    {u"Quarlo アプリ"_s, u"Quarlo App"_s},
    {u"الحافظة Quarlo"_s, u"Quarlo Clipboard"_s},
    {u"تطبيق Quarlo"_s, u"Quarlo App"_s},
    {u"क्वार्लो क्लिपबोर्ड"_s, u"Quarlo Clipboard"_s},
    {u"क्वार्लो ऐप"_s, u"Quarlo App"_s},
    {u"क्वार्लो"_s, u"Quarlo"_s},
    {u"Кварло Clipboard"_s, u"Quarlo Clipboard"_s},
    {u"Кварло"_s, u"Quarlo"_s},
    {u"Quarlo Panosu"_s, u"Quarlo Clipboard"_s},
    {u"Quarlo Uygulaması"_s, u"Quarlo App"_s},
};

// Each pair works on the result of the pairs before it. For an all-ASCII text only "Quarlo Panosu"
// is searched for, as the other search texts hold non-ASCII letters. The flag is computed once:
// replacements are ASCII, so an ASCII text cannot stop being one on the way.
QString brand_names(QString text) {
    const bool ascii = is_ascii(text);
    for (const BrandName& pair : BRAND_NAMES) {
        if ((pair.ascii || !ascii) && text.contains(pair.find))
            text.replace(pair.find, pair.replacement);
    }
    return text;
}

const LanguageInfo* find_language(const QString& code) {
    for (const LanguageInfo& info : LANGUAGES) {
        if (info.code == code)
            return &info;
    }
    return nullptr;
}

bool is_supported(const QString& code) {
    return find_language(code) != nullptr;
}

// The code itself when supported, else its language part lower-cased when that is.
QString supported_form(QString value) {
    // "de-AT" becomes "de_AT", which is not listed, and then "de". "zh-CN" is found as "zh_CN",
    // but "zh_TW" shortens to "zh", which is not listed, and gives an empty string.
    value.replace(u'-', u'_');
    if (is_supported(value))
        return value;
    const QString short_form = value.section(u'_', 0, 0).toLower();
    return is_supported(short_form) ? short_form : QString();
}

// The map is not copied: the pointer leads into the variant and holds only while that variant
// lives unchanged.
const QVariantMap* as_map(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantMap
               ? static_cast<const QVariantMap*>(value.constData())
               : nullptr;
}

// ASCII letters, digits and underscores, not starting with a digit, so "{0}" counts as malformed.
bool is_field_name(QStringView name) {
    if (name.isEmpty() || name.front().isDigit())
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return c == u'_' || (c.unicode() < 0x80 && c.isLetterOrNumber());
    });
}

// A text that varies with a number is an object of plural categories, "other" among them.
const QString PLURAL_COUNT = u"count"_s;
const QString PLURAL_OTHER = u"other"_s;

// Tells plural forms from an ordinary nested table: a single key that is no category makes it a
// table. Requiring "other" also guarantees plural_form its last resort.
bool is_plural_text(const QVariantMap& forms) {
    if (!forms.contains(PLURAL_OTHER))
        return false;
    for (auto it = forms.cbegin(); it != forms.cend(); ++it) {
        if (!plural::is_category(it.key()))
            return false;
    }
    return true;
}

// The form the language gives `count`, else "other".
const QVariant& plural_form(const QVariantMap& forms, const QString& language, const QVariant& count) {
    const auto found = forms.constFind(plural::category(language, count));
    // The lookup of "other" is dereferenced without a check, so is_plural_text must have held for
    // these forms.
    return found != forms.cend() ? *found : *forms.constFind(PLURAL_OTHER);
}

enum class FillError { None, MissingValue, Malformed };

// Named fields "{name}" take their value; "{{" and "}}" stand for single braces.
FillError fill_placeholders(const QString& text, const QVariantMap& values, QString* out,
                            QString* missing) {
    out->clear();
    out->reserve(text.size() + 16);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'{' && c != u'}') {
            out->append(c);
            continue;
        }
        // A doubled brace is tested before a field. With count 3, "{{{count}}}" gives "{" from the
        // first two braces, "3" from the field and "}" from the last two: "{3}".
        if (i + 1 < size && text[i + 1] == c) {
            out->append(c);
            ++i;
            continue;
        }
        if (c == u'}')
            return FillError::Malformed;
        const qsizetype close = text.indexOf(u'}', i + 1);
        if (close < 0)
            return FillError::Malformed;
        const QStringView name = QStringView(text).sliced(i + 1, close - i - 1);
        if (!is_field_name(name))
            return FillError::Malformed;
        const auto it = values.constFind(name.toString());
        if (it == values.cend()) {
            *missing = name.toString();
            return FillError::MissingValue;
        }
        // The value is appended without being scanned again, so braces inside it stay as they are.
        out->append(it->toString());
        // Leaves i on the closing brace, and the loop's increment steps past it.
        i = close;
    }
    return FillError::None;
}

// Each init keeps its translator alive, so a reader that still holds the previous one never
// sees it freed; init runs once per process outside tests.
std::atomic<const Translator*> g_current{nullptr};
std::mutex g_init_mutex;
std::vector<std::unique_ptr<Translator>> g_translators;  // guarded by g_init_mutex

const Translator& current_or_throw() {
    // Acquire pairs with the release store in init: a thread that sees the pointer also sees the
    // tables loaded before it was published.
    const Translator* current = g_current.load(std::memory_order_acquire);
    if (!current)
        throw std::runtime_error("i18n not initialized - call i18n.init() at startup.");
    return *current;
}

}  // namespace

Translator::Translator(QString locale_dir)
    : locale_dir_(std::move(locale_dir)), language_(FALLBACK_LANGUAGE) {}

// The code may change twice, from unsupported to English and from a missing file to English. A
// request for "fr" without fr.json thus reads en.json, sets the language to "en" and returns
// false, although texts were loaded.
bool Translator::load(const QString& language) {
    QString code = is_supported(language) ? language : FALLBACK_LANGUAGE;
    QString path = QDir(locale_dir_).filePath(code + u".json"_s);
    if (!QFileInfo::exists(path)) {
        qCWarning(lcI18n, "Locale file not found: %s - using fallback.", qUtf8Printable(path));
        code = FALLBACK_LANGUAGE;
        path = QDir(locale_dir_).filePath(code + u".json"_s);
    }
    // Cleared before reading, so a repeated load cannot mix two languages and a failed one leaves
    // no old texts behind.
    strings_.clear();
    literals_.clear();
    has_literals_ = false;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw JsonError(file.errorString().toStdString());
        const QByteArray bytes = file.readAll();
        // readAll has no way to report a failure and may return only part of the file, so the
        // error state is checked separately.
        if (file.error() != QFileDevice::NoError)
            throw JsonError(file.errorString().toStdString());
        const QVariant parsed = json::parse(bytes);
        if (!as_map(parsed))
            throw JsonError("the top level is not an object");
        strings_ = parsed.toMap();
    } catch (const std::exception& error) {
        qCCritical(lcI18n, "Failed to load locale file %s: %s", qUtf8Printable(path), error.what());
        // The tables are empty at this point, so get will return keys; the language is reset to
        // match the fallback.
        language_ = FALLBACK_LANGUAGE;
        return false;
    }
    language_ = code;
    const auto found = strings_.constFind(LITERALS_KEY);
    if (const QVariantMap* literals = found == strings_.cend() ? nullptr : as_map(*found)) {
        has_literals_ = true;
        for (auto it = literals->cbegin(); it != literals->cend(); ++it) {
            // Empty translations are left out, which makes literal() return the English text for
            // them instead of nothing.
            if (it->typeId() == QMetaType::QString && !it->toString().isEmpty())
                literals_.insert(it.key(), it->toString());
        }
    }
    return code == language;
}

// Goes down one map per dotted part: "menu.file.open" looks up "menu", then "file" inside it, then
// "open". A part that is missing, or a middle part that is no map, ends in the warning and
// nullptr. The result points into strings_ and becomes invalid at the next load.
const QVariant* Translator::resolve(const QString& key) const {
    const QVariantMap* node = &strings_;
    qsizetype start = 0;
    while (node) {
        const qsizetype dot = key.indexOf(u'.', start);
        const auto it = node->constFind(dot < 0 ? key.mid(start) : key.mid(start, dot - start));
        if (it == node->cend())
            break;
        if (dot < 0)
            return &it.value();
        node = as_map(it.value());
        start = dot + 1;
    }
    qCWarning(lcI18n, "Translation key not found: '%s'", qUtf8Printable(key));
    return nullptr;
}

QString Translator::get(const QString& key, const QVariantMap& values) const {
    const QVariant* node = resolve(key);
    // The chosen form is a reference into strings_, so node stays valid after the temporary count
    // value is gone.
    if (const QVariantMap* forms = node ? as_map(*node) : nullptr; forms && is_plural_text(*forms))
        node = &plural_form(*forms, language_, values.value(PLURAL_COUNT));
    // Tested after the plural choice, so a form that is itself no text also ends with the key
    // being returned.
    if (!node || node->typeId() != QMetaType::QString) {
        qCWarning(lcI18n, "Translation key '%s' does not resolve to a string.",
                  qUtf8Printable(key));
        return brand_names(key);
    }
    QString text = node->toString();
    // Without values the text is taken as written, and even "{{" stays doubled.
    if (!values.isEmpty()) {
        QString filled;
        QString missing;
        switch (fill_placeholders(text, values, &filled, &missing)) {
            case FillError::None:
                text = std::move(filled);
                break;
            // On either error the unfilled text is kept, braces included, and the partly filled
            // copy is dropped.
            case FillError::MissingValue:
                qCWarning(lcI18n, "Missing placeholder %s in key '%s'.", qUtf8Printable(missing),
                          qUtf8Printable(key));
                break;
            case FillError::Malformed:
                qCWarning(lcI18n, "Malformed placeholder in key '%s'.", qUtf8Printable(key));
                break;
        }
    }
    return brand_names(std::move(text));
}

// Returns whole sub-tables as well as single values, with no plural choice or placeholder filling.
// A missing key is logged by resolve even when a fallback is given.
QVariant Translator::data(const QString& key, const QVariant& fallback) const {
    const QVariant* node = resolve(key);
    if (!node || node->isNull())
        return fallback;
    return *node;
}

// The match is exact, including case and spacing. A text without a translation comes back without
// a warning; only a missing literals table is logged.
QString Translator::literal(const QString& text) const {
    if (text.isEmpty())
        return text;
    if (!has_literals_) {
        qCWarning(lcI18n, "Translation key not found: '%s'", qUtf8Printable(LITERALS_KEY));
        return brand_names(text);
    }
    const auto it = literals_.constFind(text);
    return brand_names(it == literals_.cend() ? text : *it);
}

namespace i18n {

// The result of load is not needed, since a failed load still leaves a translator that answers
// with keys and English wording. Loading is finished before the pointer is published, so readers
// do not meet half-filled tables.
const Translator& init(const QString& locale_dir, const QString& language) {
    auto translator = std::make_unique<Translator>(locale_dir);
    translator->load(language.isEmpty() ? detect_language() : language);
    std::lock_guard lock(g_init_mutex);
    g_translators.push_back(std::move(translator));
    g_current.store(g_translators.back().get(), std::memory_order_release);
    return *g_translators.back();
}

const Translator& init(const QString& locale_dir, const ConfigManager& settings) {
    // A setting that is absent, empty or not text arrives as an empty string and so leads to
    // detection from the environment.
    return init(locale_dir, setting_text(settings, keys::LANGUAGE, QString()));
}

QString get(const QString& key, const QVariantMap& values) {
    return current_or_throw().get(key, values);
}

QVariant data(const QString& key, const QVariant& fallback) {
    return current_or_throw().data(key, fallback);
}

QString literal(const QString& text) {
    if (text.isEmpty())
        return text;
    const Translator* current = g_current.load(std::memory_order_acquire);
    return current ? current->literal(text) : brand_names(text);
}

QString current_language() {
    const Translator* current = g_current.load(std::memory_order_acquire);
    return current ? current->language() : FALLBACK_LANGUAGE;
}

const QList<LanguageInfo>& available_languages() {
    return LANGUAGES;
}

QString language_name(const QString& code, bool native) {
    const LanguageInfo* info = find_language(code);
    if (!info)
        return code;
    return native ? info->native_name : info->name;
}

// A code outside the list counts as left to right. Regional forms are not shortened here, so
// "ar_EG" gives false while "ar" gives true.
bool is_rtl(const QString& code) {
    const LanguageInfo* info = find_language(code.isEmpty() ? current_language() : code);
    return info && info->rtl;
}

QString detect_language() {
    return detect_language(qEnvironmentVariable("LANG"), qEnvironmentVariable("LANGUAGE"),
                           QLocale::system().name());
}

// A non-empty LANG hides LANGUAGE even when it names nothing supported. "de_AT.UTF-8" loses its
// encoding, becomes "de_AT" and yields "de"; "C.UTF-8" yields nothing, and the platform locale is
// tried next.
QString detect_language(const QString& lang, const QString& language,
                        const QString& platform_locale) {
    // LANGUAGE holds a colon-separated priority list ("uk:en"); its first entry counts.
    const QString requested = (lang.isEmpty() ? language : lang).section(u':', 0, 0);
    if (!requested.isEmpty()) {
        const QString code = supported_form(requested.section(u'.', 0, 0));
        if (!code.isEmpty())
            return code;
    }
    if (const QString code = supported_form(platform_locale); !code.isEmpty())
        return code;
    return FALLBACK_LANGUAGE;
}

}  // namespace i18n
}  // namespace quarlo
