// Checks every shipped locale file against en.json: same nested keys, same literals, the
// same placeholders in every text and the product name kept in Latin letters. Each fault is
// reported with its file and key.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include "support/test_environment.h"
#include "utils/json_bridge.h"
#include "utils/paths.h"
#include "utils/plural_rules.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_locales {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Looked up as an exact, case-sensitive piece of text, so a variant such as
// "Quarlo-Zwischenablage" does not count.
const QString PRODUCT_NAME = u"Quarlo Clipboard"_s;

// An object of CLDR plural categories with "other" among them: one text in several forms.
bool is_plural_forms(const QVariant& value) {
    // Relies on objects being parsed to QVariantMap, which is what read_locale gets by using the
    // parser's default. An ordered object would not be recognised here.
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap forms = value.toMap();
    if (!forms.contains(u"other"_s))
        return false;
    for (auto it = forms.cbegin(); it != forms.cend(); ++it) {
        // One foreign key or one value that is not a text makes the whole an ordinary object, so a
        // group of settings that happens to have a member "other" is still walked member by
        // member.
        if (!plural::is_category(it.key()) || it.value().typeId() != QMetaType::QString)
            return false;
    }
    return true;
}

// Names the kind in words that fit into the messages of check_locale, which also compares kinds by
// these words. Plural forms are tested first because they are a QVariantMap too and would
// otherwise pass for an object.
QString kind_of(const QVariant& value) {
    if (is_plural_forms(value))
        return u"plural forms"_s;
    switch (value.typeId()) {
        case QMetaType::QVariantMap:
            return u"an object"_s;
        case QMetaType::QVariantList:
            return u"a list"_s;
        case QMetaType::QString:
            return u"a text"_s;
        case QMetaType::Bool:
            return u"a boolean"_s;
        default:
            // The other JSON kinds are handled above, so a valid value left here is a number of
            // some type. Integers and doubles thus count as the same kind.
            return value.isValid() ? u"a number"_s : u"null"_s;
    }
}

// Every member at every depth by its dotted path (list items as "[i]"), except the top-level
// literals table, which is compared by its source texts.
void flatten(const QVariant& node, const QString& path, QMap<QString, QVariant>* out) {
    // Containers are recorded as well as their members: {"a": {"b": "x"}} gives "a" and "a.b".
    // That lets check_locale report a text that became an object at the object's own path. The
    // root has an empty path and is left out.
    if (!path.isEmpty())
        out->insert(path, node);
    // Plural forms are kept whole as one entry. Languages differ in their categories, so a path
    // such as n.p.few would be reported as missing or extra without being a fault.
    if (node.typeId() == QMetaType::QVariantMap && !is_plural_forms(node)) {
        const QVariantMap map = node.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // A member named "literals" deeper in the tree is compared like the others.
            if (path.isEmpty() && it.key() == u"literals"_s)
                continue;
            flatten(it.value(), path.isEmpty() ? it.key() : path + u'.' + it.key(), out);
        }
    } else if (node.typeId() == QMetaType::QVariantList) {
        const QVariantList list = node.toList();
        // Items are matched by position, so a shorter list shows up as missing paths such as
        // "k[2]".
        for (qsizetype i = 0; i < list.size(); ++i)
            flatten(list[i], path + u"[%1]"_s.arg(i), out);
    }
}

// Takes the text by value because it is edited here. The result is a set: neither the order nor
// the number of uses matters, and a translation may repeat a placeholder.
QSet<QString> placeholders(QString text) {
    static const QRegularExpression field(u"\\{([A-Za-z_][A-Za-z0-9_]*)\\}"_s);
    // Doubled braces stand for literal ones and have to go before the search. "{{count}}" becomes
    // "count"; otherwise the inner "{count}" would be found as a placeholder.
    text.replace(u"{{"_s, QString()).replace(u"}}"_s, QString());
    QSet<QString> names;
    for (const QRegularExpressionMatch& m : field.globalMatch(text))
        names.insert(m.captured(1));
    return names;
}

