// The age clean-up scheduler over a real database: the settings it reads, when it runs, what
// it reports back and on which thread, when it compacts and rebuilds the file, and that it
// runs nothing once stopped.

#include <QFileInfo>
#include <QThread>
#include <QtTest>
#include <future>
#include <limits>
#include <thread>

#include "core/store/cleanup_scheduler.h"
#include "store_fixture.h"
#include "support/test_suite.h"

namespace test_cleanup_scheduler {

using namespace quarlo;
using quarlo::test::LogCapture;
using quarlo::test::StoreFixture;

namespace {

// In seconds, as the ages passed to addAged and addAgedBlob are.
constexpr qint64 HOUR = 3600;

// What the callback saw, and whether it ran on the interface thread.
struct Removals {
    QList<DeletionSummary> summaries;
    bool off_thread = false;

    // The function keeps a pointer to this object, so a Removals has to outlive the scheduler that
    // calls it. The tests declare it first, and it is thus destroyed last.
    CleanupScheduler::OnItemsRemoved callback() {
        return [this](const DeletionSummary& s) {
            // Once set, the flag stays set, so a single call on the wrong thread is not hidden by
            // later ones on the right thread.
            off_thread = off_thread || QThread::currentThread() != QCoreApplication::instance()->thread();
            summaries.append(s);
        };
    }
};

// A store whose clock stands 25 hours after the items it was given.
class AgedStore : public StoreFixture {
public:
    AgedStore() { db().init_db(); }

    // Moves the shared clock back, adds the item and restores the clock, so that the item is
    // age_secs old from the start. The present is read first, and items of different ages can be
    // added in any order.
    qint64 addAged(const QString& text, qint64 age_secs) {
        const QDateTime now = clock.now_utc();
        clock.set(now.addSecs(-age_secs));
        const qint64 id = addText(text);
        clock.set(now);
        return id;
    }
    qint64 addAgedBlob(qint64 bytes, qint64 age_secs) {
        const QDateTime now = clock.now_utc();
        clock.set(now.addSecs(-age_secs));
        AddItemOptions o;
        o.content_blob = QByteArray(bytes, 'x');
        const qint64 id = db().add_item(QStringLiteral("image"), bytes, o).value_or(0);
        clock.set(now);
        return id;
    }
    // Pages inside the file that hold nothing. Deleting rows makes the number grow, and rebuilding
    // the file brings it to zero.
    qint64 freePages() { return scalar("PRAGMA freelist_count").toLongLong(); }
    // A truncating checkpoint shrinks this file, so its size tells whether one has run.
    qint64 walSize() const { return QFileInfo(dbPath() + QStringLiteral("-wal")).size(); }
};

// Waits while turning the event loop, which a plain sleep would not do and which results handed to
// this thread need in order to arrive.
void waitIdle(const CleanupScheduler& s) {
    QTRY_VERIFY_WITH_TIMEOUT(!s.cleanup_running(), 10000);
}

// Another writer holds the store from construction until let_go(), so that a clean-up
// handed over meanwhile waits on the worker.
class HeldStore {
public:
    // Returns only once the other thread is inside its transaction. A clean-up started after that
    // is certain to find the store taken.
    explicit HeldStore(Database& db)
        : writer_([this, &db] {
              db.transaction([this](SqliteConnection&) {
                  holding_.set_value();
                  release_.get_future().wait();
              });
          }) {
        holding_.get_future().wait();
    }
    ~HeldStore() { let_go(); }
    void let_go() {
        // The destructor calls this again after an explicit let_go. Without the test for a joined
        // thread the second set_value would throw.
        if (!writer_.joinable())
            return;
        release_.set_value();
        writer_.join();
    }

private:
    // Members are built in the order of their declaration. The promises must stay above the
    // thread, which uses them as soon as it starts.
    std::promise<void> holding_;
    std::promise<void> release_;
    std::thread writer_;
};

}  // namespace

class TestCleanupScheduler : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsSettingsByItsRules_data();
    void readsSettingsByItsRules();
    void firstRunOnFirstEventLoopTurnThenOnEveryTick();
    void cleanupThatRemovesNothingNeitherCompactsNorReports();
    void vacuumFromEightMebibytesFreed_data();
    void vacuumFromEightMebibytesFreed();
    void runsWhileOneIsInFlightAreSkipped();
    void heldCleanupRemovesNothingUntilTheLastRelease();
    void holdEndsARunningCleanupBeforeItsNextBatch();
    void updateSettingsStoresClampedHoursAndRunsAtOnce_data();
    void updateSettingsStoresClampedHoursAndRunsAtOnce();
    void disabledCleanupRunsNothing();
    void failingCleanupIsLoggedAndTheNextOneRuns();
    void compactNowRebuildsTheFileOnTheWorker();
    void checkIndexNowRepairsTheIndexOnTheWorker();
    void nothingRunsAfterStop();
};

