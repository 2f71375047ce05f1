// The tray on a real X display with jwm as tray host: the icon is embedded in the tray,
// pausing for 15 minutes from its menu shows the paused texts and puts the red badge on
// screen, a declined clear-history calls nothing, and a balloon appears. With QUARLO_SHOT_DIR
// set, the open menu, its pause submenu, the question and the balloon are saved there as PNGs
// (scripts/tray-shots).

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimeZone>
#include <QtTest>
#include <memory>

#include "core/capture/capture_pause.h"
#include "support/test_environment.h"
#include "tray_test_support.h"
#include "ui/tray/quarlo_clipboard_tray.h"
#include "utils/bidi_text.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_tray_x11 {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Upper limit for the polling waits, in milliseconds. QTRY macros return as soon as their
// condition holds, so a passing run rarely spends this long; only a failing condition uses it up.
constexpr int WAIT_MS = 5000;

// Window 0 stands for the whole screen, so the image holds whatever is visible in that rectangle,
// including what the tray host draws around the icon. RGB32 drops transparency, which lets the
// colour thresholds below work on plain channels.
QImage grab(const QRect& area) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Pixels of the badge's fill colour, give or take the tray's scaling.
int badge_pixels(const QImage& image) {
    // The bounds are strict: red must be 225 to 255, green and blue 49 to 111. A pixel of (239,
    // 68, 68) counts, while white (255, 255, 255) fails on green.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 0xE0 && c.green() > 0x30 && c.green() < 0x70 && c.blue() > 0x30 &&
                c.blue() < 0x70)
                ++count;
        }
    }
    return count;
}