// Faults of one translated text against its English source.
QStringList check_text(const QString& where, const QString& english, const QString& text) {
    QStringList problems;
    // An empty translation is accepted where the English text is empty as well.
    if (text.isEmpty() && !english.isEmpty())
        problems << u"%1 is empty"_s.arg(where);
    const QSet<QString> wanted = placeholders(english);
    const QSet<QString> found = placeholders(text);
    // The two differences tell apart what was lost and what was added. A misspelt name yields
    // both: {cuont} for {count} gives one "lacks" line and one "has" line.
    QStringList lacking = (wanted - found).values();
    QStringList foreign = (found - wanted).values();
    // A QSet has no fixed order, so the names are sorted to keep the messages the same from run to
    // run.
    lacking.sort();
    foreign.sort();
    for (const QString& name : lacking)
        problems << u"%1 lacks placeholder {%2}"_s.arg(where, name);
    for (const QString& name : foreign)
        problems << u"%1 has placeholder {%2}, which the English text lacks"_s.arg(where, name);
    // Required only where the English text has the name; a translation may add it elsewhere.
    if (english.contains(PRODUCT_NAME) && !text.contains(PRODUCT_NAME))
        problems << u"%1 lacks the product name \"%2\""_s.arg(where, PRODUCT_NAME);
    return problems;
}

// Plural forms give exactly the language's categories; "other" holds what the English
// "other" holds and no form holds more (a form may leave the number out: "two images").
QStringList check_plural_forms(const QString& where, const QString& code, const QVariantMap& english,
                               const QVariantMap& forms) {
    QStringList problems;
    QStringList given = forms.keys();
    QStringList wanted = plural::categories(code);
    // Both lists are sorted so that the comparison looks at the categories alone and not at the
    // order in which they are listed.
    std::sort(given.begin(), given.end());
    std::sort(wanted.begin(), wanted.end());
    if (given != wanted)
        problems << u"%1 gives the forms %2, the language uses %3"_s.arg(where, given.join(u", "_s),
                                                                         wanted.join(u", "_s));
    const QString other = english.value(u"other"_s).toString();
    // Only "other" gets the full check, with lost placeholders and the product name. The loop
    // below holds the remaining forms to less: not empty and nothing foreign.
    problems << check_text(where + u" (other)"_s, other, forms.value(u"other"_s).toString());
    // Forms are measured against the English "other", not against the English form of the same
    // name, because a language may have forms such as "few" that English lacks.
    const QSet<QString> allowed = placeholders(other);
    for (auto it = forms.cbegin(); it != forms.cend(); ++it) {
        const QString form = it.value().toString();
        if (form.isEmpty())
            problems << u"%1 (%2) is empty"_s.arg(where, it.key());
        QStringList foreign = (placeholders(form) - allowed).values();
        foreign.sort();
        for (const QString& name : std::as_const(foreign))
            problems << u"%1 (%2) has placeholder {%3}, which the English text lacks"_s.arg(where, it.key(), name);
    }
    return problems;
}

// Gives an invalid QVariant and fills *error when the file cannot be opened or parsed. A file that
// parses to something other than an object is returned as it is with *error untouched, so the
// caller has to test the type. error must not be null.
QVariant read_locale(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    try {
        return json::parse(file.readAll());
    } catch (const JsonError& e) {
        *error = QString::fromUtf8(e.what());
        return {};
    }
}