void TestCleanupScheduler::readsSettingsByItsRules_data() {
    // An empty optional means that the setting is not stored at all, while an optional holding a
    // null QVariant means that a null was stored.
    QTest::addColumn<std::optional<QVariant>>("hoursValue");
    QTest::addColumn<std::optional<QVariant>>("flagValue");
    QTest::addColumn<int>("hours");
    QTest::addColumn<bool>("enabled");
    const std::optional<QVariant> absent;
    // Gives the value the exact type of the column, which newRow's stream operator requires.
    const auto v = [](const QVariant& value) { return std::optional<QVariant>(value); };

    QTest::newRow("both absent") << absent << absent << 24 << true;
    QTest::newRow("text 48, text off") << v(u"48"_qs) << v(u"off"_qs) << 48 << false;
    QTest::newRow("text with blanks, text Yes") << v(u" 12 "_qs) << v(u" Yes "_qs) << 12 << true;
    // Hours below 1 are raised to 1; a number as the flag is off only when it is zero, as the
    // later 2.5 shows.
    QTest::newRow("zero, number 0 is off") << v(0) << v(0) << 1 << false;
    QTest::newRow("negative, number 1 is on") << v(-5) << v(1) << 1 << true;
    QTest::newRow("text -5, number 2.5 is on") << v(u"-5"_qs) << v(2.5) << 1 << true;
    // Text has to be a whole number, so 2.5 falls back to 24 hours. The number 2.9 in the next row
    // is cut to 2 instead.
    QTest::newRow("text 2.5, text FALSE") << v(u"2.5"_qs) << v(u"FALSE"_qs) << 24 << false;
    QTest::newRow("fraction cut, text 0") << v(2.9) << v(u"0"_qs) << 2 << false;
    // Text that is not recognised leaves the clean-up switched on, just as an absent flag does.
    QTest::newRow("true counts as 1, other text") << v(true) << v(u"maybe"_qs) << 1 << true;
    QTest::newRow("letters, null") << v(u"12h"_qs) << v(QVariant()) << 24 << true;
    QTest::newRow("null, list") << v(QVariant()) << v(QVariantList{false}) << 24 << true;
    QTest::newRow("list, false") << v(QVariantList{48}) << v(false) << 24 << false;
    // 876000 hours are 100 years of 365 days.
    QTest::newRow("huge number clamped") << v(1e12) << v(true) << 876000 << true;
    // Twenty digits exceed a 64-bit integer. They still count as too large and are clamped, rather
    // than as unreadable, which would give 24.
    QTest::newRow("huge digit text clamped")
        << v(u"99999999999999999999"_qs) << absent << 876000 << true;
}

void TestCleanupScheduler::readsSettingsByItsRules() {
    QFETCH(std::optional<QVariant>, hoursValue);
    QFETCH(std::optional<QVariant>, flagValue);
    QFETCH(int, hours);
    QFETCH(bool, enabled);
    AgedStore f;
    if (hoursValue)
        QVERIFY(f.settings.set(QStringLiteral("auto_delete_hours"), *hoursValue));
    if (flagValue)
        QVERIFY(f.settings.set(QStringLiteral("auto_delete"), *flagValue));
    CleanupScheduler s(f.db(), {}, 60000, f.settings);
    // The stored values are examined after start, which reads them. The interval of a minute keeps
    // the timer from ticking during the test.
    s.start();
    QCOMPARE(s.hours(), hours);
    QCOMPARE(s.enabled(), enabled);
    s.stop();
}

