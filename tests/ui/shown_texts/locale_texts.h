#pragma once
// What one language may show: every text of its locale file (plural forms and the literals'
// translations included, with the product name as the translator hands it out), a text with
// placeholders standing for whatever fills them. A shown text passes when it is such a text,
// when it is joined from such texts, when it holds no letter (numbers, signs), or when the
// test lists it as the same in every language.

#include <QHash>
#include <QList>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace test_shown_texts {

/// Drops the invisible characters that steer direction and line breaks, makes Qt's line and
/// paragraph separators newlines and trims.
QString visible_text(const QString& text);

class LocaleTexts {
public:
    /// Reads `<locale dir>/<code>.json`; while the translator has `code` loaded, the texts
    /// also in the form it hands them out (the product name in Latin letters).
    explicit LocaleTexts(const QString& code);

    /// Texts the same in every language (names, user data of the scene), each with why.
    void allow(const QString& text, const QString& reason);
    /// Every text `pattern` matches whole, with why.
    void allow_matching(const QString& pattern, const QString& reason);
    /// Dates and times in `locale`'s own short formats, as the program shows stored times.
    void allow_times_of(const QLocale& locale);
    /// Whether the language may show `text`.
    bool covers(const QString& text) const;
    /// The key of `text` in this locale file when it is one of its texts whole, else empty.
    QString key_of(const QString& text) const;

private:
    struct Pattern {
        QRegularExpression expression;
        /// Its longest piece without placeholders: a text without it cannot match.
        QString anchor;
    };

    void add(const QString& key, const QString& text);
    bool covers(const QString& text, int depth) const;

    bool allowed(const QString& text) const;

    QHash<QString, QString> keys_;
    /// The texts in capitals, as headings show them.
    QSet<QString> capitals_;
    QHash<QString, QString> allowed_;
    QList<std::pair<QRegularExpression, QString>> allowed_patterns_;
    std::optional<QLocale> times_;
    QList<Pattern> patterns_;
};

}  // namespace test_shown_texts
