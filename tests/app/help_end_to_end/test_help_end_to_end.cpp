// The help window of the real program under the X session: built ahead of its first use,
// opened from the tray and from the panel, its contact address copied into the history like
// any copy, and a topic's settings link handing over to the settings window.

#include "app/support/program_test_case.h"
#include "utils/constants.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_help_end_to_end {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString HELP_TITLE = u"Help & Support"_s;

}  // namespace

class TestHelpEndToEnd : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestHelpEndToEnd() : ProgramTestCase(QStringLiteral(QUARLO_PROBED_PROGRAM)) {}

private:
    QString help_window_;

    void openHelpFromTheTray() {
        QVERIFY(chooseTrayEntry(u"Help"_s));
        waitForHelp();
    }

    // The window is clicked once the server has it where the program placed it.
    void waitForHelp() {
        help_window_ = settledWindow(HELP_TITLE);
        QVERIFY(!help_window_.isEmpty());
    }

    void click(const QString& name) { QVERIFY2(clickProbed(u"widget "_s + name), qPrintable(name)); }

    // The search typed into its field; the cards are filtered once the field holds it all.
    void search(const QString& text) {
        click(u"helpSearch"_s);
        QTRY_COMPARE_WITH_TIMEOUT(probedFocus(), u"helpSearch"_s, 5000);
        xdotool({u"key"_s, u"ctrl+a"_s, u"BackSpace"_s});
        xdotool({u"type"_s, u"--delay"_s, u"20"_s, text});
        QTRY_COMPARE_WITH_TIMEOUT(probedText(u"helpSearch"_s), text, 5000);
    }

    bool staysOnTop(const QString& window) const {
        return run(u"xprop"_s, {u"-id"_s, window, u"_NET_WM_STATE"_s}).contains(u"_NET_WM_STATE_ABOVE"_s);
    }

    void saveScreen(const QString& name) const {
        if (const QString dir = qEnvironmentVariable("QUARLO_SHOT_DIR"); !dir.isEmpty())
            run(u"import"_s, {u"-window"_s, u"root"_s, dir + u'/' + name + u".png"_s});
    }

private Q_SLOTS:
    void init() {
        env_ = std::make_unique<quarlo::test::TestEnvironment>();
        extra_environment_.insert(u"QT_LOGGING_RULES"_s, u"main.debug=true"_s);
    }
    void cleanup() { endAll(); }

    void opensFromTheTrayAndThePanelAfterItsPrebuild() {
        startProgram();
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("Help window prewarmed."), 5000);
        openHelpFromTheTray();
        const QByteArray text = log();
        QVERIFY(text.indexOf("Help window prewarmed.") < text.indexOf("Help window opened."));
        QVERIFY(!text.contains("Help window open failed."));
        xdotool({u"key"_s, u"Escape"_s});
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindowNamed(HELP_TITLE).isEmpty(), 5000);

        // The panel at its first width keeps help in its more menu.
        openPanel();
        QVERIFY(!settledWindow(u"Quarlo Clipboard"_s).isEmpty());
        QVERIFY(clickProbed(u"widget panelHeader_more"_s));
        QTRY_COMPARE_WITH_TIMEOUT(popupCount(), 1, 5000);
        QVERIFY(clickProbed(u"action "_s + HELP_TITLE));
        waitForHelp();
        QCOMPARE(log().count("Help window opened."), 2);
        saveScreen(u"help_from_panel"_s);
        stopProgram();
    }

    // The address is copied into the history like any copy; the website and X rows reach the
    // desktop's opener, here a recorder first on the PATH.
    void theAddressIsCopiedIntoTheHistory() {
        const QString opened = recordDesktopOpener();
        startProgram();
        openHelpFromTheTray();
        search(u"zzqx"_s);
        saveScreen(u"help_contact"_s);
        const QByteArray copied =
            "SELECT COUNT(*) FROM clipboard_items WHERE content_text = '" + QByteArray(quarlo::CONTACT_EMAIL) + "'";
        // With every topic filtered away, the contact card follows the header.
        click(u"helpContactEmail"_s);
        QTRY_COMPARE_WITH_TIMEOUT(queryInt(copied.constData()), qint64(1), 5000);
        click(u"helpContactWebsite"_s);
        QTRY_COMPARE_WITH_TIMEOUT(quarlo::test::readFile(opened).count('\n'), qsizetype(1), 5000);
        click(u"helpContactX"_s);
        const QStringList links{QString::fromLatin1(quarlo::PRODUCT_PAGE_URL), QString::fromLatin1(quarlo::SOCIAL_X_URL)};
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(quarlo::test::readFile(opened)).split(u'\n', Qt::SkipEmptyParts), links,
                                  5000);
        stopProgram();
    }

    void aTopicLinkOpensTheSettingsAndStayOnTopFollowsThem() {
        startProgram();
        openHelpFromTheTray();
        QTRY_VERIFY_WITH_TIMEOUT(staysOnTop(help_window_), 3000);
        search(u"tray, support"_s);
        // The tray topic found by its title, the only card left.
        QTRY_VERIFY_WITH_TIMEOUT(probe(u"widget helpTopicSettings"_s), 5000);
        saveScreen(u"help_tray_topic"_s);
        click(u"helpTopicSettings"_s);
        QVERIFY(!settledWindow(u"Settings"_s).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindowNamed(HELP_TITLE).isEmpty(), 5000);
        QVERIFY(log().contains("Settings window opened."));

        // Turned off in the settings, the hidden help window comes back as an ordinary one.
        click(u"settingsNav_window"_s);
        click(u"settingsToggle_always_on_top"_s);
        QTRY_COMPARE_WITH_TIMEOUT(config().value(u"always_on_top"_s).toBool(true), false, 3000);
        xdotool({u"key"_s, u"Escape"_s});
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindowNamed(u"Settings"_s).isEmpty(), 5000);
        openHelpFromTheTray();
        QVERIFY(!staysOnTop(help_window_));
        stopProgram();
    }
};

}  // namespace test_help_end_to_end

QUARLO_TEST_MAIN(test_help_end_to_end::TestHelpEndToEnd)
#include "test_help_end_to_end.moc"