void TestCleanupScheduler::firstRunOnFirstEventLoopTurnThenOnEveryTick() {
    AgedStore f;
    const qint64 old = f.addAged(QStringLiteral("old"), 25 * HOUR);
    const qint64 fresh = f.addAged(QStringLiteral("fresh"), 23 * HOUR);
    Removals removed;
    // The shortest interval, 100 milliseconds as the log line below shows, so that the later tick
    // comes soon.
    CleanupScheduler s(f.db(), removed.callback(), CleanupScheduler::MIN_INTERVAL_MS, f.settings);
    LogCapture log("cleanup_scheduler");
    s.start();
    QVERIFY(log.contains(
        QStringLiteral("Cleanup scheduler started: enabled=true, hours=24, interval_ms=100")));
    QCOMPARE(f.itemCount(), 2);  // nothing before the event loop turns

    // With the default limit of 24 hours, the item of 25 hours goes and the one of 23 hours stays.
    QTRY_COMPARE_WITH_TIMEOUT(removed.summaries.size(), 1, 10000);
    QCOMPARE(removed.summaries[0].count, 1);
    QCOMPARE(removed.summaries[0].item_ids, QList<qint64>{old});
    QVERIFY(!removed.off_thread);
    QVERIFY(f.item(fresh).size() > 0);
    waitIdle(s);
    QVERIFY(log.contains(QStringLiteral("INFO Scheduled cleanup removed 1 item(s).")));

    // The fresh item ages past the limit; a later tick takes it without being asked.
    f.clock.advance_secs(2 * HOUR);
    QTRY_COMPARE_WITH_TIMEOUT(removed.summaries.size(), 2, 10000);
    QCOMPARE(removed.summaries[1].item_ids, QList<qint64>{fresh});
    s.stop();
}

void TestCleanupScheduler::cleanupThatRemovesNothingNeitherCompactsNorReports() {
    AgedStore f;
    f.addAged(QStringLiteral("recent"), HOUR);
    // Makes sure there is a log to shrink; otherwise the same check after the run would prove
    // nothing.
    QVERIFY(f.walSize() > 0);
    Removals removed;
    CleanupScheduler s(f.db(), removed.callback(), 60000, f.settings);
    LogCapture log("cleanup_scheduler");
    s.run_now();
    // The run counts as running as soon as run_now returns, before the worker has reported
    // anything. That is what lets waitIdle be called straight afterwards.
    QVERIFY(s.cleanup_running());
    waitIdle(s);
    QVERIFY(removed.summaries.isEmpty());
    QVERIFY2(f.walSize() > 0, "a checkpoint ran although nothing was removed");
    // Debug lines are allowed; a run that removed nothing must not write at the INFO level.
    for (const QString& line : log.lines())
        QVERIFY2(!line.startsWith(QStringLiteral("INFO")), qPrintable(line));
}

void TestCleanupScheduler::vacuumFromEightMebibytesFreed_data() {
    QTest::addColumn<qint64>("blobBytes");
    QTest::addColumn<bool>("vacuumed");
    // 8388608 is 8 times 1024 times 1024, so the limit itself already causes a rebuild and one
    // byte less does not.
    QTest::newRow("8388608 bytes: rebuilt") << qint64(8388608) << true;
    QTest::newRow("8388607 bytes: only checkpointed") << qint64(8388607) << false;
}

void TestCleanupScheduler::vacuumFromEightMebibytesFreed() {
    QFETCH(qint64, blobBytes);
    QFETCH(bool, vacuumed);
    AgedStore f;
    f.addAgedBlob(blobBytes, 30 * HOUR);
    Removals removed;
    CleanupScheduler s(f.db(), removed.callback(), 60000, f.settings);
    s.run_now();
    // The file is examined as soon as the summary is in, without waiting further, so the
    // compaction has to come before the report.
    QTRY_COMPARE_WITH_TIMEOUT(removed.summaries.size(), 1, 20000);
    QCOMPARE(removed.summaries[0].blob_bytes, blobBytes);
    // The 8 MiB insert sat in the log; every compaction truncates it.
    QVERIFY2(f.walSize() < 1024 * 1024, qPrintable(QString::number(f.walSize())));
    // A rebuild leaves no free page. Otherwise the pages of the blob stay in the file, about 2048
    // of them at 4096 bytes each, well above the 1000 asked for.
    if (vacuumed)
        QCOMPARE(f.freePages(), 0);
    else
        QVERIFY(f.freePages() > 1000);
}

