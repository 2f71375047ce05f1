/*
 * Checks the translator both as an object of its own and through the i18n functions, which share
 * one translator for the whole process. Tests write small locale files into a new folder, load a
 * language, then compare the texts, warnings and current language that result. They follow a text
 * from the choice of language through file loading and its fallbacks to key lookup, plural choice,
 * placeholder filling and brand name replacement. Since the shared translator outlives each test,
 * the test of the state before init has to come first, and later ones call init themselves before
 * using it.
 */
#include <QDir>
#include <QtTest>
#include <stdexcept>

#include "support/test_environment.h"
#include "utils/config_manager.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_translator {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;
using quarlo::test::writeFile;

namespace {

// Sets LANG and LANGUAGE for one test (a null value unsets), restoring them afterwards.
class LocaleEnv {
public:
    LocaleEnv(const QString& lang, const QString& language) {
        // Both values are saved before either is changed. The order here fixes the indexes the
        // destructor uses: 0 is LANG, 1 is LANGUAGE.
        for (const char* name : {"LANG", "LANGUAGE"})
            saved_.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                          : std::nullopt);
        apply("LANG", lang);
        apply("LANGUAGE", language);
    }
    ~LocaleEnv() {
        restore("LANG", saved_[0]);
        restore("LANGUAGE", saved_[1]);
    }

private:
    // Null and empty differ: null removes the variable, while an empty text leaves it set to
    // nothing. The rows for an unset and an empty LANG rely on this.
    static void apply(const char* name, const QString& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    static void restore(const char* name, const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // nullopt records that the variable was not set, so that the destructor removes it again and
    // does not leave it empty.
    QList<std::optional<QByteArray>> saved_;
};

// moc reads raw strings as code, and this one closes more braces than it opens.
#ifndef Q_MOC_RUN
const QByteArray RICH_ENGLISH = R"({
  "plain": "Plain text",
  "count": "{count} items",
  "greeting": "Hello {name}",
  "braces": "Use {{name}} for {name}",
  "stray": "Closing } alone {name}",
  "top": "A text",
  "brand": "쿼를로 클립보드",
  "group": {"inner": {"text": "Deep"}, "number": 5, "list": [1, "two"], "empty": null},
  "literals": {
    "Settings": "Einstellungen",
    "Wait... done": "Warte... fertig",
    "Blank": "",
    "About": "Über 쿼를로"
  }
})";
#endif

}  // namespace

class TestTranslator : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;

    QString localeDir() const { return env_->path(u"locales"_s); }
    void writeLocale(const QString& code, const QByteArray& bytes) const {
        writeFile(localeDir() + u'/' + code + u".json"_s, bytes);
    }
    // One file per supported language whose "probe" names the file it came from.
    void writeProbeLocales() const {
        // Reading "probe" tells which file was loaded. The empty "literals" table is there because
        // a literal lookup warns when a file has none.
        for (const LanguageInfo& info : i18n::available_languages())
            writeLocale(info.code, "{\"probe\": \"" + info.code.toUtf8() + "\", \"literals\": {}}");
    }