// Compares one locale with en.json and returns a line for each fault, or an empty list. The order
// is fixed: members missing or differing, extra members, then the same for literals.
// checkNamesFileAndKey relies on it. With the code "en" the file is compared with itself, which
// leaves the check of its plural forms and of its literals.
QStringList check_locale(const QString& dir, const QString& code) {
    const QString name = code + u".json"_s;
    QString error;
    const QVariant english = read_locale(QDir(dir).filePath(u"en.json"_s), &error);
    // Nothing can be compared without the English side, so this ends the check with a single line.
    // The same goes for the other file below.
    if (english.typeId() != QMetaType::QVariantMap)
        return {u"en.json: cannot be read as a JSON object: %1"_s.arg(error)};
    const QVariant other = read_locale(QDir(dir).filePath(name), &error);
    if (other.typeId() != QMetaType::QVariantMap)
        return {u"%1: cannot be read as a JSON object: %2"_s.arg(name, error)};

    QStringList problems;
    QMap<QString, QVariant> want;
    QMap<QString, QVariant> have;
    flatten(english, QString(), &want);
    flatten(other, QString(), &have);
    // QMap runs in key order, which keeps the messages sorted by path. A whole object that is
    // missing gives a line for itself and one for each path below it.
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
        const QString where = u"%1: '%2'"_s.arg(name, it.key());
        if (!have.contains(it.key())) {
            problems << u"%1 is missing"_s.arg(where);
            continue;
        }
        const QVariant& mine = have[it.key()];
        // The kinds are compared first because the checks that follow convert both values to the
        // same type. Where the kinds agree but are neither text nor plural forms, the values are
        // free to differ.
        if (kind_of(mine) != kind_of(it.value()))
            problems << u"%1 is %2, the English one %3"_s.arg(where, kind_of(mine),
                                                              kind_of(it.value()));
        else if (mine.typeId() == QMetaType::QString)
            problems << check_text(where, it.value().toString(), mine.toString());
        else if (is_plural_forms(mine))
            problems << check_plural_forms(where, code, it.value().toMap(), mine.toMap());
    }
    // The opposite direction finds paths that English does not have. Under a text that became an
    // object, the members are reported here.
    for (auto it = have.cbegin(); it != have.cend(); ++it) {
        if (!want.contains(it.key()))
            problems << u"%1: '%2' is not in en.json"_s.arg(name, it.key());
    }

    const QVariant english_literals = english.toMap().value(u"literals"_s);
    const QVariant literals = other.toMap().value(u"literals"_s);
    // The faults found so far are returned along with this line, so a missing table does not hide
    // them.
    if (english_literals.typeId() != QMetaType::QVariantMap)
        return problems << u"en.json: no literals table"_s;
    if (literals.typeId() != QMetaType::QVariantMap)
        return problems << u"%1: no literals table"_s.arg(name);
    const QVariantMap want_literals = english_literals.toMap();
    const QVariantMap have_literals = literals.toMap();
    // The key of a literal is the English text itself, so it serves as the source for check_text.
    // In en.json the value must equal its key; the comparison there takes the place of the text
    // check.
    for (auto it = want_literals.cbegin(); it != want_literals.cend(); ++it) {
        const QString where = u"%1: literal '%2'"_s.arg(name, it.key());
        // value() gives an invalid QVariant for an absent key, which kind_of would call null. The
        // test with contains() therefore comes first, to report it as missing.
        const QVariant mine = have_literals.value(it.key());
        if (!have_literals.contains(it.key()))
            problems << u"%1 is missing"_s.arg(where);
        else if (mine.typeId() != QMetaType::QString)
            problems << u"%1 is %2, not a text"_s.arg(where, kind_of(mine));
        else if (code == u"en"_s && mine.toString() != it.key())
            problems << u"%1 does not map to itself"_s.arg(where);
        else
            problems << check_text(where, it.key(), mine.toString());
    }
    for (auto it = have_literals.cbegin(); it != have_literals.cend(); ++it) {
        if (!want_literals.contains(it.key()))
            problems << u"%1: literal '%2' is not in en.json"_s.arg(name, it.key());
    }
    return problems;
}

// A small English file with one case for each check: a placeholder, the product name, plural forms
// and a literal. The rows of checkNamesFileAndKey are written against these paths and texts, so a
// change here must be carried into them.
const QByteArray FIXTURE_ENGLISH = R"({
  "a": {"b": "{count} items", "c": "Quarlo Clipboard is ready"},
  "n": {"p": {"one": "{count} image", "other": "{count} images"}},
  "literals": {"Open {name}": "Open {name}"}
})";

}  // namespace

