// The tray offscreen: its menu in order with translated texts, each entry reaching its
// callback (or doing nothing without one), clicks on the icon, the pause display with the red
// badge, the pause read afresh whenever the menu opens, and the clear-history question.

#include <QLabel>
#include <QLocale>
#include <QSystemTrayIcon>
#include <QTimeZone>
#include <QtTest>
#include <memory>
#include <stdexcept>

#include "core/capture/capture_pause.h"
#include "platform/fake/fake_desktop_opener.h"
#include "support/test_environment.h"
#include "tray_test_support.h"
#include "ui/kit/palette.h"
#include "ui/tray/quarlo_clipboard_tray.h"
#include "utils/config_manager.h"
#include "utils/constants.h"
#include "utils/manual_clock.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_quarlo_clipboard_tray {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString SEPARATOR;
// The exact fill colour of the badge. Pixels in its middle are compared with it directly where the
// base icon is a plain colour.
const QColor BADGE_RED(0xFF, 0x4C, 0x4C);
// Neither this nor the blue below contains any red, so a single pixel tells whether it belongs to
// the base icon or to the badge.
const QColor GREEN(0, 0xC0, 0);
const QColor BLUE(0, 0, 0xC0);

// One expected menu row. For a separator only the kind is checked, and the other two values are
// ignored.
struct Entry {
    QString key;  // SEPARATOR for a separator
    bool icon;
    bool enabled;
};

// The order here is the order on screen. The first row only displays the state, so it is disabled,
// and the monitoring row opens the submenu listed in PAUSE_MENU.
const QList<Entry> MENU{
    {u"tray.monitoring_active"_s, false, false},
    {SEPARATOR, false, true},
    {u"tray.open"_s, true, true},
    {u"tray.clipboard_monitoring"_s, true, true},
    {SEPARATOR, false, true},
    {u"tray.new_item"_s, true, true},
    {u"tray.settings"_s, true, true},
    {u"tray.clear_history"_s, true, true},
    {SEPARATOR, false, true},
    {u"tray.help"_s, true, true},
    {u"tray.follow_x"_s, true, true},
    {u"tray.donate"_s, true, true},
    {SEPARATOR, false, true},
    {u"tray.exit"_s, true, true},
};

// These values hold while capture is running: the pauses can be chosen and resuming cannot.
// Comparing a paused tray with this list would fail.
const QList<Entry> PAUSE_MENU{
    {u"tray.monitoring_active"_s, false, false},
    {SEPARATOR, false, true},
    {u"tray.pause_5"_s, false, true},
    {u"tray.pause_15"_s, false, true},
    {u"tray.pause_60"_s, false, true},
    {u"tray.pause_indefinite"_s, false, true},
    {u"tray.resume_monitoring"_s, false, false},
};

// The sizes are compared first, so the index is valid in both lists afterwards.
void compare_entries(QMenu* menu, const QList<Entry>& expected) {
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), expected.size());
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const Entry& want = expected[i];
        QAction* action = actions[i];
        const QString where = u"entry %1 (%2)"_s.arg(i).arg(want.key);
        QVERIFY2(action->isSeparator() == want.key.isEmpty(), qPrintable(where));
        if (want.key.isEmpty())
            continue;
        const QString text = i18n::get(want.key);
        // A key without a text comes back as the key itself. The menu would then show that same
        // key, and the comparison below would pass without this check.
        QVERIFY2(text != want.key, qPrintable(where + u": no text in the locale file"_s));
        QCOMPARE(action->text(), text);
        // The two sides are opposites: an entry that should have an icon passes when isNull() is
        // false.
        QVERIFY2(action->icon().isNull() != want.icon, qPrintable(where));
        QVERIFY2(action->isEnabled() == want.enabled, qPrintable(where));
    }
}

// Keeps the upper four bits of each channel, so slight differences from drawing disappear. 0xFF,
// 0x4C, 0x4C becomes 0xF0, 0x40, 0x40; a channel of 0x4F still matches, while 0x50 does not.
QColor near(const QColor& color) {
    return QColor(color.red() & 0xF0, color.green() & 0xF0, color.blue() & 0xF0);
}

}  // namespace