private Q_SLOTS:
    void init() { env_ = std::make_unique<test::TestEnvironment>(); }
    void cleanup() { env_.reset(); }

    // Runs first: nothing has called i18n::init in this process yet.
    void beforeInitOnlyLiteralsAndLanguageWork() {
        // QtTest runs the slots in the order they are declared, so a test that calls init must not
        // be placed above this one. The exception is caught by hand because its text is checked
        // too; the macro below checks just the type.
        try {
            i18n::get(u"plain"_s);
            QFAIL("get did not fail before init");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     u"i18n not initialized - call i18n.init() at startup."_s);
        }
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, i18n::data(u"plain"_s));
        // Without a loaded language a literal comes back as it was given, apart from brand names,
        // which are replaced even now.
        QCOMPARE(i18n::literal(u"Settings"_s), u"Settings"_s);
        QCOMPARE(i18n::literal(u"쿼를로 클립보드"_s), u"Quarlo Clipboard"_s);
        QCOMPARE(i18n::literal(QString()), QString());
        QCOMPARE(i18n::current_language(), u"en"_s);
        QVERIFY(!i18n::is_rtl());
    }

    void initChoosesLanguage_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        // A null text, which LocaleEnv takes as a request to remove the variable.
        const QString unset;
        QTest::newRow("setting zh_CN") << u"zh_CN"_s << unset << unset << u"zh_CN"_s;
        // A setting has to match a language code exactly. The same zh-CN in LANG is accepted
        // further down, where hyphens and letter case are evened out.
        QTest::newRow("setting zh-CN is unknown") << u"zh-CN"_s << unset << unset << u"en"_s;
        QTest::newRow("setting zh_cn is unknown") << u"zh_cn"_s << unset << unset << u"en"_s;
        // An unknown setting ends in English and does not go on to the environment, although LANG
        // names a supported language here.
        QTest::newRow("setting unknown") << u"xx"_s << u"de_DE.UTF-8"_s << unset << u"en"_s;
        QTest::newRow("setting beats LANG") << u"ko"_s << u"fr_FR.UTF-8"_s << unset << u"ko"_s;
        // From here on the setting is empty, which asks for detection. pt_BR is not in the
        // language table, so the region is dropped and pt is used; zh_CN is in it and stays whole.
        QTest::newRow("LANG pt_BR.UTF-8") << u""_s << u"pt_BR.UTF-8"_s << unset << u"pt"_s;
        QTest::newRow("LANG zh-CN.UTF-8") << u""_s << u"zh-CN.UTF-8"_s << unset << u"zh_CN"_s;
        QTest::newRow("LANG upper-case") << u""_s << u"FR-ca"_s << unset << u"fr"_s;
        QTest::newRow("LANG unset, LANGUAGE uk") << u""_s << unset << u"uk"_s << u"uk"_s;
        // An empty LANG is passed over just like an unset one.
        QTest::newRow("LANG empty, LANGUAGE uk") << u""_s << u""_s << u"uk"_s << u"uk"_s;
        QTest::newRow("LANG beats LANGUAGE") << u""_s << u"ja_JP.UTF-8"_s << u"uk"_s << u"ja"_s;
        QTest::newRow("LANGUAGE list") << u""_s << unset << u"zh_CN:zh:en"_s << u"zh_CN"_s;
    }

    void initChoosesLanguage() {
        QFETCH(QString, setting);
        QFETCH(QString, lang);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        writeProbeLocales();
        // Has to stay alive until init() has read the environment, and puts the old values back
        // when the row ends.
        LocaleEnv locale_env(lang, language);
        const Translator& translator = i18n::init(localeDir(), setting);
        // The returned translator, the current language and the text from the loaded file must
        // agree; the last one shows that the right file was read and not just the right code
        // recorded.
        QCOMPARE(translator.language(), expected);
        QCOMPARE(i18n::current_language(), expected);
        QCOMPARE(i18n::get(u"probe"_s), expected);
    }

    void detectionFallsBackToPlatformLocale_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("expected");
        // Neither zh_TW nor plain zh is a supported code, so LANG yields nothing, the empty
        // LANGUAGE is passed over and the platform's de_DE gives de.
        QTest::newRow("zh_TW goes on to platform")
            << u"zh_TW.UTF-8"_s << u""_s << u"de_DE"_s << u"de"_s;
        // Simplified Chinese is not used in place of zh_TW; with no source left the result is
        // English.
        QTest::newRow("zh_TW everywhere") << u"zh_TW.UTF-8"_s << u""_s << u"zh_TW"_s << u"en"_s;
        QTest::newRow("C locale") << u"C.UTF-8"_s << u""_s << u"C"_s << u"en"_s;
        QTest::newRow("nothing at all") << u""_s << u""_s << u""_s << u"en"_s;
        QTest::newRow("platform full code") << u""_s << u""_s << u"zh_CN"_s << u"zh_CN"_s;
        QTest::newRow("platform with hyphen") << u""_s << u""_s << u"pt-BR"_s << u"pt"_s;
        // An unknown language in LANGUAGE does not end the search either: eo is passed over, and
        // ar_EG loses its region.
        QTest::newRow("LANGUAGE unknown") << u""_s << u"eo"_s << u"ar_EG"_s << u"ar"_s;
    }

    void detectionFallsBackToPlatformLocale() {
        QFETCH(QString, lang);
        QFETCH(QString, language);
        QFETCH(QString, platform);
        QFETCH(QString, expected);
        // The three sources are passed in directly, so this needs neither a changed environment
        // nor locale files.
        QCOMPARE(i18n::detect_language(lang, language, platform), expected);
    }

    void initReadsLanguageSetting() {
        writeProbeLocales();
        // The environment says Korean throughout, so a result of ko shows that detection ran and
        // ja that the setting won.
        LocaleEnv locale_env(u"ko_KR.UTF-8"_s, QString());
        ConfigManager settings(env_->path(u"app/config.json"_s),
                               env_->path(u"install/install_defaults.json"_s));
        QCOMPARE(i18n::init(localeDir(), settings).language(), u"ko"_s);
        // A stored null means the same as no setting: the language is detected.
        QVERIFY(settings.set(u"language"_s, QVariant()));
        QCOMPARE(i18n::init(localeDir(), settings).language(), u"ko"_s);
        // Calling init again takes up the changed setting; no new process is needed.
        QVERIFY(settings.set(u"language"_s, u"ja"_s));
        QCOMPARE(i18n::init(localeDir(), settings).language(), u"ja"_s);
    }

    void loadFailuresFallBackWithoutCrash_data() {
        QTest::addColumn<QByteArray>("german");   // null: no de.json
        QTest::addColumn<QByteArray>("english");  // null: no en.json
        QTest::addColumn<bool>("germanIsFolder");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QStringList>("messages");
        const QByteArray good_en = R"({"probe": "en", "literals": {}})";
        const QString failed_de = u"Failed to load locale file .*/de\\.json: .+"_s;
        // The key itself, which get() returns when there is no text for it. A German file that
        // exists but cannot be used ends here even with a good English file beside it; only a
        // missing German file brings in the English one.
        const QString failed = u"probe"_s;
        QTest::newRow("invalid JSON")
            << QByteArray(R"({"probe": )") << good_en << false << failed << QStringList{failed_de};
        // An empty but non-null array, so an empty de.json is written; the null array in later
        // rows writes no file at all.
        QTest::newRow("empty file")
            << QByteArray("") << good_en << false << failed << QStringList{failed_de};
        QTest::newRow("top level is a list")
            << QByteArray(R"(["probe"])") << good_en << false << failed << QStringList{failed_de};
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"probe\": \"de\"}") << good_en
                                         << false << failed << QStringList{failed_de};
        QTest::newRow("broken UTF-8") << QByteArray("{\"probe\": \"d\xC3\"}") << good_en << false
                                      << failed << QStringList{failed_de};
        // Something exists under the name but cannot be read as a file, so this counts as a failed
        // load and not as a missing file.
        QTest::newRow("a folder in its place")
            << QByteArray() << good_en << true << failed << QStringList{failed_de};
        QTest::newRow("missing file uses English")
            << QByteArray() << good_en << false << u"en"_s
            << QStringList{u"Locale file not found: .*/de\\.json - using fallback\\."_s};
        // Two messages are due: a warning for the missing German file, then a critical one for the
        // English file tried in its place.
        QTest::newRow("missing file, English damaged")
            << QByteArray() << QByteArray("{") << false << failed
            << QStringList{u"Locale file not found: .*/de\\.json - using fallback\\."_s,
                           u"Failed to load locale file .*/en\\.json: .+"_s};
        // The missing English file is reported as a failed load, since there is nothing further to
        // fall back to.
        QTest::newRow("missing file, English missing")
            << QByteArray() << QByteArray() << false << failed
            << QStringList{u"Locale file not found: .*/de\\.json - using fallback\\."_s,
                           u"Failed to load locale file .*/en\\.json: .+"_s};
    }

    void loadFailuresFallBackWithoutCrash() {
        QFETCH(QByteArray, german);
        QFETCH(QByteArray, english);
        QFETCH(bool, germanIsFolder);
        QFETCH(QString, probe);
        QFETCH(QStringList, messages);
        // Made here because some rows write no file, and the folder would otherwise not exist for
        // them.
        QDir().mkpath(localeDir());
        if (!german.isNull())
            writeLocale(u"de"_s, german);
        if (germanIsFolder)
            QVERIFY(QDir().mkpath(localeDir() + u"/de.json"_s));
        if (!english.isNull())
            writeLocale(u"en"_s, english);
        // The message type has to match as well as the text: failed loads are critical, a missing
        // file with a fallback is a warning.
        for (const QString& message : messages)
            QTest::ignoreMessage(message.startsWith(u"Failed"_s) ? QtCriticalMsg : QtWarningMsg,
                                 QRegularExpression(message));

        Translator translator(localeDir());
        // False in every row, even where English was loaded, because the German that was asked for
        // is not in use.
        QVERIFY(!translator.load(u"de"_s));
        QCOMPARE(translator.language(), u"en"_s);
        QCOMPARE(translator.get(u"probe"_s), probe);
        // The key comes back unchanged when it has no text; the values given with it play no part.
        QCOMPARE(translator.get(u"backup.messages.completed"_s, {{u"filename"_s, u"x.db"_s}}),
                 u"backup.messages.completed"_s);
        QCOMPARE(translator.literal(u"Settings"_s), u"Settings"_s);
    }

    void loadReportsWhetherRequestedCodeLoaded() {
        writeProbeLocales();
        Translator translator(localeDir());
        QVERIFY(translator.load(u"zh_CN"_s));
        QCOMPARE(translator.get(u"probe"_s), u"zh_CN"_s);
        // Refusing the code is not without effect: the Chinese texts loaded before are replaced by
        // the English ones.
        QVERIFY(!translator.load(u"zh-CN"_s));
        QCOMPARE(translator.language(), u"en"_s);
        QCOMPARE(translator.get(u"probe"_s), u"en"_s);
        // Asking for English itself succeeds, so false above means that the requested code was not
        // loaded, not that English is in use.
        QVERIFY(translator.load(u"en"_s));
    }

    void getFillsAndFallsBack_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("warnings");
        const QVariantMap none;
        // A key that leads nowhere gives two warnings: one from the search for it, one because the
        // result is not a text.
        const auto not_found = [](const QString& key) {
            return QStringList{u"Translation key not found: '%1'"_s.arg(key),
                               u"Translation key '%1' does not resolve to a string."_s.arg(key)};
        };
        QTest::newRow("nested key") << u"group.inner.text"_s << none << u"Deep"_s << QStringList{};
        // Without values the text is not formatted at all, so single and doubled braces stay as
        // they are in the file.
        QTest::newRow("no values keeps braces")
            << u"count"_s << none << u"{count} items"_s << QStringList{};
        QTest::newRow("count filled")
            << u"count"_s << QVariantMap{{u"count"_s, 5}} << u"5 items"_s << QStringList{};
        // With values, doubled braces become single ones and are not filled: {{name}} turns into
        // {name}, while {name} turns into x.
        QTest::newRow("doubled braces") << u"braces"_s << QVariantMap{{u"name"_s, u"x"_s}}
                                        << u"Use {name} for x"_s << QStringList{};
        QTest::newRow("doubled braces kept without values")
            << u"braces"_s << none << u"Use {{name}} for {name}"_s << QStringList{};
        QTest::newRow("extra values ignored")
            << u"greeting"_s << QVariantMap{{u"name"_s, u"Ann"_s}, {u"unused"_s, 1}}
            << u"Hello Ann"_s << QStringList{};
        // A missing value leaves the whole text as it stands in the file and does not put a blank
        // in its place.
        QTest::newRow("missing value leaves text unfilled")
            << u"greeting"_s << QVariantMap{{u"other"_s, 1}} << u"Hello {name}"_s
            << QStringList{u"Missing placeholder name in key 'greeting'."_s};
        QTest::newRow("stray brace leaves text unfilled")
            << u"stray"_s << QVariantMap{{u"name"_s, u"x"_s}} << u"Closing } alone {name}"_s
            << QStringList{u"Malformed placeholder in key 'stray'."_s};
        // "top" is a text and has no members, so the search cannot go on to "sub".
        QTest::newRow("first part names a text")
            << u"top.sub"_s << none << u"top.sub"_s << not_found(u"top.sub"_s);
        QTest::newRow("missing key")
            << u"no.such.key"_s << none << u"no.such.key"_s << not_found(u"no.such.key"_s);
        // The key exists here, so only the second of the two warnings is due; the same goes for
        // the number below.
        QTest::newRow("object is not a text")
            << u"group.inner"_s << none << u"group.inner"_s
            << QStringList{u"Translation key 'group.inner' does not resolve to a string."_s};
        QTest::newRow("number is not a text")
            << u"group.number"_s << none << u"group.number"_s
            << QStringList{u"Translation key 'group.number' does not resolve to a string."_s};
        QTest::newRow("brand name in text")
            << u"brand"_s << none << u"Quarlo Clipboard"_s << QStringList{};
        // The brand name arrives with the value and not with the text, so the replacement has to
        // cover the filled-in result.
        QTest::newRow("brand name in value")
            << u"greeting"_s << QVariantMap{{u"name"_s, u"クアルロ"_s}} << u"Hello Quarlo"_s
            << QStringList{};
    }

    void getFillsAndFallsBack() {
        QFETCH(QString, key);
        QFETCH(QVariantMap, values);
        QFETCH(QString, expected);
        QFETCH(QStringList, warnings);
        writeLocale(u"en"_s, RICH_ENGLISH);
        Translator translator(localeDir());
        QVERIFY(translator.load(u"en"_s));
        for (const QString& warning : warnings)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        QCOMPARE(translator.get(key, values), expected);
    }

    void dataReturnsRawMembers() {
        writeLocale(u"en"_s, RICH_ENGLISH);
        Translator translator(localeDir());
        QVERIFY(translator.load(u"en"_s));
        QCOMPARE(translator.data(u"group.list"_s), QVariant(QVariantList{1, u"two"_s}));
        QCOMPARE(translator.data(u"group.number"_s).toInt(), 5);
        QCOMPARE(translator.data(u"group.inner"_s).toMap().value(u"text"_s), u"Deep"_s);
        // data() hands out what the file holds: the brand name is not replaced, unlike in get().
        QCOMPARE(translator.data(u"brand"_s).toString(), u"쿼를로 클립보드"_s);
        // A null member counts as found, so it gives the default without the warning that a
        // missing key causes.
        QCOMPARE(translator.data(u"group.empty"_s, u"fallback"_s), u"fallback"_s);
        QVERIFY(!translator.data(u"group.empty"_s).isValid());
        QTest::ignoreMessage(QtWarningMsg, "Translation key not found: 'group.gone'");
        QCOMPARE(translator.data(u"group.gone"_s, 7), QVariant(7));
    }

    void literalLooksUpExactText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << u""_s << u""_s;
        QTest::newRow("translated") << u"Settings"_s << u"Einstellungen"_s;
        // The text is looked up as one key; split at its dots, as get() does with keys, it would
        // not be found.
        QTest::newRow("dots are not key parts") << u"Wait... done"_s << u"Warte... fertig"_s;
        QTest::newRow("not in table") << u"Unknown"_s << u"Unknown"_s;
        // An empty translation is treated as none, so the source text is shown and not a blank.
        QTest::newRow("empty translation") << u"Blank"_s << u"Blank"_s;
        QTest::newRow("brand in translation") << u"About"_s << u"Über Quarlo"_s;
        QTest::newRow("brand in source text")
            << u"クアルロ クリップボード"_s << u"Quarlo Clipboard"_s;
    }

    void literalLooksUpExactText() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The table is stored as German, although its name says English; the tests reuse it under
        // several codes.
        writeLocale(u"de"_s, RICH_ENGLISH);
        i18n::init(localeDir(), u"de"_s);
        QCOMPARE(i18n::literal(text), expected);
    }

    void literalWithoutTableWarnsAndKeepsText() {
        writeLocale(u"de"_s, R"({"probe": "de"})");
        i18n::init(localeDir(), u"de"_s);
        // Registered after init, so the warning has to come from the lookup and not from loading
        // the file.
        QTest::ignoreMessage(QtWarningMsg, "Translation key not found: 'literals'");
        QCOMPARE(i18n::literal(u"Settings"_s), u"Settings"_s);
    }

    void brandNamesReplacedInOrder_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The phrase has to be replaced before the bare name it begins with, or it would no longer
        // be there to match.
        QTest::newRow("Korean phrase before bare name (rows 9, 10)")
            << u"쿼를로 클립보드 열기"_s << u"Quarlo Clipboard 열기"_s;
        QTest::newRow("Korean bare name") << u"쿼를로 설정"_s << u"Quarlo 설정"_s;
        QTest::newRow("Korean two-word clipboard")
            << u"Quarlo 클립 보드"_s << u"Quarlo Clipboard"_s;
        QTest::newRow("Chinese joined") << u"打开夸洛剪贴板"_s << u"打开Quarlo Clipboard"_s;
        // The bare name is replaced in Korean, Japanese, Hindi and Cyrillic but not in Chinese,
        // where just the longer names are.
        QTest::newRow("Chinese bare name stays") << u"夸洛"_s << u"夸洛"_s;
        QTest::newRow("Chinese app") << u"夸洛应用"_s << u"Quarlo App"_s;
        QTest::newRow("Japanese phrase and bare name")
            << u"クアルロ クリップボードとクアルロ"_s << u"Quarlo ClipboardとQuarlo"_s;
        QTest::newRow("Japanese app") << u"Quarlo アプリ"_s << u"Quarlo App"_s;
        // The word for the clipboard stands before the name in Arabic, so the replacement also
        // changes the word order.
        QTest::newRow("Arabic") << u"فتح الحافظة Quarlo"_s << u"فتح Quarlo Clipboard"_s;
        QTest::newRow("Hindi phrase and bare name")
            << u"क्वार्लो ऐप और क्वार्लो"_s << u"Quarlo App और Quarlo"_s;
        QTest::newRow("Cyrillic phrase and bare name")
            << u"Кварло Clipboard и Кварло"_s << u"Quarlo Clipboard и Quarlo"_s;
        QTest::newRow("Turkish possessive")
            << u"Quarlo Panosu ve Quarlo Uygulaması"_s << u"Quarlo Clipboard ve Quarlo App"_s;
        QTest::newRow("Turkish clipboard in plain ASCII")
            << u"Quarlo Panosu"_s << u"Quarlo Clipboard"_s;
        // Text that already uses the Latin name passes through unchanged.
        QTest::newRow("Latin name untouched")
            << u"Über Quarlo Clipboard"_s << u"Über Quarlo Clipboard"_s;
    }

    void brandNamesReplacedInOrder() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // A text that is nothing but a placeholder sends the same input through get() as a filled
        // value, while the empty table makes literal() fall back to its source text. Both paths
        // must give the same result.
        writeLocale(u"en"_s, R"({"literals": {}, "text": "{value}"})");
        const Translator& translator = i18n::init(localeDir(), u"en"_s);
        QCOMPARE(i18n::literal(text), expected);
        QCOMPARE(translator.get(u"text"_s, {{u"value"_s, text}}), expected);
    }

    void languageTable() {
        const QList<LanguageInfo>& languages = i18n::available_languages();
        QStringList codes;
        for (const LanguageInfo& info : languages)
            codes.append(info.code);
        // The order is checked along with the codes, so adding, removing or moving a language
        // means changing this list too.
        QCOMPARE(codes, (QStringList{u"en"_s, u"de"_s, u"fr"_s, u"id"_s, u"zh_CN"_s, u"ru"_s,
                                     u"ko"_s, u"ja"_s, u"es"_s, u"ar"_s, u"it"_s, u"uk"_s, u"tr"_s,
                                     u"hi"_s, u"pt"_s, u"pl"_s}));
        // Arabic is the one right-to-left language in the table.
        for (const LanguageInfo& info : languages)
            QCOMPARE(info.rtl, info.code == u"ar"_s);
        QCOMPARE(i18n::language_name(u"zh_CN"_s), u"Chinese (Simplified)"_s);
        // The second argument asks for the language's name in its own script.
        QCOMPARE(i18n::language_name(u"zh_CN"_s, true), u"简体中文"_s);
        // A code outside the table is returned as its own name.
        QCOMPARE(i18n::language_name(u"xx"_s, true), u"xx"_s);
        QVERIFY(i18n::is_rtl(u"ar"_s));
        QVERIFY(!i18n::is_rtl(u"xx"_s));

        writeProbeLocales();
        i18n::init(localeDir(), u"ar"_s);
        QVERIFY(i18n::is_rtl());
        // Hebrew is written right to left but is not in the table, so init falls back to English
        // and the direction is left to right.
        i18n::init(localeDir(), u"he"_s);
        QVERIFY(!i18n::is_rtl());
    }

    // A text of plural forms gives the one the language uses for "count"; a form the file
    // lacks falls back to "other", and an object that is not plural forms is no text.
    void pluralFormsFollowTheCount_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("expected");
        const auto count = [](const QVariant& n) { return QVariantMap{{u"count"_s, n}}; };
        QTest::newRow("en one") << u"en"_s << u"skipped"_s << count(1) << u"skipped 1 image"_s;
        QTest::newRow("en other") << u"en"_s << u"skipped"_s << count(2) << u"skipped 2 images"_s;
        QTest::newRow("en zero") << u"en"_s << u"skipped"_s << count(0) << u"skipped 0 images"_s;
        // The count is passed as text to keep its decimal place: English uses the singular for 1
        // but the plural for 1.0.
        QTest::newRow("en decimal") << u"en"_s << u"days"_s << count(u"1.0"_s) << u"1.0 days"_s;
        // With no count to choose by, the "other" form is used, and its placeholder stays because
        // there are no values.
        QTest::newRow("en without count") << u"en"_s << u"skipped"_s << QVariantMap{} << u"skipped {count} images"_s;
        // Polish goes by the last digits: 22 ends in 2 and takes "few", but 12 to 14 are an
        // exception, so 12 in the next row takes "many".
        QTest::newRow("pl few") << u"pl"_s << u"skipped"_s << count(22) << u"pominięto 22 obrazy"_s;
        QTest::newRow("pl many") << u"pl"_s << u"skipped"_s << count(12) << u"pominięto 12 obrazów"_s;
        QTest::newRow("pl one") << u"pl"_s << u"skipped"_s << count(1) << u"pominięto 1 obraz"_s;
        // The form for two says the number in words and has no placeholder; the unused count is no
        // error.
        QTest::newRow("ar two, without the number") << u"ar"_s << u"skipped"_s << count(2) << u"تخطي صورتين"_s;
        // Arabic puts 11 under "many", which the Arabic file below does not have.
        QTest::newRow("ar many falls back to other") << u"ar"_s << u"skipped"_s << count(11) << u"تخطي 11 صورة"_s;
        // The object has a member called "one", but next to it "text", which is no plural form,
        // and it has no "other". The key is returned.
        QTest::newRow("not plural forms") << u"en"_s << u"group"_s << count(1) << u"group"_s;
    }
    void pluralFormsFollowTheCount() {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QVariantMap, values);
        QFETCH(QString, expected);
        // Written under the row's language code first; for Polish and Arabic the file is then
        // replaced by one with the forms those languages need.
        writeLocale(language, R"({
          "skipped": {"one": "skipped {count} image", "other": "skipped {count} images"},
          "days": {"one": "{count} day", "other": "{count} days"},
          "group": {"one": "x", "text": "y"}
        })");
        if (language == u"pl")
            writeLocale(language, R"({"skipped": {"one": "pominięto {count} obraz", "few": "pominięto {count} obrazy",
                                      "many": "pominięto {count} obrazów", "other": "pominięto {count} obrazu"}})");
        if (language == u"ar")
            writeLocale(language, R"({"skipped": {"one": "تخطي صورة واحدة", "two": "تخطي صورتين",
                                      "other": "تخطي {count} صورة"}})");
        i18n::init(localeDir(), language);
        QCOMPARE(i18n::get(key, values), expected);
    }

    void lookupsAfterInitTouchNoFile() {
        writeLocale(u"ja"_s, RICH_ENGLISH);
        i18n::init(localeDir(), u"ja"_s);
        // With the folder gone, a lookup that went back to the disk would fail, so the texts must
        // all have been loaded by init().
        QVERIFY(QDir(localeDir()).removeRecursively());
        QCOMPARE(i18n::get(u"count"_s, {{u"count"_s, 3}}), u"3 items"_s);
        QCOMPARE(i18n::data(u"group.inner.text"_s), QVariant(u"Deep"_s));
        QCOMPARE(i18n::literal(u"Settings"_s), u"Einstellungen"_s);
        QCOMPARE(i18n::current_language(), u"ja"_s);
    }
};

}  // namespace test_translator

QUARLO_TEST_GUILESS_MAIN(test_translator::TestTranslator)
#include "test_translator.moc"
