#pragma once
// Interface texts of one language, loaded once at start from "<locale dir>/<code>.json".
// Texts are asked for by dotted key or by their exact English wording (a literal). Every
// text handed out by get() and literal() passes the ordered product-name table, which turns
// localised forms of the product name back into its Latin-letter names.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "utils/language_info.h"

namespace quarlo {

class ConfigManager;

class Translator {
public:
    explicit Translator(QString locale_dir);

    /// Loads a language; an unsupported code loads English, a missing file falls back to
    /// en.json, a damaged file leaves an empty table and "en". True only when the requested
    /// code itself was loaded.
    bool load(const QString& language);

    /// The text at the dotted key with its placeholders filled, or the key itself when it
    /// names no text. Placeholders are filled only when `values` is not empty. A key that
    /// names plural forms (an object of CLDR categories, "other" among them) gives the form
    /// the language uses for the value "count", else "other".
    QString get(const QString& key, const QVariantMap& values = {}) const;
    /// The raw member at the key, or `fallback` when it is missing or null.
    QVariant data(const QString& key, const QVariant& fallback = {}) const;
    /// The translation of an exact English text, or the text itself when there is none.
    QString literal(const QString& text) const;

    /// The code actually loaded.
    const QString& language() const { return language_; }

private:
    const QVariant* resolve(const QString& key) const;

    QString locale_dir_;
    QVariantMap strings_;
    QString language_;
    QHash<QString, QString> literals_;
    bool has_literals_ = false;
};

/// The process-wide translator. init() runs once at start, before other threads exist;
/// afterwards everything here is read-only and safe from any thread.
namespace i18n {

/// Loads the language (empty: detected from the environment) from `locale_dir` and makes it
/// current.
const Translator& init(const QString& locale_dir, const QString& language);
/// As above with the `language` setting of `settings`.
const Translator& init(const QString& locale_dir, const ConfigManager& settings);

/// Throws std::runtime_error before init().
QString get(const QString& key, const QVariantMap& values = {});
/// Throws std::runtime_error before init(). No product-name replacement.
QVariant data(const QString& key, const QVariant& fallback = {});
/// Works before init(): the text itself, product names replaced.
QString literal(const QString& text);

/// "en" before init().
QString current_language();
/// The sixteen supported languages, in the order the settings window lists them.
const QList<LanguageInfo>& available_languages();
/// The English (or native) name of a language; the code itself when it is unknown.
QString language_name(const QString& code, bool native = false);
/// Whether the language (empty: the current one) is written right to left.
bool is_rtl(const QString& code = {});

/// The language the environment asks for: LANG, else LANGUAGE, else the platform locale,
/// else "en".
QString detect_language();
/// The same choice from given values; each may be empty.
QString detect_language(const QString& lang, const QString& language,
                        const QString& platform_locale);

}  // namespace i18n
}  // namespace quarlo