void TestCleanupScheduler::runsWhileOneIsInFlightAreSkipped() {
    AgedStore f;
    f.addAged(QStringLiteral("old"), 25 * HOUR);
    Removals removed;
    CleanupScheduler s(f.db(), removed.callback(), 60000, f.settings);
    LogCapture log("cleanup_scheduler");

    // Keeps the first run waiting on the worker, so that the two calls after it certainly meet a
    // run in progress. Hence exactly two skip messages.
    HeldStore held(f.db());
    s.run_now();
    s.run_now();
    s.run_now();
    QCOMPARE(
        log.lines().count(QStringLiteral("DEBUG Cleanup skipped: previous cleanup still running.")),
        2);
    QVERIFY(s.cleanup_running());
    held.let_go();

    QTRY_COMPARE_WITH_TIMEOUT(removed.summaries.size(), 1, 10000);
    // The summary can arrive before the run counts as over, and a new run_now in between would be
    // skipped.
    waitIdle(s);
    f.addAged(QStringLiteral("older"), 26 * HOUR);
    s.run_now();  // the result was handled: a new run starts
    QTRY_COMPARE_WITH_TIMEOUT(removed.summaries.size(), 2, 10000);
}

void TestCleanupScheduler::heldCleanupRemovesNothingUntilTheLastRelease() {
    AgedStore f;
    f.addAged(QStringLiteral("old"), 25 * HOUR);
    Removals removed;
    CleanupScheduler s(f.db(), removed.callback(), CleanupScheduler::MIN_INTERVAL_MS, f.settings);
    LogCapture log("cleanup_scheduler");
    const auto skipped = [&log] { return log.lines().count(QStringLiteral("DEBUG Cleanup skipped: held.")); };
    // Holds are counted: two of them need two releases, and after the first release the ticks must
    // still be skipped.
    s.hold();
    s.hold();
    s.start();
    // Three skipped runs show that the timer goes on ticking during the hold and only the clean-up
    // is left out.
    QTRY_VERIFY_WITH_TIMEOUT(skipped() >= 3, 10000);
    // A change of the settings is stored, and runs nothing either.
    s.update_settings(1, true);
    QCOMPARE(f.settings.get(QStringLiteral("auto_delete_hours")).toInt(), 1);
    s.release();
    // Counted from this moment, so that two further skips can only come from the time after the
    // first release.
    const int before = skipped();
    QTRY_VERIFY_WITH_TIMEOUT(skipped() >= before + 2, 10000);
    QVERIFY(removed.summaries.isEmpty());
    QCOMPARE(f.itemCount(), 1);

    // No run is requested here; the item is removed by the release or by the next tick.
    s.release();
    QTRY_COMPARE_WITH_TIMEOUT(removed.summaries.size(), 1, 10000);
    QCOMPARE(f.itemCount(), 0);
    s.stop();
}

// A clean-up already waiting for the store when the hold comes removes nothing: a writer that
// took the hold first can store old rows safely.
void TestCleanupScheduler::holdEndsARunningCleanupBeforeItsNextBatch() {
    AgedStore f;
    const qint64 old = f.addAged(QStringLiteral("old"), 25 * HOUR);
    Removals removed;
    CleanupScheduler s(f.db(), removed.callback(), 60000, f.settings);
    // Stops the run before it can delete anything, which leaves time for the hold to arrive while
    // the run is in progress.
    HeldStore held(f.db());
    s.run_now();
    QVERIFY(s.cleanup_running());
    s.hold();
    held.let_go();
    // The run has to end by itself. If it waited for the release instead, this would time out.
    waitIdle(s);
    QVERIFY(removed.summaries.isEmpty());
    QVERIFY(!f.item(old).isEmpty());

    // The ended run must leave nothing behind that blocks the next one, which removes the same
    // item.
    s.release();
    s.run_now();
    QTRY_COMPARE_WITH_TIMEOUT(removed.summaries.size(), 1, 10000);
    QCOMPARE(removed.summaries[0].item_ids, QList<qint64>{old});
}