// Does nothing unless the variable is set, so ordinary runs write no files. The folder must
// already exist, because saving an image does not create it. A failed save marks the test as
// failed but returns only from this helper, so the caller carries on.
void save_shot(const QString& name, const QRect& area) {
    const QString dir = qEnvironmentVariable("QUARLO_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QVERIFY(grab(area).save(QDir(dir).filePath(name)));
}

// The action has to belong to this very menu: an entry of a submenu has no geometry in its parent,
// so pause entries are clicked through pause_menu().
void click(QMenu* menu, QAction* action) {
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

}  // namespace

// One tray serves all slots, and QtTest runs them in the order they are declared. The first one
// shows the icon; the later ones rely on it being visible and placed.
class TestTrayX11 : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so tray_ stays last: its callbacks use log_,
    // settings_ and clock_, which must outlive it.
    test::TestEnvironment env_;
    std::unique_ptr<ConfigManager> settings_;
    std::unique_ptr<ManualClock> clock_;
    test::CallLog log_;
    std::unique_ptr<QuarloClipboardTray> tray_;

    QSystemTrayIcon* icon() const { return tray_->findChild<QSystemTrayIcon*>(); }
    QMenu* menu() const { return icon()->contextMenu(); }
    QMenu* pause_menu() const {
        // The entry is found by its translated text, also during a pause, so that text must stay
        // the same while the state line above it changes.
        return test::action_for(menu(), u"tray.clipboard_monitoring"_s)->menu();
    }

    // Pause and resume as the entry does: store, then show what the store now says.
    void sync_pause() {
        // Reads the state back from the settings, so callbacks must change the store before they
        // call this.
        const PauseState state = get_pause_state(*settings_, *clock_);
        tray_->set_monitoring_paused(state.paused, format_pause_until_local(state.until));
    }

    // Opens the menu above the icon, as a click on it would.
    void open_menu() {
        // Needs an icon that is already embedded, since the position comes from its geometry.
        // Lifting the menu by its own height puts its bottom edge on the icon's top: an icon at y
        // 740 and a menu 200 high give a top of 540. popup() returns at once, unlike exec(), so
        // the test can go on to click.
        const QRect at = icon()->geometry();
        menu()->popup(at.topLeft() - QPoint(0, menu()->sizeHint().height()));
        QVERIFY(QTest::qWaitForWindowExposed(menu()));
    }

    void open_pause_menu() {
        // Making the entry active opens its submenu without moving the pointer.
        menu()->setActiveAction(test::action_for(menu(), u"tray.clipboard_monitoring"_s));
        QTRY_VERIFY_WITH_TIMEOUT(pause_menu()->isVisible(), WAIT_MS);
        QVERIFY(QTest::qWaitForWindowExposed(pause_menu()));
        QTest::qWait(100);  // let both menus finish painting
    }

    QRect menus_area() const {
        QRect area = menu()->geometry();
        // Joins the submenu's rectangle only while it is open, adds a 12 px margin, then clips to
        // the screen, because a menu near the edge would push the margin outside it.
        if (pause_menu()->isVisible())
            area |= pause_menu()->geometry();
        return area.adjusted(-12, -12, 12, 12) & QGuiApplication::primaryScreen()->geometry();
    }

private Q_SLOTS:
    // A skip here skips all the test slots, so none of them runs without X.
    void initTestCase() {
        if (QGuiApplication::platformName() != u"xcb"_s)
            QSKIP("needs an X display (scripts/xvfb-session)");
        QVERIFY(env_.isValid());
        // The tray host is a separate process and may claim the tray only after the test has
        // started.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), WAIT_MS);
        // The language is fixed before the tray is built, because entries are later looked up by
        // comparing their text with the translation.
        i18n::init(paths::locale_dir(), u"en"_s);
        settings_ = std::make_unique<ConfigManager>(env_.path(u"config.json"_s),
                                                    env_.path(u"install_defaults.json"_s));
        clock_ = std::make_unique<ManualClock>(QDateTime::currentDateTimeUtc());

        // Starts from the recording callbacks and replaces two that must really change the
        // settings. The others keep recording, which is how an unwanted "clear" would show up.
        auto callbacks = log_.callbacks();
        callbacks.on_pause = [this](std::optional<int> minutes) {
            log_.calls << u"pause"_s;
            // The last argument is "15m" for 15 minutes and "sensitive" when no duration is given.
            pause_clipboard(*settings_, *clock_, minutes,
                            minutes ? u"%1m"_s.arg(*minutes) : u"sensitive"_s);
            sync_pause();
        };
        callbacks.on_resume = [this] {
            log_.calls << u"resume"_s;
            resume_clipboard(*settings_);
            sync_pause();
        };
        tray_ = std::make_unique<QuarloClipboardTray>(std::move(callbacks), *settings_, *clock_);
    }

    // Runs before each slot, so the expected call lists start empty. The tray and the settings
    // carry over.
    void init() { log_.calls.clear(); }

    void iconAppearsInTheTray() {
        tray_->show();
        // The geometry stays empty until the host has embedded the icon.
        QTRY_VERIFY_WITH_TIMEOUT(!icon()->geometry().isEmpty(), WAIT_MS);
        const QRect at = icon()->geometry();
        QVERIFY2(QGuiApplication::primaryScreen()->geometry().contains(at),
                 qPrintable(u"icon at %1,%2"_s.arg(at.x()).arg(at.y())));
        // Time for the icon to be painted. The count of zero is the baseline that gives the later
        // badge check its meaning.
        QTest::qWait(200);
        QCOMPARE(badge_pixels(grab(at)), 0);
    }

    void pausingFor15MinutesShowsIt() {
        open_menu();
        open_pause_menu();
        save_shot(u"tray-menu-running.png"_s, menus_area());
        // The end in local time, as the interface language writes a time of day.
        const QTime local_end = clock_->now_utc().addSecs(15 * 60).toLocalTime().time();
        // Taken before the click, from the same clock that the pause callback uses. Only the time
        // of day is kept, so 23:50 gives 00:05.
        const QString end = QLocale(i18n::current_language()).toString(local_end, QLocale::ShortFormat);
        click(pause_menu(), test::action_for(pause_menu(), u"tray.pause_15"_s));
        // No waiting is needed: the simulated click is delivered before mouseClick returns.
        QCOMPARE(log_.calls, QStringList{u"pause"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!menu()->isVisible(), WAIT_MS);

        const QString state = i18n::get(u"tray.monitoring_paused_until"_s, {{u"time"_s, ltr_run(end)}});
        QCOMPARE(menu()->actions().first()->text(), state);
        QCOMPARE(pause_menu()->actions().first()->text(), state);
        QVERIFY(!test::action_for(pause_menu(), u"tray.pause_15"_s)->isEnabled());
        QVERIFY(test::action_for(pause_menu(), u"tray.resume_monitoring"_s)->isEnabled());
        QCOMPARE(icon()->toolTip(),
                 i18n::get(u"tray.tooltip"_s) + u" - "_s + i18n::get(u"tray.monitoring_paused"_s));
        // The host repaints in its own time, so both the geometry and the pixels are read again on
        // each try.
        QTRY_VERIFY_WITH_TIMEOUT(badge_pixels(grab(icon()->geometry())) > 4, WAIT_MS);
        save_shot(u"tray-icon-paused.png"_s, icon()->geometry().adjusted(-8, -6, 8, 6));

        // Reopened, the menu still reads the pause from the settings.
        open_menu();
        open_pause_menu();
        QCOMPARE(menu()->actions().first()->text(), state);
        save_shot(u"tray-menu-paused.png"_s, menus_area());
        click(pause_menu(), test::action_for(pause_menu(), u"tray.resume_monitoring"_s));
        // The extra parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(log_.calls, (QStringList{u"pause"_s, u"resume"_s}));
        QTRY_COMPARE_WITH_TIMEOUT(badge_pixels(grab(icon()->geometry())), 0, WAIT_MS);
    }

    void declinedClearCallsNothing() {
        open_menu();
        bool shown = false;
        // Set up before the click, because the question may block inside it until answered.
        // Whether the dialog appeared is stored in `shown` and verified outside, since a QVERIFY
        // in the lambda would leave only the lambda.
        test::DialogHand hand([&](QDialog* dialog) {
            shown = QTest::qWaitForWindowExposed(dialog);
            QTest::qWait(100);
            save_shot(u"tray-clear-question.png"_s, dialog->frameGeometry().adjusted(-8, -8, 8, 8));
            QPushButton* no = test::button_for(dialog, u"common.no"_s);
            // Without a matching button the dialog is closed anyway, so that nothing keeps waiting
            // for an answer.
            if (!no) {
                dialog->reject();
                return;
            }
            QTest::mouseClick(no, Qt::LeftButton);
        });
        click(menu(), test::action_for(menu(), u"tray.clear_history"_s));
        QTRY_VERIFY_WITH_TIMEOUT(hand.seen(), WAIT_MS);
        QVERIFY(shown);
        // Leaves time for a late callback before the list is declared empty.
        QTest::qWait(50);
        QCOMPARE(log_.calls, QStringList{});
    }

    void balloonAppears() {
        const QString message = u"Clipboard monitoring paused for 15 minutes."_s;
        tray_->show_message(u"Quarlo Clipboard"_s, message);
        QWidget* balloon = nullptr;
        // The lambda is called anew on each try, and it leaves the window it found in `balloon`
        // for the steps below. The balloon is recognised by a label with exactly this message.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    for (QLabel* label : w->findChildren<QLabel*>()) {
                        if (w->isVisible() && label->text() == message)
                            balloon = w;
                    }
                }
                return balloon != nullptr;
            }(),
            WAIT_MS);
        QVERIFY(QTest::qWaitForWindowExposed(balloon));
        QTest::qWait(100);
        save_shot(u"tray-balloon.png"_s, balloon->frameGeometry().adjusted(-8, -8, 8, 8));
    }

    void cleanupTestCase() {
        // tray_ is null when initTestCase stopped before building it.
        if (tray_)
            tray_->hide();
        tray_.reset();
    }
};

int suite_main(int argc, char** argv) {
    // Without a desktop bus Qt embeds the icon in the X tray (jwm's dock) rather than handing
    // it to a status-notifier host on some other bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quarlo-bus");
    // Built after the variable is set, so Qt sees it from the start. The test object comes later
    // and is therefore destroyed first, while the application still exists.
    QApplication app(argc, argv);
    TestTrayX11 test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_tray_x11

QUARLO_TEST_RUN(test_tray_x11::suite_main)

#include "test_tray_x11.moc"