// Stands in for the desktop's URL handler.
class TestQuarloClipboardTray : public QObject {
    Q_OBJECT

private:
    test::TestEnvironment env_;
    // Made once and shared by all tests, so a pause stored by one would reach the next if init()
    // did not end it.
    std::unique_ptr<ConfigManager> settings_;
    // Also shared, and never set back: a test that advances it leaves the later time to those that
    // follow. Expected times are therefore computed from the clock and not written out.
    std::unique_ptr<ManualClock> clock_;
    // Records the callbacks as short texts in the order of their calls, so one list comparison
    // finds missing, extra and swapped calls alike.
    test::CallLog log_;

    // Settings and clock are dereferenced here, so initTestCase() must have run.
    std::unique_ptr<QuarloClipboardTray> make_tray(QuarloClipboardTray::Callbacks callbacks) {
        return std::make_unique<QuarloClipboardTray>(std::move(callbacks), *settings_, *clock_);
    }
    // Each callback is set and writes to log_. Passing empty callbacks to the other overload gives
    // a tray with none.
    std::unique_ptr<QuarloClipboardTray> make_tray() { return make_tray(log_.callbacks()); }

    static QSystemTrayIcon* icon_of(QuarloClipboardTray& tray) {
        return tray.findChild<QSystemTrayIcon*>();
    }
    static QMenu* menu_of(QuarloClipboardTray& tray) { return icon_of(tray)->contextMenu(); }

    // Checks each place that shows the pause: the first line of both menus, which entries can be
    // chosen, the tooltip and the badge. They must agree, since they all display one state.
    void expect_state(QuarloClipboardTray& tray, bool paused, const QString& state) {
        QMenu* menu = menu_of(tray);
        QMenu* pause_menu = action_for(menu, u"tray.clipboard_monitoring"_s)->menu();
        QCOMPARE(menu->actions().first()->text(), state);
        QCOMPARE(pause_menu->actions().first()->text(), state);
        for (const char* key :
             {"tray.pause_5", "tray.pause_15", "tray.pause_60", "tray.pause_indefinite"})
            QVERIFY2(action_for(pause_menu, QString::fromLatin1(key))->isEnabled() != paused, key);
        QCOMPARE(action_for(pause_menu, u"tray.resume_monitoring"_s)->isEnabled(), paused);
        const QString tooltip = i18n::get(u"tray.tooltip"_s);
        // The tooltip says only that capture is paused, even when the menu lines also give the
        // time at which the pause ends.
        QCOMPARE(icon_of(tray)->toolTip(),
                 paused ? tooltip + u" - "_s + i18n::get(u"tray.monitoring_paused"_s) : tooltip);
        // The comparison works both ways: the pixel must be red when paused and must not be red
        // when running. Rounding is needed here because the base icon is the application's own and
        // not a plain colour.
        QCOMPARE(near(test::icon_pixel(icon_of(tray)->icon(), 25, 25)) == near(BADGE_RED), paused);
    }

    // The callers dereference the result at once, so a missing entry ends the run with the name of
    // its key. The test:: prefix keeps the call from reaching this function again.
    static QAction* action_for(QMenu* menu, const QString& key) {
        QAction* action = test::action_for(menu, key);
        if (!action)
            qFatal("no menu entry for %s", qPrintable(key));
        return action;
    }

private Q_SLOTS:
    // Runs before the data functions, some of which already look up translated texts for their
    // expected values.
    void initTestCase() {
        QVERIFY(env_.isValid());
        i18n::init(paths::locale_dir(), u"en"_s);
        settings_ = std::make_unique<ConfigManager>(env_.path(u"config.json"_s),
                                                    env_.path(u"install_defaults.json"_s));
        // A fixed start in UTC, so that the length of a pause does not depend on when the test
        // runs.
        clock_ = std::make_unique<ManualClock>(
            QDateTime(QDate(2024, 5, 6), QTime(9, 30), QTimeZone::utc()));
    }

    // Runs before each data row as well, so every row starts with an empty log and no stored
    // pause.
    void init() {
        log_ = {};
        resume_clipboard(*settings_);
    }

