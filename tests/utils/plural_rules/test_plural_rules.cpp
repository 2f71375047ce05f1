// The CLDR plural category of whole and decimal numbers in each interface language.

#include <QtTest>

#include "utils/plural_rules.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_plural_rules {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

class TestPluralRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void categoryOfANumber_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QVariant>("number");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* language, const QVariant& number, const char* expected) {
            QTest::addRow("%s %s", language, qPrintable(number.toString()))
                << QString::fromLatin1(language) << number << QString::fromLatin1(expected);
        };
        row("en", 1, "one");
        row("en", 0, "other");
        row("en", 21, "other");
        row("en", u"1.0"_s, "other");
        row("de", -1, "one");
        row("fr", 0, "one");
        row("fr", u"1.5"_s, "one");
        row("fr", 2, "other");
        row("fr", 2000000, "many");
        row("es", 1000000, "many");
        row("es", 1001, "other");
        row("it", 1, "one");
        row("pt", 0, "one");
        row("tr", 1, "one");
        row("hi", 0, "one");
        row("hi", 2, "other");
        row("ru", 1, "one");
        row("ru", 21, "one");
        row("ru", 11, "many");
        row("ru", 22, "few");
        row("ru", 14, "many");
        row("ru", 25, "many");
        row("ru", u"1.5"_s, "other");
        row("uk", 101, "one");
        row("pl", 1, "one");
        row("pl", 21, "many");
        row("pl", 22, "few");
        row("pl", 112, "many");
        row("ar", 0, "zero");
        row("ar", 1, "one");
        row("ar", 2, "two");
        row("ar", 3, "few");
        row("ar", 110, "few");
        row("ar", 11, "many");
        row("ar", 199, "many");
        row("ar", 100, "other");
        row("ar", u"1.0"_s, "one");
        row("ar", u"4.2"_s, "other");
        row("ja", 1, "other");
        row("zh_CN", 1, "other");
        row("ko", 1, "other");
        row("id", 1, "other");
        row("en", u"many"_s, "other");
        row("en", QVariant(), "other");
    }
    void categoryOfANumber() {
        QFETCH(QString, language);
        QFETCH(QVariant, number);
        QFETCH(QString, expected);
        QCOMPARE(plural::category(language, number), expected);
    }

    // Every category a language's rule gives is one the language lists.
    void rulesGiveOnlyListedCategories() {
        for (const LanguageInfo& language : i18n::available_languages()) {
            const QStringList listed = plural::categories(language.code);
            QCOMPARE(listed.last(), u"other"_s);
            for (int n = 0; n <= 1000; ++n)
                QVERIFY2(listed.contains(plural::category(language.code, n)), qPrintable(language.code));
            QVERIFY(listed.contains(plural::category(language.code, 1000000)));
        }
    }
};

}  // namespace test_plural_rules

QUARLO_TEST_GUILESS_MAIN(test_plural_rules::TestPluralRules)
#include "test_plural_rules.moc"
