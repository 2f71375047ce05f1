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

// Where the window's controls sit at its first size (900 x 720), in window coordinates.
constexpr QPoint SEARCH_FIELD{135, 42};
// With every topic filtered away, the contact card follows the header.
constexpr QPoint EMAIL_ADDRESS{585, 264};
constexpr QPoint WEBSITE_ADDRESS{585, 302};
constexpr QPoint X_HANDLE{585, 340};
// The tray topic found by its title, the only card left: its settings button.
constexpr QPoint TRAY_TOPIC_SETTINGS{352, 589};

// The settings window at its first size: the Window page and its always-on-top switch.
constexpr QPoint SETTINGS_NAV_WINDOW{97, 151};
constexpr QPoint SETTINGS_ALWAYS_ON_TOP{737, 275};

const QString HELP_TITLE = u"Help & Support"_s;

}  // namespace

class TestHelpEndToEnd : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestHelpEndToEnd() : ProgramTestCase(QStringLiteral(QUARLO_EXECUTABLE)) {}

private:
    QString help_window_;

    void openHelpFromTheTray() {
        const std::optional<XWindow> icon = waitForTrayIcon();
        QVERIFY(icon);
        QTRY_COMPARE_WITH_TIMEOUT(popupCount(), 0, 10000);
        xdotool({u"mousemove"_s, u"--window"_s, icon->id, QString::number(icon->geometry.width() / 2),
                 QString::number(icon->geometry.height() / 2), u"click"_s, u"3"_s});
        QTRY_COMPARE_WITH_TIMEOUT(popupCount(), 1, 5000);
        QTest::qWait(300);
        // From the bottom: Exit, Donate, Follow on X, Help.
        xdotool({u"key"_s, u"Up"_s, u"Up"_s, u"Up"_s, u"Up"_s, u"Return"_s});
        waitForHelp();
    }

    void waitForHelp() {
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowNamed(HELP_TITLE).isEmpty(), 5000);
        help_window_ = visibleWindowNamed(HELP_TITLE);
        QTest::qWait(400);
    }

    void click(const QPoint& at) {
        xdotool({u"mousemove"_s, u"--window"_s, help_window_, QString::number(at.x()), QString::number(at.y()),
                 u"click"_s, u"1"_s});
        QTest::qWait(200);
    }

    // On a loaded machine the typed search can reach the window after a click, which then lands
    // where the card is not yet: click again until what it does has happened.
    template <typename Done>
    bool clickUntil(const QPoint& at, Done done) {
        return QTest::qWaitFor(
            [&] {
                click(at);
                return QTest::qWaitFor(done, 2000);
            },
            20000);
    }

    void search(const QString& text) {
        click(SEARCH_FIELD);
        xdotool({u"key"_s, u"ctrl+a"_s, u"BackSpace"_s});
        xdotool({u"type"_s, u"--delay"_s, u"20"_s, text});
        QTest::qWait(300);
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
        xdotool({u"mousemove"_s, u"--window"_s, panelWindow(), u"641"_s, u"27"_s, u"click"_s, u"1"_s});
        QTRY_COMPARE_WITH_TIMEOUT(popupCount(), 1, 5000);
        QTest::qWait(200);
        xdotool({u"key"_s, u"Down"_s, u"Down"_s, u"Down"_s, u"Return"_s});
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
        // A second copy of the address is the same row.
        QVERIFY(clickUntil(EMAIL_ADDRESS, [&] { return queryInt(copied.constData()) == 1; }));
        click(WEBSITE_ADDRESS);
        click(X_HANDLE);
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
        saveScreen(u"help_tray_topic"_s);
        QVERIFY(clickUntil(TRAY_TOPIC_SETTINGS, [&] { return !visibleWindowNamed(u"Settings"_s).isEmpty(); }));
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindowNamed(HELP_TITLE).isEmpty(), 5000);
        QVERIFY(log().contains("Settings window opened."));

        // Turned off in the settings, the hidden help window comes back as an ordinary one.
        const QString settings = visibleWindowNamed(u"Settings"_s);
        QTest::qWait(400);
        for (const QPoint& at : {SETTINGS_NAV_WINDOW, SETTINGS_ALWAYS_ON_TOP}) {
            xdotool({u"mousemove"_s, u"--window"_s, settings, QString::number(at.x()), QString::number(at.y()),
                     u"click"_s, u"1"_s});
            QTest::qWait(200);
        }
        QTRY_COMPARE_WITH_TIMEOUT(config().value(u"always_on_top"_s).toBool(true), false, 3000);
        xdotool({u"key"_s, u"Escape"_s});
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindowNamed(u"Settings"_s).isEmpty(), 5000);
        openHelpFromTheTray();
        QTest::qWait(300);
        QVERIFY(!staysOnTop(help_window_));
        stopProgram();
    }
};

}  // namespace test_help_end_to_end

QUARLO_TEST_MAIN(test_help_end_to_end::TestHelpEndToEnd)
#include "test_help_end_to_end.moc"
