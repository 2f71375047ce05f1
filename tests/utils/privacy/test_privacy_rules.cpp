#include "utils/privacy_rules.h"

#include <QElapsedTimer>
#include <QtTest>
#include "support/test_suite.h"

namespace test_privacy_rules {

using namespace quarlo;

namespace {

QVariantMap patterns(const QStringList& names) {
    return {{QStringLiteral("privacy_enabled_patterns"), names}};
}

}  // namespace

class TestPrivacyRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void builtinPatterns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::newRow("otp at end with full stop") << "otp" << "Your code is 482913." << true;
        QTest::newRow("otp seven digits") << "otp" << "ref 4829131" << false;
        QTest::newRow("otp arabic-indic digits") << "otp" << QStringLiteral("رمز ٤٨٢٩١٣") << true;
        QTest::newRow("card luhn ok, spaced") << "credit_card" << "pay 4111 1111 1111 1111 now" << true;
        QTest::newRow("card luhn ok, hyphens") << "credit_card" << "5500-0000-0000-0004" << true;
        QTest::newRow("card luhn fails") << "credit_card" << "4111 1111 1111 1112" << false;
        QTest::newRow("card equal digits") << "credit_card" << "0000000000000000" << false;
        QTest::newRow("card too short") << "credit_card" << "411111111111" << false;
        QTest::newRow("email") << "email" << "write to Ana.B+tag@Example.co.uk today" << true;
        QTest::newRow("email no tld") << "email" << "user@localhost" << false;
        QTest::newRow("phone") << "phone" << "call +1 (555) 123-4567" << true;
        QTest::newRow("phone too short") << "phone" << "tel 123-45" << false;
        QTest::newRow("phone inside word") << "phone" << "id x5551234567y" << false;
        QTest::newRow("api key") << "api_key" << "API_abcdEFGH12345678" << true;
        QTest::newRow("secret key prefix") << "api_key" << "sk-abcdefghijklmnop1234" << true;
        QTest::newRow("api key short") << "api_key" << "token_abc123" << false;
        QTest::newRow("jwt") << "jwt" << "Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig-nat_ure" << true;
        QTest::newRow("jwt two segments") << "jwt" << "eyJhbGciOi.eyJzdWIi" << false;
        QTest::newRow("private key") << "private_key" << "-----BEGIN OPENSSH PRIVATE KEY-----\nb3Bl" << true;
        QTest::newRow("private key plain") << "private_key" << "-----BEGIN PRIVATE KEY-----" << true;
        QTest::newRow("public key") << "private_key" << "-----BEGIN PUBLIC KEY-----" << false;
        QTest::newRow("private key lower case") << "private_key" << "-----begin private key-----" << false;
        QTest::newRow("password") << "password_like" << "Tr0ub4dor&3" << true;
        QTest::newRow("password word") << "password_like" << "password" << false;
        QTest::newRow("password last 64 of a sentence")
            << "password_like"
            << "this opening part is all lower case and has no digits at all ok.. The end is 2 Go." << true;
        QTest::newRow("password on earlier line only") << "password_like" << "Tr0ub4dor&3\nplain words here" << false;
        QTest::newRow("password final line break ignored") << "password_like" << "Tr0ub4dor&3\n" << true;
        QTest::newRow("unknown name") << "ssn" << "123-45-6789" << false;
    }
    void builtinPatterns() {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, found);
        QCOMPARE(builtin_pattern_matches(pattern, text), found);
        const PrivacyDecision decision = should_store_clip(text, {}, {}, QStringLiteral("text"), patterns({pattern}));
        QCOMPARE(decision.allow, !found);
        QCOMPARE(decision.reason, found ? QStringLiteral("pattern:") + pattern : QString());
    }

    void qualityRules_data() {
        QTest::addColumn<QVariantMap>("config");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        const QVariantMap punct{{QStringLiteral("smart_skip_punctuation_only"), true},
                                {QStringLiteral("smart_skip_single_char"), true}};
        QTest::newRow("punctuation") << punct << "!?" << "punctuation_only";
        QTest::newRow("punctuation wins over single char") << punct << " ! " << "punctuation_only";
        QTest::newRow("single char") << punct << "a" << "single_char";
        QTest::newRow("emoji is one character") << punct << QStringLiteral("😀x") << "";
        QTest::newRow("underscore is a word character") << punct << "__" << "";
        const QVariantMap min5{{QStringLiteral("smart_min_text_length"), 5}};
        QTest::newRow("min length short") << min5 << " word " << "min_length";
        QTest::newRow("min length ok") << min5 << "words" << "";
        QTest::newRow("min length unreadable")
            << QVariantMap{{QStringLiteral("smart_min_text_length"), QStringLiteral("many")}} << "a" << "";
        QTest::newRow("min length negative")
            << QVariantMap{{QStringLiteral("smart_min_text_length"), -3}} << "a" << "";
        const QVariantMap numbers{{QStringLiteral("smart_skip_short_numbers"), true}};
        QTest::newRow("short number") << numbers << " 2024 " << "short_number";
        QTest::newRow("five digits") << numbers << "20245" << "";
        QTest::newRow("not only digits") << numbers << "12a" << "";
        QTest::newRow("whitespace only")
            << QVariantMap{{QStringLiteral("smart_skip_whitespace_only"), true}} << " \n" << "empty_text";
        QTest::newRow("all off") << QVariantMap{} << "!" << "";
    }
    void qualityRules() {
        QFETCH(QVariantMap, config);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        const PrivacyDecision decision = should_store_clip(text, {}, {}, QStringLiteral("text"), config);
        QCOMPARE(decision.reason, reason);
        QCOMPARE(decision.allow, reason.isEmpty());
        // Images and file selections only meet the excluded applications.
        QVERIFY(should_store_clip(text, {}, {}, QStringLiteral("image"), config).allow);
    }

    void excludedApplications_data() {
        QTest::addColumn<QVariant>("excluded");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("exe");
        QTest::addColumn<bool>("refused");
        const QVariant notepad = QVariantList{QStringLiteral("notepad")};
        QTest::newRow("exe") << notepad << "Unknown" << "notepad.exe" << true;
        QTest::newRow("friendly name") << notepad << "Notepad" << "" << true;
        QTest::newRow("plus is no word character") << notepad << "Notepad++" << "notepad++.exe" << true;
        QTest::newRow("inside a word") << QVariant(QVariantList{QStringLiteral("chrome")}) << "Chromebook tools" << "" << false;
        QTest::newRow("whole word") << QVariant(QVariantList{QStringLiteral("chrome")}) << "Google Chrome" << "" << true;
        QTest::newRow("suffix stripped") << QVariant(QVariantList{QStringLiteral("KeePass.EXE")}) << "" << "keepass" << true;
        QTest::newRow("single value") << QVariant(QStringLiteral("slack")) << "Slack" << "" << true;
        QTest::newRow("regex characters are literal") << QVariant(QVariantList{QStringLiteral("a.c")}) << "abc" << "" << false;
        QTest::newRow("null list") << QVariant() << "Slack" << "" << false;
        QTest::newRow("empty entry") << QVariant(QVariantList{QString()}) << "Slack" << "slack" << false;
    }
    void excludedApplications() {
        QFETCH(QVariant, excluded);
        QFETCH(QString, app);
        QFETCH(QString, exe);
        QFETCH(bool, refused);
        const QVariantMap config{{QStringLiteral("privacy_excluded_apps"), excluded}};
        for (const char* type : {"text", "image", "filepath"}) {
            const PrivacyDecision d = should_store_clip(QStringLiteral("x"), app, exe, QLatin1String(type), config);
            QCOMPARE(d.allow, !refused);
            QCOMPARE(d.reason, refused ? QStringLiteral("excluded_app") : QString());
        }
    }

    void customPatternSafety_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("error");
        QTest::newRow("nested quantifier") << "(a+)+" << "unsafe";
        QTest::newRow("nested counted") << "(a{2,}) *" << "unsafe";
        QTest::newRow("quantified alternation") << "(a|b)*" << "unsafe";
        QTest::newRow("back-reference") << "(a)\\1" << "unsafe";
        QTest::newRow("empty") << "" << "unsafe";
        QTest::newRow("too long") << QString(257, QLatin1Char('a')) << "unsafe";
        QTest::newRow("escaped plus is no quantifier") << "(a\\+)+" << "";
        QTest::newRow("invalid") << "[" << "invalid";
        QTest::newRow("plain") << "secret-\\d{3}" << "";
    }
    void customPatternSafety() {
        QFETCH(QString, rule);
        QFETCH(QString, error);
        QString got;
        try {
            compile_custom_pattern(rule);
        } catch (const UnsafeCustomRegex& e) {
            got = QStringLiteral("unsafe");
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("unsafe or overly complex pattern"));
        } catch (const InvalidCustomRegex& e) {
            got = QStringLiteral("invalid");
            QVERIFY(qstrlen(e.what()) > 0);
        }
        QCOMPARE(got, error);
        // Capture skips what cannot be used and still applies the rest.
        const QVariantMap config{{QStringLiteral("privacy_custom_patterns"), QVariantList{rule, QStringLiteral("zzz")}}};
        QCOMPARE(should_store_clip(QStringLiteral("aazzz"), {}, {}, QStringLiteral("text"), config).reason,
                 QStringLiteral("custom_pattern"));
    }

    // The safety check cannot see every exponential form; the engine's match limit is the
    // backstop that keeps such a pattern from stalling capture.
    void catastrophicPatternsFinishQuickly_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        QTest::newRow("nested groups") << "((a+))+$" << QString(30, QLatin1Char('a')) + QLatin1Char('!');
        QTest::newRow("non-capturing outer") << "(?:(a+))+b" << QString(30, QLatin1Char('a')) + QStringLiteral("!b");
    }
    void catastrophicPatternsFinishQuickly() {
        QFETCH(QString, rule);
        QFETCH(QString, text);
        QElapsedTimer timer;
        timer.start();
        const QVariantMap config{{QStringLiteral("privacy_custom_patterns"), QVariantList{rule}}};
        should_store_clip(text, {}, {}, QStringLiteral("text"), config);
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    }

    void longTextsAreSearchedInOverlappingWindows() {
        QString text(200000, QLatin1Char('x'));
        text.replace(65530, 12, QStringLiteral("TOKEN-123456"));
        QVERIFY(custom_pattern_matches(QStringLiteral("TOKEN-\\d{6}"), text));
        QVERIFY(!custom_pattern_matches(QStringLiteral("TOKEN-\\d{7}"), text));
        text.replace(199990, 10, QStringLiteral("END-MARKER"));
        QVERIFY(custom_pattern_matches(QStringLiteral("END-MARKER"), text));
    }

    void privateWindowTitles_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("chrome") << "New Tab - Google Chrome (Incognito)" << true;
        QTest::newRow("firefox") << "Mozilla Firefox Private Browsing" << true;
        QTest::newRow("german case") << QStringLiteral("PRIVATES FENSTER – Firefox") << true;
        QTest::newRow("russian") << QStringLiteral("Режим инкогнито") << true;
        QTest::newRow("japanese") << QStringLiteral("シークレット モード - Chrome") << true;
        QTest::newRow("ordinary") << "Inbox - Mail" << false;
        QTest::newRow("empty") << "" << false;
    }
    void privateWindowTitles() {
        QFETCH(QString, title);
        QFETCH(bool, isPrivate);
        QCOMPARE(is_private_window_title(title), isPrivate);
    }
};

}  // namespace test_privacy_rules

QUARLO_TEST_GUILESS_MAIN(test_privacy_rules::TestPrivacyRules)
#include "test_privacy_rules.moc"