    // The start balloon names the hotkey that opens the panel, or says that it is taken and
    // where another is chosen.
    void startMessageNamesTheHotkey_data() {
        // Without a value, no hotkey could be registered, and the message must then name the
        // configured one.
        QTest::addColumn<std::optional<QString>>("registered");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("message");
        // U+2066 and U+2069 enclose the hotkey as a left-to-right run, so its parts keep their
        // order inside right-to-left text.
        QTest::newRow("registered") << std::optional<QString>(u"alt+v"_s) << u"alt+v"_s
                                    << u"Quarlo Clipboard is running. Open it from the tray icon or with \u2066ALT+V\u2069."_s;
        // The hotkey that works is named, not the one in the settings: ALT+V appears although
        // ctrl+alt+j is configured.
        QTest::newRow("configured one taken, default in its place")
            << std::optional<QString>(u"alt+v"_s) << u"ctrl+alt+j"_s
            << u"Quarlo Clipboard is running. Open it from the tray icon or with \u2066ALT+V\u2069."_s;
        QTest::newRow("taken")
            << std::optional<QString>() << u"alt+v"_s
            << u"Quarlo Clipboard is running, but its hotkey \u2066ALT+V\u2069 could not be set up: another program "
               "may be using it. Open it from the tray icon, and choose another hotkey on the Hotkey page of the "
               "settings."_s;
    }
    // Called on the class, so no tray is needed. The expected messages are literal English and
    // rely on the language set in initTestCase().
    void startMessageNamesTheHotkey() {
        QFETCH(std::optional<QString>, registered);
        QFETCH(QString, configured);
        QFETCH(QString, message);
        QCOMPARE(QuarloClipboardTray::start_message(registered, configured), message);
    }

