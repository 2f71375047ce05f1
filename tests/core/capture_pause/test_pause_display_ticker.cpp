/*
 * Checks the ticker that keeps a display of the pause state up to date. sync reports the current
 * state through a callback and starts or stops the repeating timer according to whether capture is
 * paused. The callback here collects the reports in shown_, whose last element is what a user
 * would see now.
 */
#include "core/capture/pause_display_ticker.h"
#include "support/test_environment.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_pause_display_ticker {

using namespace quarlo;

class TestPauseDisplayTicker : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> store_;
    ManualClock clock_{QDateTime(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc())};
    QList<PauseState> shown_;

    // The callback captures this, so a ticker must not outlive the test object. Tests hold it in a
    // local variable, which also ends it before init replaces the store.
    std::unique_ptr<PauseDisplayTicker> ticker(int interval_ms = PauseDisplayTicker::INTERVAL_MS) {
        return std::make_unique<PauseDisplayTicker>(
            *store_, clock_, [this](const PauseState& state) { shown_.append(state); }, interval_ms);
    }

private Q_SLOTS:
    // clock_ is not set back here, so tests should count from its current time, not from 10:00.
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        store_ = std::make_unique<ConfigManager>(env_->path(QStringLiteral("config.json")),
                                                 env_->path(QStringLiteral("none.json")));
        shown_.clear();
    }

    // An idle tray program must not wake for a pause nobody started.
    void restsWhileCaptureRuns() {
        const auto display = ticker();
        display->sync();
        QVERIFY(!display->ticking());
        // One sync gives exactly one report, even when there is nothing to tick for.
        QCOMPARE(shown_.size(), 1);
        QVERIFY(!shown_.last().paused);
    }

    void ticksWhilePaused_data() {
        QTest::addColumn<std::optional<int>>("minutes");
        QTest::newRow("for minutes") << std::optional<int>(15);
        QTest::newRow("until resumed") << std::optional<int>();
    }
    void ticksWhilePaused() {
        QFETCH(std::optional<int>, minutes);
        const auto display = ticker();
        // Starts from the resting state, so that ticking after the next sync proves that sync
        // itself starts the timer.
        display->sync();
        pause_clipboard(*store_, clock_, minutes);
        display->sync();
        QVERIFY(display->ticking());
        QVERIFY(shown_.last().paused);
        resume_clipboard(*store_);
        display->sync();
        QVERIFY(!display->ticking());
        QVERIFY(!shown_.last().paused);
    }

    // No call of the program's own tells when a timed pause ends: the tick shows it, then rests.
    void tickShowsTheEndOfATimedPause() {
        // The 5 ms interval runs in real time, while the pause is measured on the manual clock;
        // the test can thus jump 15 minutes and wait only for the next tick.
        const auto display = ticker(5);
        pause_clipboard(*store_, clock_, 15);
        display->sync();
        QVERIFY(shown_.last().paused);
        clock_.advance_secs(15 * 60);
        // sync is not called after the jump. This macro keeps the event loop running while it
        // waits, which lets the timer fire.
        QTRY_VERIFY(!shown_.last().paused);
        QVERIFY(!display->ticking());
        QCOMPARE(store_->get(QStringLiteral("clipboard_paused")).toBool(), false);
    }
};

}  // namespace test_pause_display_ticker

QUARLO_TEST_GUILESS_MAIN(test_pause_display_ticker::TestPauseDisplayTicker)
#include "test_pause_display_ticker.moc"
