/*
 * Checks pausing clipboard capture, a state kept in the config store under three keys: paused,
 * mode and end time. pause_clipboard writes them, resume_clipboard clears them, and
 * get_pause_state compares the end time with the clock. That last call is more than a read: when
 * it finds the time has come, it also clears the stored pause. Each test starts with a new store
 * and the clock back at 10:00 UTC.
 */
#include "core/capture/capture_pause.h"
#include "support/test_environment.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"

#include <QtTest>
#include <ctime>
#include "support/test_suite.h"

namespace test_capture_pause {

using namespace quarlo;

class TestCapturePause : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> store_;
    // Must stay above clock_, which is initialised from it; members are initialised in the order
    // they are declared.
    const QDateTime start_{QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc()};
    ManualClock clock_{start_};

private Q_SLOTS:
    void initTestCase() {
        // Local time is 5 h 30 min ahead of UTC, so a shown time proves its conversion.
        qputenv("TZ", "XST-05:30");
        // Makes the C library take up the changed TZ. POSIX counts the offset westwards, so the
        // minus sign in the value means east of UTC.
        tzset();
    }

    void init() {
        // Qt Test runs all slots on one object, so time advanced by an earlier test would
        // otherwise carry over.
        clock_.set(start_);
        env_ = std::make_unique<test::TestEnvironment>();
        store_ = std::make_unique<ConfigManager>(env_->path(QStringLiteral("config.json")),
                                                 env_->path(QStringLiteral("none.json")));
    }

    void timedPauseEndsWhenItsTimeHasCome() {
        const PauseState paused = pause_clipboard(*store_, clock_, 15, QStringLiteral("15m"));
        QCOMPARE(paused.until, QStringLiteral("2026-03-01T10:15:00Z"));
        QCOMPARE(store_->get(QStringLiteral("clipboard_pause_mode")).toString(), QStringLiteral("15m"));
        // 899 seconds on, at 10:14:59, the pause still holds. The next second reaches 10:15:00,
        // and the end time itself already counts as over.
        clock_.advance_secs(15 * 60 - 1);
        QVERIFY(get_pause_state(*store_, clock_).paused);
        clock_.advance_secs(1);
        const PauseState after = get_pause_state(*store_, clock_);
        QVERIFY(!after.paused);
        // Nothing has called resume_clipboard: asking for the state was enough to write the end of
        // the pause to the store.
        QCOMPARE(store_->get(QStringLiteral("clipboard_paused")).toBool(), false);
        QCOMPARE(store_->get(QStringLiteral("clipboard_pause_until")).toString(), QString());
    }

    void pauseLengths_data() {
        QTest::addColumn<std::optional<int>>("minutes");
        QTest::addColumn<QString>("until");
        // Lengths below one minute are raised to one, so 10:00 gives 10:01 and a pause never
        // starts already expired.
        QTest::newRow("zero is one minute") << std::optional<int>(0) << "2026-03-01T10:01:00Z";
        QTest::newRow("negative is one minute") << std::optional<int>(-5) << "2026-03-01T10:01:00Z";
        // No length means no end time: until stays empty, and an empty value must not be taken for
        // an unreadable one, which ends the pause.
        QTest::newRow("until resumed") << std::optional<int>() << "";
    }
    void pauseLengths() {
        QFETCH(std::optional<int>, minutes);
        QFETCH(QString, until);
        QCOMPARE(pause_clipboard(*store_, clock_, minutes).until, until);
        const PauseState state = get_pause_state(*store_, clock_);
        QVERIFY(state.paused);
        QCOMPARE(state.mode, QStringLiteral("manual"));
        QCOMPARE(state.until, until);
    }

    void unreadableEndTimeEndsThePause() {
        // Written straight to the store, as pause_clipboard would not produce such a value. If it
        // were ignored, the pause would have no end that anyone chose.
        QVERIFY(store_->update({{QStringLiteral("clipboard_paused"), true},
                                {QStringLiteral("clipboard_pause_until"), QStringLiteral("tomorrow")}}));
        QVERIFY(!get_pause_state(*store_, clock_).paused);
        QCOMPARE(store_->get(QStringLiteral("clipboard_paused")).toBool(), false);
    }

    void resumeClearsAllThreeKeys() {
        pause_clipboard(*store_, clock_, std::nullopt, QStringLiteral("sensitive"));
        QVERIFY(!resume_clipboard(*store_).paused);
        QCOMPARE(store_->get(QStringLiteral("clipboard_pause_mode")).toString(), QString());
        QVERIFY(!get_pause_state(*store_, clock_).paused);
    }

    void failedWriteIsReportedNotHidden() {
        // A regular file in the place of the parent folder makes the write fail for every user,
        // while missing permissions would not stop root.
        test::writeFile(env_->path(QStringLiteral("blocked")), "a file where a folder should be");
        ConfigManager broken(env_->path(QStringLiteral("blocked/config.json")), env_->path(QStringLiteral("none.json")));
        // The warning is required, not just tolerated: Qt Test fails the test if the announced
        // message does not arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ConfigManager write failed")));
        QVERIFY(!pause_clipboard(broken, clock_, 5).paused);
    }

    // In local time, as the interface language (English here) writes a time of day.
    void localEndTime() {
        QCOMPARE(format_pause_until_local(QString()), QString());
        QCOMPARE(format_pause_until_local(QStringLiteral("soon")), QString());
        QCOMPARE(format_pause_until_local(QStringLiteral("2026-03-01T10:15:00Z")),
                 QStringLiteral("\u20663:45 PM\u2069"));
    }
};

}  // namespace test_capture_pause

QUARLO_TEST_GUILESS_MAIN(test_capture_pause::TestCapturePause)
#include "test_capture_pause.moc"
