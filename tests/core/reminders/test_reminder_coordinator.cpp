// The support-reminder schedule: which copy makes which reminder due, the 24-hour spacing,
// the 30-day cycle, marks that cannot be stored, and counting and marking on two threads.

#include "core/support/reminder_coordinator.h"
#include "support/test_environment.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"
#include "utils/settings_keys.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <thread>
#include "support/test_suite.h"

namespace test_reminder_coordinator {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime START(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

// Every file write of this process fails while it lives (reads still work).
class WritesFail {
public:
    WritesFail() {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit tiny = saved_;
        tiny.rlim_cur = 8;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~WritesFail() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

}  // namespace

class TestReminderCoordinator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        settings_ = std::make_unique<ConfigManager>(env_->path(u"config.json"_s), env_->path(u"defaults.json"_s));
        clock_ = std::make_unique<ManualClock>(START);
    }
    void cleanup() {
        settings_.reset();
        env_.reset();
    }

    // No store here: only the donation slots come due, each marked at once, and copies
    // every 10 minutes spread 2000 copies over 14 days of one cycle.
    void twoThousandCopiesGiveThreeDonationReminders() {
        ReminderCoordinator coordinator(*settings_, *clock_, false);
        QList<int> shown_at;
        QList<QDateTime> times;
        for (int copy = 1; copy <= 2000; ++copy) {
            clock_->advance_secs(600);
            const std::optional<QString> due = coordinator.record_external_copy();
            if (!due)
                continue;
            QCOMPARE(*due, u"donate"_s);
            QVERIFY(coordinator.mark_shown(*due));
            shown_at << copy;
            times << clock_->now_utc();
        }
        QCOMPARE(shown_at, (QList<int>{20, 300, 1000}));
        for (qsizetype i = 1; i < times.size(); ++i)
            QVERIFY(times[i - 1].secsTo(times[i]) >= 24 * 3600);
        const QVariantMap stored = settings_->all();
        QCOMPARE(stored.value(keys::REMINDER_CYCLE_SLOT_INDEX).toInt(), 6);
        QCOMPARE(stored.value(keys::REMINDER_CYCLE_COPY_COUNT).toInt(), 2000);
        // The review slots were passed over without claiming a review.
        QCOMPARE(stored.value(keys::STORE_REVIEW_COMPLETED).toBool(), false);
    }

    // With a store: a reminder the gate held back comes again with the next copy, only the
    // first of them announcing it; after its mark nothing is due until the next slot's
    // cool-down has passed.
    void pendingReminderRepeatsUntilMarkedThenCoolsDown() {
        ReminderCoordinator coordinator(*settings_, *clock_, true);
        bool first = true;
        for (int copy = 1; copy < 20; ++copy)
            QVERIFY(!coordinator.record_external_copy(std::nullopt, &first));
        QVERIFY(!first);
        QVERIFY(!coordinator.due_reminder());
        QCOMPARE(coordinator.record_external_copy(std::nullopt, &first), std::optional<QString>(u"donate"_s));
        QVERIFY(first);
        QCOMPARE(coordinator.record_external_copy(std::nullopt, &first), std::optional<QString>(u"donate"_s));
        QVERIFY(!first);
        QCOMPARE(coordinator.due_reminder(), std::optional<QString>(u"donate"_s));
        QVERIFY(!coordinator.mark_shown(u"store"_s));
        QVERIFY(!coordinator.mark_shown(u"other"_s));
        QVERIFY(coordinator.mark_shown(u"donate"_s));
        QVERIFY(!coordinator.due_reminder());
        for (int copy = 22; copy < 100; ++copy)
            QVERIFY(!coordinator.record_external_copy());
        clock_->advance_secs(23 * 3600);
        QVERIFY(!coordinator.record_external_copy());
        QCOMPARE(settings_->get(keys::REMINDER_PENDING_SLOT).toString(), u"store"_s);
        QVERIFY(!coordinator.due_reminder());
        clock_->advance_secs(3600);
        QCOMPARE(coordinator.due_reminder(), std::optional<QString>(u"store"_s));
        QCOMPARE(coordinator.record_external_copy(std::nullopt, &first), std::optional<QString>(u"store"_s));
        QVERIFY(first);
    }

    // A new cycle restarts the count but keeps the last prompt time, so a mark of the
    // day before still holds the new cycle's first reminder back.
    void newCycleKeepsTheLastPromptTime() {
        const QDateTime marked = START.addDays(30).addSecs(-3600);
        settings_->update({{keys::REMINDER_CYCLE_STARTED_AT, u"2026-03-01T09:00:00Z"_s},
                           {keys::REMINDER_CYCLE_COPY_COUNT, 1999},
                           {keys::REMINDER_CYCLE_SLOT_INDEX, 6},
                           {keys::REMINDER_LAST_PROMPT_AT, u"2026-03-31T08:00:00"_s}});
        clock_->set(START.addDays(30));
        ReminderCoordinator coordinator(*settings_, *clock_, false);
        for (int copy = 1; copy <= 20; ++copy)
            QVERIFY(!coordinator.record_external_copy());
        QCOMPARE(settings_->get(keys::REMINDER_CYCLE_COPY_COUNT).toInt(), 20);
        QCOMPARE(settings_->get(keys::REMINDER_LAST_PROMPT_AT).toString(), u"2026-03-31T08:00:00Z"_s);
        clock_->set(marked.addSecs(24 * 3600));
        QCOMPARE(coordinator.record_external_copy(), std::optional<QString>(u"donate"_s));
    }

    void resetPatchRestartsTheSchedule_data() {
        QTest::addColumn<bool>("preserve");
        QTest::addColumn<bool>("completed");
        QTest::newRow("kept") << true << true;
        QTest::newRow("not kept") << false << false;
    }
    void resetPatchRestartsTheSchedule() {
        QFETCH(bool, preserve);
        QFETCH(bool, completed);
        settings_->set(keys::STORE_REVIEW_COMPLETED, true);
        const OrderedMap patch = reset_config_patch(*settings_, preserve);
        QCOMPARE(patch.keys(), (QStringList{keys::REMINDER_CYCLE_STARTED_AT, keys::REMINDER_CYCLE_COPY_COUNT,
                                            keys::REMINDER_CYCLE_SLOT_INDEX, keys::REMINDER_LAST_PROMPT_AT,
                                            keys::REMINDER_PENDING_SLOT, keys::STORE_REVIEW_COMPLETED}));
        QCOMPARE(patch.value(keys::STORE_REVIEW_COMPLETED).toBool(), completed);
        QCOMPARE(patch.value(keys::REMINDER_CYCLE_COPY_COUNT).toInt(), 0);
    }

    void unreadableValuesReadAsStartValues() {
        settings_->update({{keys::REMINDER_CYCLE_STARTED_AT, u"not a time"_s},
                           {keys::REMINDER_CYCLE_COPY_COUNT, -5},
                           {keys::REMINDER_CYCLE_SLOT_INDEX, u"9"_s}});
        const ReminderState state = next_state_after_copy(settings_->all(), START, false);
        QCOMPARE(state.started_at, std::optional<QDateTime>(START));
        QCOMPARE(state.copy_count, qint64(1));
        QCOMPARE(state.slot_index, 0);
    }

    // A shown reminder whose mark could not be stored is not offered again in this run;
    // the stored state still has it pending, so the next run offers it.
    void unstoredMarkHoldsTheSlotForThisRunOnly() {
        ReminderCoordinator coordinator(*settings_, *clock_, false);
        for (int copy = 1; copy < 20; ++copy)
            coordinator.record_external_copy();
        QCOMPARE(coordinator.record_external_copy(), std::optional<QString>(u"donate"_s));
        {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^ConfigManager write failed"_s));
            WritesFail failing;
            QVERIFY(!coordinator.mark_shown(u"donate"_s));
        }
        QVERIFY(!coordinator.record_external_copy());
        QVERIFY(!coordinator.due_reminder());
        QCOMPARE(settings_->get(keys::REMINDER_PENDING_SLOT).toString(), u"donate"_s);
        ReminderCoordinator next_run(*settings_, *clock_, false);
        QCOMPARE(next_run.record_external_copy(), std::optional<QString>(u"donate"_s));
    }

    // Capture counts on its thread while the interface thread marks: no count and no mark
    // is overwritten by the other.
    void countsAndMarksOnTwoThreadsLoseNothing() {
        ReminderCoordinator counter(*settings_, *clock_, false);
        ReminderCoordinator marker(*settings_, *clock_, false);
        std::atomic<bool> done{false};
        std::thread capture([&] {
            for (int copy = 0; copy < 1500; ++copy)
                counter.record_external_copy();
            done = true;
        });
        int marks = 0;
        while (!done) {
            if (marker.mark_shown(u"donate"_s))
                ++marks;
        }
        capture.join();
        if (marker.mark_shown(u"donate"_s))
            ++marks;
        // One more copy passes the last review slot, whenever the last mark came.
        counter.record_external_copy();
        QCOMPARE(settings_->get(keys::REMINDER_CYCLE_COPY_COUNT).toInt(), 1501);
        QCOMPARE(marks, 3);
        QCOMPARE(settings_->get(keys::REMINDER_CYCLE_SLOT_INDEX).toInt(), 6);
    }

private:
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> settings_;
    std::unique_ptr<ManualClock> clock_;
};

}  // namespace test_reminder_coordinator

QUARLO_TEST_GUILESS_MAIN(test_reminder_coordinator::TestReminderCoordinator)
#include "test_reminder_coordinator.moc"