    // Arabic is written from right to left, and the order of the entries must be the same there.
    void menuHasItsEntriesInOrder_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << u"en"_s;
        QTest::newRow("German") << u"de"_s;
        QTest::newRow("Arabic") << u"ar"_s;
    }

    void menuHasItsEntriesInOrder() {
        QFETCH(QString, language);
        // The language is chosen before the tray is built, so the menu is created with its texts.
        i18n::init(paths::locale_dir(), language);
        auto tray = make_tray();
        QSystemTrayIcon* icon = icon_of(*tray);
        QVERIFY(icon);
        // Constructing the tray shows nothing; the icon appears only with show().
        QVERIFY(!icon->isVisible());
        QVERIFY(!icon->icon().isNull());
        QCOMPARE(icon->toolTip(), i18n::get(u"tray.tooltip"_s));
        compare_entries(menu_of(*tray), MENU);
        QMenu* pause_menu = action_for(menu_of(*tray), u"tray.clipboard_monitoring"_s)->menu();
        QVERIFY(pause_menu);
        compare_entries(pause_menu, PAUSE_MENU);
        // The language applies to the whole process, and later tests expect English.
        i18n::init(paths::locale_dir(), u"en"_s);
    }

    // The paused column puts the tray into the state in which the entry can be chosen.
    void entriesCallTheirCallbacks_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("call");
        QTest::newRow("open") << u"tray.open"_s << false << u"open"_s;
        QTest::newRow("new item") << u"tray.new_item"_s << false << u"new_item"_s;
        QTest::newRow("settings") << u"tray.settings"_s << false << u"settings"_s;
        QTest::newRow("help") << u"tray.help"_s << false << u"help"_s;
        QTest::newRow("follow on X") << u"tray.follow_x"_s << false << u"x"_s;
        QTest::newRow("donate") << u"tray.donate"_s << false << u"donate"_s;
        QTest::newRow("exit") << u"tray.exit"_s << false << u"exit"_s;
        // The number after the colon is the length in minutes that reached the callback, so a
        // mix-up between the pause entries is noticed.
        QTest::newRow("pause 5") << u"tray.pause_5"_s << false << u"pause:5"_s;
        QTest::newRow("pause 15") << u"tray.pause_15"_s << false << u"pause:15"_s;
        QTest::newRow("pause 60") << u"tray.pause_60"_s << false << u"pause:60"_s;
        QTest::newRow("pause until resumed")
            << u"tray.pause_indefinite"_s << false << u"pause:none"_s;
        // Resuming is disabled while capture runs, and triggering a disabled action does nothing,
        // so this row needs a paused tray.
        QTest::newRow("resume") << u"tray.resume_monitoring"_s << true << u"resume"_s;
    }

    void entriesCallTheirCallbacks() {
        QFETCH(QString, key);
        QFETCH(bool, paused);
        QFETCH(QString, call);
        auto tray = make_tray();
        tray->set_monitoring_paused(paused);
        action_for(menu_of(*tray), key)->trigger();
        // The whole list is compared, so the entry must make this call once and no other.
        QCOMPARE(log_.calls, QStringList{call});
    }

    void entriesWithoutCallbacksDoNothing_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("paused");
        // QtTest fails a test when a message announced with ignoreMessage does not arrive, so
        // these rows also require the messages to be logged.
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("open") << u"tray.open"_s << false
                              << QStringList{u"on_open callback not set."_s};
        QTest::newRow("settings") << u"tray.settings"_s << false
                                  << QStringList{u"on_settings callback not set."_s};
        QTest::newRow("help") << u"tray.help"_s << false
                              << QStringList{u"on_help callback not set."_s};
        // This entry logs the request before it finds the callback missing, and the two lines have
        // different levels.
        QTest::newRow("donate") << u"tray.donate"_s << false
                                << QStringList{u"Tray donate requested."_s,
                                               u"on_donate callback not set."_s};
        // The missing callback is noticed before the question is asked, so nobody confirms a clear
        // that cannot happen.
        QTest::newRow("clear asks nothing")
            << u"tray.clear_history"_s << false << QStringList{u"on_clear callback not set."_s};
        QTest::newRow("new item") << u"tray.new_item"_s << false << QStringList{};
        QTest::newRow("pause") << u"tray.pause_15"_s << false << QStringList{};
        QTest::newRow("resume") << u"tray.resume_monitoring"_s << true << QStringList{};
    }

    void entriesWithoutCallbacksDoNothing() {
        QFETCH(QString, key);
        QFETCH(bool, paused);
        QFETCH(QStringList, messages);
        auto tray = make_tray({});
        tray->set_monitoring_paused(paused);
        // Rejects a dialog that should not have opened, so the test fails at the check below and
        // does not hang in it.
        test::DialogHand hand([](QDialog* dialog) { dialog->reject(); });
        // Expected messages have to be announced before the call that logs them.
        QTest::ignoreMessage(QtDebugMsg, "Tray icon shown.");
        tray->show();
        // The level follows from the text: "Tray donate requested." is logged as info, and the
        // lines about missing callbacks are logged as debug.
        for (const QString& message : messages)
            QTest::ignoreMessage(message.startsWith(u"Tray"_s) ? QtInfoMsg : QtDebugMsg,
                                 qPrintable(message));
        action_for(menu_of(*tray), key)->trigger();
        // Leaves time for a dialog opened from the event loop, which a check straight after the
        // trigger would miss.
        QTest::qWait(30);
        QVERIFY(!hand.seen());
        QVERIFY(icon_of(*tray)->isVisible());
    }

    void followOnXWithoutCallbackOpensTheProfile() {
        // The tray is not handed this object, yet it has to be in scope at the trigger so that the
        // address is recorded.
        FakeDesktopOpener desktop;
        auto tray = make_tray({});
        action_for(menu_of(*tray), u"tray.follow_x"_s)->trigger();
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl(QString::fromLatin1(SOCIAL_X_URL))});
    }

    void exitHidesTheIconBeforeCallingBack() {
        auto callbacks = log_.callbacks();
        // Stays without a value if the callback is never called, so a missing call is not mistaken
        // for a hidden icon.
        std::optional<bool> visible_at_exit;
        // The callbacks are moved into the tray before its address is known. The lambda refers to
        // this pointer, which is filled in afterwards and before the trigger.
        QuarloClipboardTray* self = nullptr;
        callbacks.on_exit = [&] { visible_at_exit = icon_of(*self)->isVisible(); };
        auto tray = make_tray(std::move(callbacks));
        self = tray.get();
        tray->show();
        QVERIFY(icon_of(*tray)->isVisible());
        action_for(menu_of(*tray), u"tray.exit"_s)->trigger();
        QCOMPARE(visible_at_exit, std::optional<bool>(false));
    }

    void aThrowingCallbackStaysInTheTray() {
        auto callbacks = log_.callbacks();
        // Replaces the logging callback, so the settings entry leaves no trace in log_ and only
        // the help call is expected.
        callbacks.on_settings = [] { throw std::runtime_error("settings window broke"); };
        auto tray = make_tray(std::move(callbacks));
        QTest::ignoreMessage(QtWarningMsg, "Tray action on_settings failed: settings window broke");
        action_for(menu_of(*tray), u"tray.settings"_s)->trigger();
        // A second entry still works, which shows that the exception was caught and left the tray
        // usable.
        action_for(menu_of(*tray), u"tray.help"_s)->trigger();
        QCOMPARE(log_.calls, QStringList{u"help"_s});
    }

    // Single and double clicks both open the panel. A context click is left to the menu, and a
    // middle click has no function.
    void clicksOnTheIcon_data() {
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("single click") << QSystemTrayIcon::Trigger << QStringList{u"open"_s};
        QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << QStringList{u"open"_s};
        QTest::newRow("context click") << QSystemTrayIcon::Context << QStringList{};
        QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << QStringList{};
    }

    void clicksOnTheIcon() {
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        QFETCH(QStringList, calls);
        auto tray = make_tray();
        // The signal is emitted by hand, because no real icon can be clicked offscreen.
        Q_EMIT icon_of(*tray)->activated(reason);
        QCOMPARE(log_.calls, calls);
    }

    void pauseDisplay_data() {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("until");
        QTest::addColumn<QString>("state");
        QTest::newRow("running") << false << QString() << i18n::get(u"tray.monitoring_active"_s);
        // A time passed along with a running state must not show up anywhere.
        QTest::newRow("running ignores a time")
            << false << u"10:45"_s << i18n::get(u"tray.monitoring_active"_s);
        // The time is enclosed in the same direction marks as the hotkey in the start message, so
        // 10:45 is not reordered in right-to-left text.
        QTest::newRow("paused until a time")
            << true << u"10:45"_s
            << i18n::get(u"tray.monitoring_paused_until"_s, {{u"time"_s, u"\u206610:45\u2069"_s}});
        QTest::newRow("paused until resumed")
            << true << QString() << i18n::get(u"tray.monitoring_paused"_s);
    }

    // The first call gives a time, the second only flips the state. In the row that runs with
    // 10:45, the following pause must show the text without a time, so no earlier value may
    // linger.
    void pauseDisplay() {
        QFETCH(bool, paused);
        QFETCH(QString, until);
        QFETCH(QString, state);
        auto tray = make_tray();
        tray->set_monitoring_paused(paused, until);
        expect_state(*tray, paused, state);
        tray->set_monitoring_paused(!paused);
        expect_state(*tray, !paused,
                     i18n::get(paused ? u"tray.monitoring_active"_s : u"tray.monitoring_paused"_s));
    }

    void badgeFollowsTheBaseIcon() {
        auto tray = make_tray();
        QSystemTrayIcon* icon = icon_of(*tray);
        // A plain colour makes each pixel predictable, so this test can compare exactly and needs
        // no rounding.
        tray->set_base_icon(test::solid_icon(GREEN));
        QCOMPARE(test::icon_pixel(icon->icon(), 25, 25), GREEN);

        tray->set_monitoring_paused(true, u"10:45"_s);
        QCOMPARE(test::icon_pixel(icon->icon(), 25, 25), BADGE_RED);
        // This point lies outside the badge, so the base icon must show through unchanged.
        QCOMPARE(test::icon_pixel(icon->icon(), 10, 10), GREEN);
        QCOMPARE(test::icon_pixel(icon->icon(), 19, 25), GREEN);  // just left of the outline
        // The outline is lighter than the fill.
        QVERIFY(test::icon_pixel(icon->icon(), 25, 21).green() > BADGE_RED.green() + 0x20);

        // A new brand icon while paused: the badge is drawn on it.
        tray->set_base_icon(test::solid_icon(BLUE));
        QCOMPARE(test::icon_pixel(icon->icon(), 25, 25), BADGE_RED);
        QCOMPARE(test::icon_pixel(icon->icon(), 10, 10), BLUE);
        // A null icon is ignored: the blue one stays in place together with its badge.
        tray->set_base_icon(QIcon());
        QCOMPARE(test::icon_pixel(icon->icon(), 10, 10), BLUE);

        // Resuming brings back the latest base icon without a badge, not the green one that was
        // there when the pause began.
        tray->set_monitoring_paused(false);
        QCOMPARE(test::icon_pixel(icon->icon(), 25, 25), BLUE);
    }

    // The point (25, 25) lies outside a 16 by 16 picture, so it belongs to a larger rendering of
    // the icon. The badge must be placed for that size and not for the small pixmap.
    void badgeOnASmallIconLandsOnIt() {
        QPixmap small(16, 16);
        small.fill(GREEN);
        auto tray = make_tray();
        tray->set_base_icon(QIcon(small));
        tray->set_monitoring_paused(true);
        const QIcon icon = icon_of(*tray)->icon();
        QCOMPARE(test::icon_pixel(icon, 1, 1), GREEN);
        QCOMPARE(test::icon_pixel(icon, 25, 25), BADGE_RED);
    }

    void openingTheMenuReadsThePause() {
        auto tray = make_tray();
        QMenu* menu = menu_of(*tray);
        // The pause is written to the settings without telling the tray, so only a fresh read when
        // the menu opens can show it.
        pause_clipboard(*settings_, *clock_, 15, u"15m"_s);
        // The end in local time, as the interface language writes a time of day.
        const QTime local_end = clock_->now_utc().addSecs(15 * 60).toLocalTime().time();
        // With the clock at 9:30 UTC the pause ends at 9:45, or 11:45 in a zone two hours ahead.
        // The language then decides how it is written, with AM or PM in English and in 24-hour
        // form in German.
        const QString end = QLocale(i18n::current_language()).toString(local_end, QLocale::ShortFormat);

        menu->popup(QPoint(200, 200));
        expect_state(*tray, true, i18n::get(u"tray.monitoring_paused_until"_s, {{u"time"_s, QString(u"\u2066"_s + end + u"\u2069"_s)}}));
        // Hiding the menu makes the next popup a new opening, which is what triggers the read.
        menu->hide();

        // Once the pause is over, the next opening shows capture running and ends the pause.
        clock_->advance_secs(15 * 60);
        // The clock has moved by exactly the length of the pause, so the moment at which it ends
        // already counts as over.
        menu->popup(QPoint(200, 200));
        expect_state(*tray, false, i18n::get(u"tray.monitoring_active"_s));
        menu->hide();
        QVERIFY(!get_pause_state(*settings_, *clock_).paused);
        // The stored value is checked too: opening the menu must write the end of the pause and
        // not merely display it.
        QCOMPARE(settings_->get(keys::CLIPBOARD_PAUSED), QVariant(false));
    }

    // Only an explicit Yes may lead to the callback. Closing the dialog has to count as a refusal.
    void clearHistoryAsksFirst_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("declined with No") << u"common.no"_s << QStringList{};
        QTest::newRow("dialog closed") << QString() << QStringList{};
        QTest::newRow("confirmed") << u"common.yes"_s << QStringList{u"clear"_s};
    }

    void clearHistoryAsksFirst() {
        QFETCH(QString, answer);
        QFETCH(QStringList, calls);
        auto tray = make_tray();
        // The dialog's properties are copied while it is open and compared after the trigger has
        // returned, when the dialog may no longer exist.
        QString title, body;
        bool without_parent = false;
        bool danger = false;
        test::DialogHand hand([&](QDialog* dialog) {
            title = dialog->windowTitle();
            if (auto* label = dialog->findChild<QLabel*>())
                body = label->text();
            without_parent = dialog->parentWidget() == nullptr;
            // The button that deletes must carry the warning colour in its style sheet.
            if (auto* yes = test::button_for(dialog, u"common.yes"_s))
                danger = yes->styleSheet().contains(palette::RED_DIM);
            // Each path closes the dialog, even when the wanted button is not found, so the test
            // cannot get stuck in the question.
            if (answer.isEmpty())
                dialog->reject();
            else if (QPushButton* button = test::button_for(dialog, answer))
                button->click();
            else
                dialog->reject();
        });
        // Announced only for the confirmed row, since a message that never comes would fail the
        // other two. The 7 is the count reported by the logging callback.
        if (!calls.isEmpty())
            QTest::ignoreMessage(QtInfoMsg, "History cleared - 7 item(s) removed.");
        action_for(menu_of(*tray), u"tray.clear_history"_s)->trigger();
        QVERIFY(hand.seen());
        QCOMPARE(title, i18n::get(u"dialogs.confirm_clear_title"_s));
        QCOMPARE(body, i18n::get(u"dialogs.confirm_clear_body"_s));
        QVERIFY(without_parent);
        QVERIFY(danger);
        QCOMPARE(log_.calls, calls);
    }

    void clearCallbackAssignedLater() {
        auto callbacks = log_.callbacks();
        // The tray is built without this callback and gets it afterwards, so it must look it up
        // when the entry is triggered and not when the menu is made.
        callbacks.on_clear = nullptr;
        auto tray = make_tray(std::move(callbacks));
        int cleared = 0;
        // Reports completion at once with the raised counter, so the log line speaks of 1 item.
        tray->set_on_clear([&](const QuarloClipboardTray::ClearDone& done) { done(++cleared); });
        test::DialogHand hand(
            [](QDialog* dialog) { test::button_for(dialog, u"common.yes"_s)->click(); });
        QTest::ignoreMessage(QtInfoMsg, "History cleared - 1 item(s) removed.");
        action_for(menu_of(*tray), u"tray.clear_history"_s)->trigger();
        QCOMPARE(cleared, 1);
    }

    // The clear runs on after the entry returned: the entry is off until it has ended, and
    // a clear started elsewhere while the question is open is not followed by another.
    void noSecondClearWhileOneRuns() {
        auto callbacks = log_.callbacks();
        // Keeps the completion call, so the clear stays unfinished for as long as the test wants.
        QuarloClipboardTray::ClearDone pending;
        callbacks.on_clear = [&](QuarloClipboardTray::ClearDone done) {
            log_.calls << u"clear"_s;
            pending = std::move(done);
        };
        auto tray = make_tray(std::move(callbacks));
        QAction* entry = action_for(menu_of(*tray), u"tray.clear_history"_s);
        int asked = 0;
        test::DialogHand hand([&](QDialog* dialog) {
            ++asked;
            test::button_for(dialog, u"common.yes"_s)->click();
        });
        entry->trigger();
        QCOMPARE(log_.calls, QStringList{u"clear"_s});
        // Switching the entry off is left to the code that owns the running clear; here the test
        // plays that part.
        tray->set_clear_enabled(false);
        QVERIFY(!entry->isEnabled());
        // A disabled action ignores the trigger, so the question is not asked again and asked
        // stays at 1.
        entry->trigger();
        QCOMPARE(asked, 1);
        QTest::ignoreMessage(QtInfoMsg, "History cleared - 12 item(s) removed.");
        // The result is logged only now, long after the trigger returned, and with the number
        // passed in here.
        pending(12);
        tray->set_clear_enabled(true);

        // Switches the entry off while the question is open and then answers Yes. The tray has to
        // look at the state again after the answer, or it would start a second clear.
        test::DialogHand started_elsewhere([&](QDialog* dialog) {
            tray->set_clear_enabled(false);
            test::button_for(dialog, u"common.yes"_s)->click();
        });
        entry->trigger();
        QVERIFY(started_elsewhere.seen());
        // The log still holds only the first clear, although the second question was confirmed.
        QCOMPARE(log_.calls, QStringList{u"clear"_s});
    }
};

}  // namespace test_quarlo_clipboard_tray

// As the test class is defined in this .cpp, the moc output has to be included after it.
QUARLO_TEST_MAIN(test_quarlo_clipboard_tray::TestQuarloClipboardTray)
#include "test_quarlo_clipboard_tray.moc"