class TestLocales : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shippedLocaleMatchesEnglish_data() {
        QTest::addColumn<QString>("code");
        // One row per language the program offers, so a newly listed language is checked without a
        // change here.
        for (const LanguageInfo& info : i18n::available_languages())
            QTest::newRow(qPrintable(info.code)) << info.code;
    }

    void shippedLocaleMatchesEnglish() {
        QFETCH(QString, code);
        const QString dir = paths::locale_dir();
        const QStringList problems = check_locale(dir, code);
        // The joined list is the failure message, so one run shows the faults of the whole file.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        // Matching en.json does not prove that the file can be used, so the Translator has to load
        // it as well.
        Translator translator(dir);
        QVERIFY(translator.load(code));
    }

    // Shipped texts that count a noun take the form their number needs.
    void countedTextsAgreeWithTheirNumber_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("expected");
        // Both helpers supply "count"; minutes() also passes the same number under the name
        // "minutes" for texts that show it that way.
        const auto count = [](int n) { return QVariantMap{{u"count"_s, n}}; };
        const auto minutes = [](int n) { return QVariantMap{{u"count"_s, n}, {u"minutes"_s, n}}; };
        QTest::newRow("es one selected") << u"es"_s << u"main.selected_count"_s << count(1) << u"1 seleccionado"_s;
        QTest::newRow("fr two selected") << u"fr"_s << u"main.selected_count"_s << count(2) << u"2 sélectionnés"_s;
        // In Russian 2 takes the "few" form. 21 in the next row takes "one", since it ends in 1
        // and is not 11, so a rule that asks only for n == 1 would fail there.
        QTest::newRow("ru delete 2 oldest")
            << u"ru"_s << u"settings.storage.cleanup_confirm"_s << count(2)
            << u"Удалить сейчас 2 самых старых элемента? Закреплённые и избранные сохранятся."_s;
        QTest::newRow("ru delete 21 oldest")
            << u"ru"_s << u"settings.storage.cleanup_confirm"_s << count(21)
            << u"Удалить сейчас 21 самый старый элемент? Закреплённые и избранные сохранятся."_s;
        // Arabic uses "few" when the last two digits are 3 to 10 and "many" when they are 11 to
        // 99, so the noun differs between 5 and 15 minutes.
        QTest::newRow("ar paused 5 minutes") << u"ar"_s << u"tray.paused_for"_s << minutes(5)
                                             << u"تم إيقاف التقاط الحافظة مؤقتًا لمدة 5 دقائق."_s;
        QTest::newRow("ar paused 15 minutes") << u"ar"_s << u"tray.paused_for"_s << minutes(15)
                                              << u"تم إيقاف التقاط الحافظة مؤقتًا لمدة 15 دقيقة."_s;
        // The number follows the noun after a colon, so the noun does not have to agree with it.
        QTest::newRow("ar header of 3 items") << u"ar"_s << u"main.count_items"_s << count(3) << u"العناصر: 3"_s;
    }
    void countedTextsAgreeWithTheirNumber() {
        QFETCH(QString, code);
        QFETCH(QString, key);
        QFETCH(QVariantMap, values);
        QFETCH(QString, expected);
        Translator translator(paths::locale_dir());
        QVERIFY(translator.load(code));
        QCOMPARE(translator.get(key, values), expected);
    }

    void checkNamesFileAndKey_data() {
        QTest::addColumn<QByteArray>("german");
        QTest::addColumn<QStringList>("expected");
        const QByteArray literals = R"("literals": {"Open {name}": "Öffne {name}"})";
        const QByteArray sound_n = R"({"p": {"one": "{count} Bild", "other": "{count} Bilder"}})";
        // Builds a German file from the "a" part and, if given, the "n" part. What a row does not
        // supply is sound, so its expected lines come from the part it sets. The lambda holds
        // references to the locals above and must not outlive this function.
        const auto with_a = [&](const QByteArray& a, const QByteArray& n = {}) -> QByteArray {
            return "{\"a\": " + a + ", \"n\": " + (n.isEmpty() ? sound_n : n) + ", " + literals + "}";
        };
        QTest::newRow("sound")
            << with_a(R"({"b": "{count} Elemente", "c": "Quarlo Clipboard ist bereit"})")
            << QStringList{};
        QTest::newRow("missing key") << with_a(R"({"b": "{count} Elemente"})")
                                     << QStringList{u"de.json: 'a.c' is missing"_s};
        QTest::newRow("extra key")
            << with_a(R"({"b": "{count} Elemente", "c": "Quarlo Clipboard", "d": "x"})")
            << QStringList{u"de.json: 'a.d' is not in en.json"_s};
        QTest::newRow("missing placeholder")
            << with_a(R"({"b": "Elemente", "c": "Quarlo Clipboard"})")
            << QStringList{u"de.json: 'a.b' lacks placeholder {count}"_s};
        QTest::newRow("doubled braces are no placeholder")
            << with_a(R"({"b": "{{count}} Elemente", "c": "Quarlo Clipboard"})")
            << QStringList{u"de.json: 'a.b' lacks placeholder {count}"_s};
        QTest::newRow("foreign placeholder")
            << with_a(R"({"b": "{count} von {total}", "c": "Quarlo Clipboard"})")
            << QStringList{
                   u"de.json: 'a.b' has placeholder {total}, which the English text lacks"_s};
        // One mistake gives two lines: the changed kind at a.c, then the new path a.c.x from the
        // search for extra members.
        QTest::newRow("text became object")
            << with_a(R"({"b": "{count} Elemente", "c": {"x": "Quarlo Clipboard"}})")
            << QStringList{u"de.json: 'a.c' is an object, the English one a text"_s,
                           u"de.json: 'a.c.x' is not in en.json"_s};
        QTest::newRow("product name translated")
            << with_a(R"({"b": "{count} Elemente", "c": "Quarlo-Zwischenablage ist bereit"})")
            << QStringList{u"de.json: 'a.c' lacks the product name \"Quarlo Clipboard\""_s};
        // with_a always adds the sound literals, so rows about the literals table write out the
        // whole file.
        QTest::newRow("literal placeholder lost")
            << QByteArray(R"({"a": {"b": "{count}", "c": "Quarlo Clipboard"}, "n": {"p": {"one": "{count}", "other": "{count}"}},
                             "literals": {"Open {name}": "Öffnen"}})")
            << QStringList{u"de.json: literal 'Open {name}' lacks placeholder {name}"_s};
        QTest::newRow("literal missing and extra")
            << QByteArray(R"({"a": {"b": "{count}", "c": "Quarlo Clipboard"}, "n": {"p": {"one": "{count}", "other": "{count}"}},
                             "literals": {"Open": "Öffnen"}})")
            << QStringList{u"de.json: literal 'Open {name}' is missing"_s,
                           u"de.json: literal 'Open' is not in en.json"_s};
        QTest::newRow("no literals table")
            << QByteArray(R"({"a": {"b": "{count}", "c": "Quarlo Clipboard"}, "n": {"p": {"one": "{count}", "other": "{count}"}}})")
            << QStringList{u"de.json: no literals table"_s};
        const QByteArray sound_a = R"({"b": "{count} Elemente", "c": "Quarlo Clipboard"})";
        // The forms are listed in alphabetical order because both lists are sorted before they are
        // compared. The text "x" has no placeholder, so it adds no second line.
        QTest::newRow("plural form the language lacks")
            << with_a(sound_a, R"({"p": {"one": "{count} Bild", "few": "x", "other": "{count} Bilder"}})")
            << QStringList{u"de.json: 'n.p' gives the forms few, one, other, the language uses one, other"_s};
        // "ein Bild" may do without the number, so only "other" is reported.
        QTest::newRow("plural other loses the count")
            << with_a(sound_a, R"({"p": {"one": "ein Bild", "other": "Bilder"}})")
            << QStringList{u"de.json: 'n.p' (other) lacks placeholder {count}"_s};
        // The missing {count} in "one" is no fault; the foreign {total} is.
        QTest::newRow("plural form with a foreign placeholder")
            << with_a(sound_a, R"({"p": {"one": "{total} Bild", "other": "{count} Bilder"}})")
            << QStringList{u"de.json: 'n.p' (one) has placeholder {total}, which the English text lacks"_s};
        QTest::newRow("plain text where English has plural forms")
            << with_a(sound_a, R"({"p": "{count} Bilder"})")
            << QStringList{u"de.json: 'n.p' is a text, the English one plural forms"_s};
        // The expected text stops before the parser's message, which follows the colon.
        QTest::newRow("invalid JSON") << QByteArray(R"({"a": )")
                                      << QStringList{u"de.json: cannot be read as a JSON object"_s};
    }

    void checkNamesFileAndKey() {
        QFETCH(QByteArray, german);
        QFETCH(QStringList, expected);
        // A directory of its own for each row, removed with its files when the slot ends.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        test::writeFile(dir.filePath(u"en.json"_s), FIXTURE_ENGLISH);
        test::writeFile(dir.filePath(u"de.json"_s), german);
        // The fixture has to pass against itself first. Otherwise a fault in the English text
        // could be taken for one in the German file.
        QCOMPARE(check_locale(dir.path(), u"en"_s), QStringList{});
        // The number of lines is checked before the loop, which uses the same index for both lists
        // and would run past the end of a shorter expected list.
        const QStringList problems = check_locale(dir.path(), u"de"_s);
        // Parse errors end with the parser's own wording, so rows give the start of each line.
        QVERIFY2(problems.size() == expected.size(), qPrintable(problems.join(u'\n')));
        for (qsizetype i = 0; i < problems.size(); ++i)
            QVERIFY2(problems[i].startsWith(expected[i]), qPrintable(problems[i]));
    }
};

}  // namespace test_locales

QUARLO_TEST_GUILESS_MAIN(test_locales::TestLocales)
#include "test_locales.moc"