void TestCleanupScheduler::updateSettingsStoresClampedHoursAndRunsAtOnce_data() {
    QTest::addColumn<qint64>("hours");
    QTest::addColumn<qint64>("itemAgeHours");
    QTest::addColumn<int>("storedHours");
    QTest::addColumn<bool>("removed");
    // 438000 hours, half of the upper limit, so the item is younger than the limit in both rows
    // that use it.
    const qint64 fiftyYears = 50LL * 365 * 24;
    QTest::newRow("0 becomes 1 hour") << qint64(0) << qint64(2) << 1 << true;
    QTest::newRow("5 hours keeps a 4-hour-old item") << qint64(5) << qint64(4) << 5 << false;
    QTest::newRow("past 100 years clamped, removes nothing")
        << qint64(1000000000000) << fiftyYears << 876000 << false;
    // Multiplied by 3600 this number would overflow 64 bits, so it has to be clamped before the
    // hours become seconds.
    QTest::newRow("largest whole number")
        << std::numeric_limits<qint64>::max() << fiftyYears << 876000 << false;
}

void TestCleanupScheduler::updateSettingsStoresClampedHoursAndRunsAtOnce() {
    QFETCH(qint64, hours);
    QFETCH(qint64, itemAgeHours);
    QFETCH(int, storedHours);
    QFETCH(bool, removed);
    AgedStore f;
    const qint64 id = f.addAged(QStringLiteral("item"), itemAgeHours * HOUR);
    Removals seen;
    CleanupScheduler s(f.db(), seen.callback(), 60000, f.settings);
    s.update_settings(hours, true);  // not started: the run comes from the update itself
    // The clamped number is what is stored and what hours returns, not the number passed in.
    QCOMPARE(f.settings.get(QStringLiteral("auto_delete_hours")).toInt(), storedHours);
    QCOMPARE(f.settings.get(QStringLiteral("auto_delete")), QVariant(true));
    QCOMPARE(s.hours(), storedHours);
    waitIdle(s);
    QCOMPARE(f.item(id).isEmpty(), removed);
    QCOMPARE(seen.summaries.size(), removed ? 1 : 0);
}

void TestCleanupScheduler::disabledCleanupRunsNothing() {
    AgedStore f;
    f.addAged(QStringLiteral("old"), 25 * HOUR);
    CleanupScheduler s(f.db(), {}, CleanupScheduler::MIN_INTERVAL_MS, f.settings);
    LogCapture log("cleanup_scheduler");
    s.update_settings(24, false);
    QCOMPARE(f.settings.get(QStringLiteral("auto_delete")), QVariant(false));
    // Refused within the call itself, so nothing was handed to the worker and no wait is needed.
    QVERIFY(!s.cleanup_running());
    QVERIFY(log.contains(QStringLiteral("DEBUG Cleanup skipped: disabled.")));
    s.start();  // reads the stored off, ticks skip
    // Long enough for several ticks at 100 milliseconds, each of which has to be skipped.
    QTest::qWait(300);
    QCOMPARE(f.itemCount(), 1);
    s.stop();
}

void TestCleanupScheduler::failingCleanupIsLoggedAndTheNextOneRuns() {
    AgedStore f;
    f.addAged(QStringLiteral("old"), 25 * HOUR);
    // Moving the table aside makes the clean-up's SQL fail while the database stays usable and the
    // item is kept for the second run.
    f.db().transaction([](SqliteConnection& c) {
        c.exec("ALTER TABLE clipboard_items RENAME TO clipboard_items_aside");
    });
    Removals removed;
    CleanupScheduler s(f.db(), removed.callback(), 60000, f.settings);
    LogCapture log("cleanup_scheduler");
    s.run_now();
    waitIdle(s);
    QVERIFY(removed.summaries.isEmpty());
    QVERIFY(log.contains(QStringLiteral("ERROR Scheduled cleanup failed: ")));

    f.db().transaction([](SqliteConnection& c) {
        c.exec("ALTER TABLE clipboard_items_aside RENAME TO clipboard_items");
    });
    // Works only if the failed run was also marked as finished; otherwise this call would be
    // skipped as still running.
    s.run_now();
    QTRY_COMPARE_WITH_TIMEOUT(removed.summaries.size(), 1, 10000);
}

