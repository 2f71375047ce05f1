/*
 * Runs WinMouseHook on a fake watch to check when presses reach the callback and what happens when
 * starting or the callback fails. The hook takes ownership of the watch, so each test keeps a
 * reference to click and query it afterwards.
 */
#include "core/input/win_mouse_hook.h"
#include "platform/fake/fake_pointer_watch.h"

#include <QtTest>

#include <stdexcept>
#include "support/test_suite.h"

namespace test_win_mouse_hook {

using namespace quarlo;

class TestWinMouseHook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pressesAreReportedOnlyWhileStarted() {
        auto owned = std::make_unique<FakePointerWatch>();
        FakePointerWatch& watch = *owned;
        int presses = 0;
        QList<quint64> times;
        WinMouseHook hook(
            [&](quint64 press_time) {
                ++presses;
                times.append(press_time);
            },
            std::move(owned));
        watch.click();
        QCOMPARE(presses, 0);

        hook.start();
        // A second start without a stop in between keeps the running watch, so starts() stays at
        // 1; a second stop below is accepted as well.
        hook.start();
        QCOMPARE(watch.starts(), 1);
        QCOMPARE(watch.thread_name(), QStringLiteral("qc-mouse-hook"));
        watch.click(1200);
        watch.click(1216);
        QCOMPARE(presses, 2);
        // The press's own time goes through: the panel matches it with the toolkit's event.
        QCOMPARE(times, (QList<quint64>{1200, 1216}));

        hook.stop();
        watch.click();
        QCOMPARE(presses, 2);
        hook.stop();

        // Shown again: a new watch.
        hook.start();
        QCOMPARE(watch.starts(), 2);
        watch.click();
        QCOMPARE(presses, 3);
    }

    void failedInstallIsLoggedAndStopReturnsAtOnce() {
        auto owned = std::make_unique<FakePointerWatch>();
        FakePointerWatch& watch = *owned;
        WinMouseHook hook([](quint64) {}, std::move(owned));
        // The failed start only logs a warning: stop() then has nothing to wait for, and the next
        // start() succeeds because just one failure was set up.
        watch.fail_next_start(5);
        QTest::ignoreMessage(QtWarningMsg, "WinMouseHook: failed (error 5)");
        hook.start();
        QVERIFY(!watch.is_running());
        hook.stop();
        hook.start();
        QVERIFY(watch.is_running());
    }

    void failingCallbackKeepsTheHook() {
        auto owned = std::make_unique<FakePointerWatch>();
        FakePointerWatch& watch = *owned;
        int presses = 0;
        WinMouseHook hook(
            [&](quint64) {
                ++presses;
                // The exception must end inside the hook: the second click is still delivered, so
                // presses reaches 2 and the watch keeps running.
                throw std::runtime_error("slow panel");
            },
            std::move(owned));
        hook.start();
        watch.click();
        watch.click();
        QCOMPARE(presses, 2);
        QVERIFY(watch.is_running());
    }
};

}  // namespace test_win_mouse_hook

QUARLO_TEST_GUILESS_MAIN(test_win_mouse_hook::TestWinMouseHook)
#include "test_win_mouse_hook.moc"