void TestCleanupScheduler::compactNowRebuildsTheFileOnTheWorker() {
    AgedStore f;
    // 2 MiB is below the 8 MiB at which a clean-up rebuilds the file, so the rebuild seen here
    // comes from compact_now.
    const qint64 id = f.addAgedBlob(2 * 1024 * 1024, HOUR);
    QVERIFY(f.db().delete_items_detailed({id}));
    // The blob alone takes about 512 pages of 4096 bytes. Having them free first is what gives the
    // later zero its meaning.
    QVERIFY(f.freePages() > 100);
    CleanupScheduler s(f.db(), {}, 60000, f.settings);
    s.compact_now(true);
    QTRY_COMPARE_WITH_TIMEOUT(f.freePages(), 0, 10000);
}

void TestCleanupScheduler::checkIndexNowRepairsTheIndexOnTheWorker() {
    AgedStore f;
    f.addAged(u"real words"_qs, HOUR);
    // Writes to the index directly, past the items table, so that a search finds a word no item
    // contains.
    f.db().transaction(
        [](SqliteConnection& c) { c.exec("INSERT INTO clips_fts (rowid, content_text) VALUES (77, 'ghost')"); });
    const auto ghosts = [&f] {
        // Asks the index by MATCH, as it is the index and not the items table that holds the stray
        // entry.
        return f.scalar("SELECT COUNT(*) FROM clips_fts WHERE clips_fts MATCH 'ghost'").toLongLong();
    };
    QCOMPARE(ghosts(), 1);
    LogCapture log;
    CleanupScheduler s(f.db(), {}, 60000, f.settings);
    s.check_index_now();
    QTRY_COMPARE_WITH_TIMEOUT(ghosts(), 0, 20000);
    QVERIFY(log.contains(u"FTS integrity check failed; rebuilding: "_qs));
    s.stop();
    // After stop this call only has to return; nothing is checked after it.
    s.check_index_now();
}

void TestCleanupScheduler::nothingRunsAfterStop() {
    AgedStore f;
    f.addAged(QStringLiteral("old"), 25 * HOUR);
    Removals removed;
    LogCapture log("cleanup_scheduler");
    {
        // The inner block destroys the scheduler before the final checks, so they also cover
        // anything its destructor might set off.
        CleanupScheduler s(f.db(), removed.callback(), CleanupScheduler::MIN_INTERVAL_MS,
                           f.settings);
        s.start();
        s.stop();  // before the first turn of the event loop
        // With the database closed, work that slipped through would meet a closed store instead of
        // passing unnoticed.
        f.db().close();
        // Each way of setting off work is tried after stop, start included: a stopped scheduler
        // stays stopped.
        s.run_now();
        s.update_settings(1, true);
        s.compact_now(true);
        s.start();
        // Gives a first run left in the event loop, or a timer still ticking at 100 milliseconds,
        // time to show itself.
        QTest::qWait(300);
        QVERIFY(!s.cleanup_running());
    }
    QVERIFY(removed.summaries.isEmpty());
    QVERIFY(log.contains(QStringLiteral("DEBUG Cleanup skipped: scheduler stopped.")));
    QVERIFY(log.contains(
        QStringLiteral("DEBUG Storage compaction dispatch skipped: scheduler stopped")));
    QCOMPARE(f.itemCount(), 1);
}

}  // namespace test_cleanup_scheduler

QUARLO_TEST_GUILESS_MAIN(test_cleanup_scheduler::TestCleanupScheduler)
#include "test_cleanup_scheduler.moc"
