// Backups of a live database: real copies taken while another thread writes, checked under
// their temporary name, named by UTC time, pruned to the newest of ours only, made when
// overdue at start, never two at once, and every failure reported with its message.

#include <QDir>
#include <QFile>
#include <QtTest>
#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "core/store/backup_manager.h"
#include "core/store/sqlite_connection.h"
#include "damaged_file.h"
#include "store_fixture.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_backup_manager {

using namespace quarlo;
using quarlo::test::LogCapture;
using quarlo::test::StoreFixture;

namespace {

// In seconds, the unit that addSecs and the file ages below work in.
constexpr qint64 HOUR = 3600;

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Our stamp for a moment relative to the fixture's start time.
QString ours(qint64 secs_from_start) {
    return BackupManager::backup_file_name(test::START_TIME.addSecs(secs_from_start));
}

// Opens a connection of its own, so what it counts is what the file holds for a fresh reader. The
// table name is joined into the SQL because SQLite cannot bind identifiers as parameters.
qint64 rowsIn(const QString& path, const char* table = "clipboard_items") {
    SqliteConnection c(path, SqliteConnection::Mode::ReadOnly, 1000);
    return c.scalar(QByteArray("SELECT COUNT(*) FROM ") + table).toLongLong();
}

// A database with 20 rows and no backup folder configured. A test calls useFolder to set one; that
// only stores the settings, so the folder itself need not exist yet.
class BackupStore : public StoreFixture {
public:
    BackupStore() {
        db().init_db();
        test::fill_rows(db(), 20);
    }
    QString folder() const { return env.path(s("backups")); }
    // keep is a QVariant so that a test can store what a settings file might hold, such as the
    // text 2 or a negative number.
    void useFolder(const QString& path, qint64 hours = 24, QVariant keep = 7) {
        settings.update(
            {{s("backup_dir"), path}, {s("backup_hours"), hours}, {s("backup_keep"), keep}});
    }
    // Hidden files are listed too, because the temporary copies have names that begin with a dot
    // and would otherwise go unnoticed.
    QStringList files() const {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Ages are counted back from the fixture's clock, not the system's, so that they agree with
    // the time the manager is given. A failed check in here marks the test as failed but returns
    // only from this helper.
    void placeFile(const QString& name, qint64 age_secs) {
        const QString path = QDir(folder()).filePath(name);
        test::writeFile(path, "placeholder");
        // setFileTime needs an open file, and the time is set after the content because writing
        // would renew it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(clock.now_utc().addSecs(-age_secs),
                                 QFileDevice::FileModificationTime));
    }
};

}  // namespace

// Each test builds its own BackupStore with its own clock, so the slots can run in any order. Only
// the language set in initTestCase is shared.
class TestBackupManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. Several of them compare messages word for word, so the language
    // has to be fixed to English first.
    void initTestCase() { i18n::init(paths::locale_dir(), s("en")); }
    void withoutFolderNothingIsScheduledOrMade();
    void runNowMakesAStandaloneVerifiedCopy();
    void copiesTakenWhileAnotherThreadWritesHoldEveryCommittedRow();
    void pruningKeepsTheNewestOfOursOnly_data();
    void pruningKeepsTheNewestOfOursOnly();
    void overdueBackupAtStart_data();
    void overdueBackupAtStart();
    void scheduleFollowsTheSettings_data();
    void scheduleFollowsTheSettings();
    void backupsNeverOverlapAndSameSecondReplaces();
    void verifyDatabaseFile_data();
    void verifyDatabaseFile();
    void failedCopyLeavesNoBackupBehind();
    void interruptedBackupsLeaveNothingBehind_data();
    void interruptedBackupsLeaveNothingBehind();
    void failuresReportTheirMessages();
};

void TestBackupManager::withoutFolderNothingIsScheduledOrMade() {
    BackupStore f;
    BackupManager m(f.dbPath(), f.settings, f.clock);
    m.start();
    QVERIFY(!m.timer_active());
    QCOMPARE(m.run_now(), BackupManager::Result(
                              false, s("No backup folder is set. Choose one in Settings first.")));
    // Turns the event loop for a while, so that a backup queued by mistake would get its chance to
    // run and create the folder.
    QTest::qWait(100);
    QVERIFY(!QFileInfo::exists(f.folder()));
}

void TestBackupManager::runNowMakesAStandaloneVerifiedCopy() {
    BackupStore f;
    // None of these levels is made by the test, so run_now has to create the whole path.
    const QString nested = f.env.path(s("deep/er/backups"));
    f.useFolder(nested);
    BackupManager m(f.dbPath(), f.settings, f.clock);
    // run_now returns only when the outcome is known, so the file can be examined at once without
    // turning the event loop.
    const auto [ok, message] = m.run_now();
    QVERIFY2(ok, qPrintable(message));
    QCOMPARE(message, s("Backup created: quarlo_clipboard_backup_20240501_120000.db"));
    // Exactly one file, hidden ones included: the temporary name is gone once the copy has its
    // final one.
    QCOMPARE(QDir(nested).entryList(QDir::Files | QDir::Hidden),
             QStringList{s("quarlo_clipboard_backup_20240501_120000.db")});
    const QString copy = QDir(nested).filePath(ours(0));
    QCOMPARE(BackupManager::verify_database_file(copy), BackupManager::Result(true, s("ok")));
    QCOMPARE(rowsIn(copy), 20);
    // Rollback-journal mode in the header: the copy needs no companion files.
    const QByteArray header = test::readFile(copy).left(20);
    QCOMPARE(int(header.at(18)), 1);
    QCOMPARE(int(header.at(19)), 1);
}

void TestBackupManager::copiesTakenWhileAnotherThreadWritesHoldEveryCommittedRow() {
    BackupStore f;
    // Keeps up to 100 backups, far more than the six made here, so pruning cannot remove a copy
    // before it is examined.
    f.useFolder(f.folder(), 24, 100);
    BackupManager m(f.dbPath(), f.settings, f.clock);
    // Starts at the rows already present, so that it can be compared directly with a row count
    // taken from a copy.
    std::atomic<qint64> committed = f.itemCount();
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            AddItemOptions o;
            o.content_text = s("written meanwhile %1 ").arg(i) + QString(300, QLatin1Char('w'));
            f.db().add_item(s("text"), 320, o);
            // Raised only after add_item has returned. The counter can lag behind the database but
            // not run ahead of it, which the comparison of the copies below relies on.
            ++committed;
        }
    });
    struct Taken {
        QString name;
        qint64 committed_before;
    };
    std::vector<Taken> taken;
    for (int i = 0; i < 6; ++i) {
        QTest::qWait(30);
        // File names carry whole seconds. Without this step the copies would share one name and
        // replace each other.
        f.clock.advance_secs(1);
        // Read before the backup begins, so the rows counted here are already committed and must
        // be in the copy. Rows written while it runs may be in it as well, hence the test for at
        // least this many.
        const qint64 before = committed;
        const auto [ok, message] = m.run_now();
        QVERIFY2(ok, qPrintable(message));
        taken.push_back({BackupManager::backup_file_name(f.clock.now_utc()), before});
    }
    stop = true;
    writer.join();
    QVERIFY(QFileInfo(f.dbPath() + s("-wal")).size() > 0);  // the live file stayed in WAL mode
    for (const Taken& t : taken) {
        const QString copy = QDir(f.folder()).filePath(t.name);
        QCOMPARE(BackupManager::verify_database_file(copy), BackupManager::Result(true, s("ok")));
        QVERIFY2(rowsIn(copy) >= t.committed_before,
                 qPrintable(s("%1 holds %2 rows, %3 were committed before it began")
                                .arg(t.name)
                                .arg(rowsIn(copy))
                                .arg(t.committed_before)));
    }
    // More than the 20 rows of the fixture shows that the writer really was adding rows by the
    // time of the last backup.
    QVERIFY(rowsIn(QDir(f.folder()).filePath(taken.back().name)) > 20);
}

void TestBackupManager::pruningKeepsTheNewestOfOursOnly_data() {
    QTest::addColumn<QVariant>("keep");
    QTest::addColumn<int>("kept");
    QTest::newRow("keep 3") << QVariant(3) << 3;
    // A number below 1 counts as 1, so the backup that has just been made is not pruned with the
    // rest.
    QTest::newRow("keep 0 keeps one") << QVariant(0) << 1;
    QTest::newRow("negative keeps one") << QVariant(-4) << 1;
    QTest::newRow("text 2") << QVariant(s("2")) << 2;
    // Six are kept: the five placed beforehand and the new one.
    QTest::newRow("keep more than there are") << QVariant(30) << 6;
}

void TestBackupManager::pruningKeepsTheNewestOfOursOnly() {
    QFETCH(QVariant, keep);
    QFETCH(int, kept);
    BackupStore f;
    f.useFolder(f.folder(), 24, keep);
    QStringList mine;
    // Runs from the oldest to the newest, with the name and the file time agreeing. The newest
    // therefore stand at the end of the list, where the expected result is taken from.
    for (int day = 5; day >= 1; --day) {
        mine << ours(-day * 24 * HOUR);
        f.placeFile(mine.last(), day * 24 * HOUR);
    }
    // Names that come close to ours but must be left alone: another prefix, a companion file, no
    // time stamp, capital letters. At 400 days they are older than our own, so pruning by age
    // alone would take them first.
    const QStringList others = {s("brinwick_backup_20200101_000000.db"),
                                s("notes.txt"),
                                s("quarlo_clipboard_backup_20240101_000000.db-wal"),
                                s("quarlo_clipboard_backup_mine.db"),
                                s("QUARLO_CLIPBOARD_BACKUP_20200101_000000.DB")};
    for (const QString& name : others)
        f.placeFile(name, 400 * 24 * HOUR);

    BackupManager m(f.dbPath(), f.settings, f.clock);
    QVERIFY(m.run_now().first);
    mine << ours(0);
    // With keep 3, mine holds six names and mid(3) leaves those of two days ago, one day ago and
    // now.
    QStringList expected = others + mine.mid(mine.size() - kept);
    // Both lists are sorted in the same way, so the order in which QDir returns names plays no
    // part.
    expected.sort();
    QStringList found = f.files();
    found.sort();
    QCOMPARE(found, expected);
}

void TestBackupManager::overdueBackupAtStart_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<qint64>("newestAgeHours");
    QTest::addColumn<bool>("backupAtStart");
    // The stamps in these names are 300 and 200 hours old, while the rows set the file times to 23
    // or 25 hours. No backup is due at 23 hours, so the age comes from the file time and not from
    // the name.
    const QStringList current = {ours(-300 * HOUR), ours(-200 * HOUR)};
    const QStringList former = {s("brinwick_backup_20240101_000000.db"),
                                s("brinwick_backup_20240102_000000.db")};
    QTest::newRow("newest 23 hours old") << current << qint64(23) << false;
    QTest::newRow("newest 25 hours old") << current << qint64(25) << true;
    // Backups with the former prefix count when none of ours exist: at 30 hours one is due, at 2
    // hours it is not.
    QTest::newRow("only former backups, 30 hours old") << former << qint64(30) << true;
    QTest::newRow("only former backups, 2 hours old") << former << qint64(2) << false;
    QTest::newRow("current backups decide over former ones")
        << current + former << qint64(25) << true;
    QTest::newRow("folder does not exist yet") << QStringList() << qint64(0) << true;
}

void TestBackupManager::overdueBackupAtStart() {
    QFETCH(QStringList, present);
    QFETCH(qint64, newestAgeHours);
    QFETCH(bool, backupAtStart);
    BackupStore f;
    f.useFolder(f.folder(), 24);
    // By name order the last one is the newest; the former ones are older still.
    for (qsizetype i = 0; i < present.size(); ++i) {
        // Picks the one file that gets the age of the row; the rest are made 1000 hours old. Where
        // the list begins with our names it is the second entry, so in the mixed row the former
        // backups both get 1000 hours.
        const bool newest =
            present[i] == (present.first().startsWith(s("quarlo")) ? present[1] : present.last());
        f.placeFile(present[i], newest ? newestAgeHours * HOUR : 1000 * HOUR);
    }
    // Set up before start, so that lines logged by the first backup are caught.
    LogCapture log("backup_manager");
    BackupManager m(f.dbPath(), f.settings, f.clock);
    m.start();
    QVERIFY(m.timer_active());
    QCOMPARE(m.timer_interval_ms(), 24 * 3600 * 1000);
    const QString made = QDir(f.folder()).filePath(ours(0));
    if (backupAtStart) {
        // The backup is made by a worker, so its file is awaited while the event loop turns.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(made), 10000);
        m.stop();  // waits for the backup's completion step
        QVERIFY(log.contains(s("INFO Backup: Backup created: ") + ours(0)));
    } else {
        QTest::qWait(300);
        m.stop();
        QVERIFY(!QFileInfo::exists(made));
    }
    // The folder ends up with at most five files and seven are kept, so pruning has no reason to
    // remove any.
    for (const QString& name : present)
        QVERIFY2(QFileInfo::exists(QDir(f.folder()).filePath(name)), qPrintable(name));
}

void TestBackupManager::scheduleFollowsTheSettings_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<qint64>("hours");
    QTest::addColumn<int>("interval");
    QTest::newRow("2 hours") << s("backups") << qint64(2) << 2 * 3600 * 1000;
    // The timer is held to at least one hour, although the setting itself is stored as 0.
    QTest::newRow("0 hours counts as 1") << s("backups") << qint64(0) << 3600 * 1000;
    // 1000 hours are 3,600,000,000 milliseconds, more than the 2,147,483,647 an int can hold, so
    // the interval stops at the largest int instead of overflowing.
    QTest::newRow("past the timer's range") << s("backups") << qint64(1000) << INT_MAX;
    // -1 stands for no timer at all; the test then leaves the interval unchecked.
    QTest::newRow("no folder: stopped") << QString() << qint64(2) << -1;
}

void TestBackupManager::scheduleFollowsTheSettings() {
    QFETCH(QString, folder);
    QFETCH(qint64, hours);
    QFETCH(int, interval);
    BackupStore f;
    f.useFolder(f.folder(), 24);
    f.placeFile(ours(-HOUR), HOUR);  // not overdue: start makes nothing
    BackupManager m(f.dbPath(), f.settings, f.clock);
    m.start();
    const QString path = folder.isEmpty() ? QString() : f.env.path(folder);
    m.update_settings(path, hours, 3);
    QCOMPARE(f.settings.get(s("backup_dir")).toString(), path);
    // The value is stored as it was given. Limits such as the one-hour minimum apply only to the
    // timer.
    QCOMPARE(f.settings.get(s("backup_hours")).toLongLong(), hours);
    QCOMPARE(f.settings.get(s("backup_keep")).toInt(), 3);
    QCOMPARE(m.timer_active(), interval > 0);
    if (interval > 0)
        QCOMPARE(m.timer_interval_ms(), interval);
    QTest::qWait(200);
    QCOMPARE(f.files(), QStringList{ours(-HOUR)});  // a new setting makes no backup at once
}

void TestBackupManager::backupsNeverOverlapAndSameSecondReplaces() {
    BackupStore f;
    f.useFolder(f.folder(), 24, 7);
    BackupManager m(f.dbPath(), f.settings, f.clock);
    LogCapture log("backup_manager");
    m.start();  // no backup yet: one starts on the worker at once
    // Counted in the threads and checked by the main thread after the join, since a QVERIFY inside
    // a lambda would return only from that lambda.
    std::atomic<int> failures = 0;
    std::vector<std::thread> users;
    // Twelve backups from four threads compete with the one begun by start. A run that meets
    // another has to wait and then succeed, because a refusal would be counted as a failure here.
    for (int t = 0; t < 4; ++t) {
        users.emplace_back([&] {
            for (int i = 0; i < 3; ++i) {
                if (!m.run_now().first)
                    ++failures;
            }
        });
    }
    for (std::thread& u : users)
        u.join();
    // Comes before the checks, so that the backup begun by start is over and cannot replace the
    // file while it is being examined.
    m.stop();
    QCOMPARE(failures.load(), 0);
    QVERIFY(!log.contains(s("Backup failed")));
    QCOMPARE(f.files(), QStringList{ours(0)});  // the clock stood still: one name, replaced
    QCOMPARE(BackupManager::verify_database_file(QDir(f.folder()).filePath(ours(0))),
             BackupManager::Result(true, s("ok")));
}

void TestBackupManager::verifyDatabaseFile_data() {
    // drop is SQL run before the check, damage names what is done to the file afterwards, and
    // detail is the expected explanation.
    QTest::addColumn<QString>("drop");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("detail");
    QTest::newRow("intact") << QString() << QString() << true << s("ok");
    QTest::newRow("lacks vault_items")
        << s("DROP TABLE vault_items") << QString() << false << s("missing table(s): vault_items");
    // vault_items is dropped first but reported second: the message has an order of its own.
    QTest::newRow("lacks two, named in order")
        << s("DROP TABLE vault_items; DROP TABLE favorites") << QString() << false
        << s("missing table(s): favorites, vault_items");
    // The check accepts a view under the name of a required table, so it does not prove that the
    // entry is a real table.
    QTest::newRow("a view stands in for a table")
        << s("DROP TABLE vault_items; CREATE VIEW vault_items AS SELECT 1 AS id") << QString()
        << true << s("ok");
    // Only the start of the message; the test appends the path of the database.
    QTest::newRow("missing file") << QString() << s("delete") << false
                                  << s("database file does not exist: ");
    QTest::newRow("not a database")
        << QString() << s("text") << false << s("file is not a database");
    QTest::newRow("pages overwritten") << QString() << s("pages") << false << QString();
}

void TestBackupManager::verifyDatabaseFile() {
    QFETCH(QString, drop);
    QFETCH(QString, damage);
    QFETCH(bool, ok);
    QFETCH(QString, detail);
    BackupStore f;
    // The file needs many pages for some in its middle to be overwritten; for the other rows no
    // further data is added.
    test::fill_rows(f.db(), damage == s("pages") ? 3000 : 0);
    if (!drop.isEmpty())
        f.db().transaction([&](SqliteConnection& c) { c.exec(drop.toUtf8()); });
    f.dropDb();
    if (damage == s("delete"))
        QVERIFY(QFile::remove(f.dbPath()));
    else if (damage == s("text"))
        test::writeFile(f.dbPath(), QByteArray(8192, 'T'));
    else if (damage == s("pages"))
        test::overwrite_middle_pages(f.dbPath());

    const auto [valid, why] = BackupManager::verify_database_file(f.dbPath());
    QCOMPARE(valid, ok);
    if (damage == s("delete"))
        QCOMPARE(why, detail + f.dbPath());
    else if (damage == s("pages"))
        QVERIFY2(why.startsWith(s("integrity_check failed: ")) || why.contains(s("malformed")),
                 qPrintable(why));
    else
        QCOMPARE(why, detail);
}

void TestBackupManager::failedCopyLeavesNoBackupBehind() {
    BackupStore f;
    f.useFolder(f.folder());
    // The source can still be read and copied, but the copy lacks a required table. The backup
    // therefore fails when it is checked, after its temporary file has been written.
    f.db().transaction([](SqliteConnection& c) { c.exec("DROP TABLE vault_items"); });
    BackupManager m(f.dbPath(), f.settings, f.clock);
    QCOMPARE(m.run_now(),
             BackupManager::Result(false, s("The backup could not be created: ") +
                                              i18n::get(s("backup.messages.check_folder"))));
    QCOMPARE(f.files(), QStringList());  // neither the backup nor its temporary file

    // A good copy of the same second is not lost to a later copy that fails.
    f.db().transaction(
        [](SqliteConnection& c) { c.exec("CREATE TABLE vault_items (id INTEGER PRIMARY KEY)"); });
    QVERIFY(m.run_now().first);
    // The clock has not moved, so this attempt aims at the name of the good copy. Replacing that
    // file before the new copy is checked would lose it.
    f.db().transaction([](SqliteConnection& c) { c.exec("DROP TABLE favorites"); });
    QVERIFY(!m.run_now().first);
    QCOMPARE(f.files(), QStringList{ours(0)});
    QVERIFY(BackupManager::verify_database_file(QDir(f.folder()).filePath(ours(0))).first);
}

// A backup killed half way leaves its temporary copy (and a journal); the next backup, and
// the next start, remove those of ours and touch nothing else, and the backups kept stay
// sound.
void TestBackupManager::interruptedBackupsLeaveNothingBehind_data() {
    QTest::addColumn<bool>("at_start");
    QTest::newRow("next backup") << false;
    QTest::newRow("next start") << true;
}

void TestBackupManager::interruptedBackupsLeaveNothingBehind() {
    QFETCH(bool, at_start);
    BackupStore f;
    // Two are kept, which is room for the earlier backup and the next one, so whatever vanishes
    // was not removed by pruning.
    f.useFolder(f.folder(), 24, 2);
    {
        BackupManager earlier(f.dbPath(), f.settings, f.clock);
        QVERIFY(earlier.run_now().first);
    }
    const QString kept = ours(0);
    // Half of a real database file, to resemble a copy that was cut off while being written.
    const QByteArray live = test::readFile(f.dbPath());
    const QStringList leftovers = {s(".quarlo_clipboard_backup_20240430_080000.db.tmp"),
                                   s(".quarlo_clipboard_backup_20240430_080000.db.tmp-journal"),
                                   s(".quarlo_clipboard_backup_20240429_170512.db.tmp")};
    for (const QString& name : leftovers)
        test::writeFile(QDir(f.folder()).filePath(name), live.left(live.size() / 2));
    // Another hidden file, one with our prefix but no stamp, a temporary copy under another
    // prefix, and an unrelated database name. Each resembles a leftover in some way and has to
    // stay.
    const QStringList foreign = {s(".hidden"), s("quarlo_clipboard_backup_notes.txt"),
                                 s(".brinwick_backup_20240101_000000.db.tmp"), s("holiday.db")};
    for (const QString& name : foreign)
        test::writeFile(QDir(f.folder()).filePath(name), "not ours");

    // One hour gives the next backup a new name, yet is too short for the 24-hour schedule to call
    // for one at start.
    f.clock.advance_secs(3600);
    BackupManager m(f.dbPath(), f.settings, f.clock);
    if (at_start) {
        // The event loop is not turned between the two calls, so the leftovers must be gone by the
        // time stop returns.
        m.start();  // the newest backup is an hour old: none is made
        m.stop();
    } else {
        QVERIFY(m.run_now().first);
    }
    QStringList expected = foreign;
    expected.append(kept);
    if (!at_start)
        expected.append(ours(3600));
    expected.sort();
    QCOMPARE(f.files(), expected);
    for (const QString& name : f.files()) {
        // The foreign files hold plain text and would fail as databases, so only names the manager
        // recognises as its own are opened.
        if (!BackupManager::is_backup_file_name(name))
            continue;
        SqliteConnection c(QDir(f.folder()).filePath(name), SqliteConnection::Mode::ReadOnly, 1000);
        QCOMPARE(c.scalar("PRAGMA quick_check").toString(), s("ok"));
    }
}

void TestBackupManager::failuresReportTheirMessages() {
    BackupStore f;
    // A plain file in the middle of the path makes it impossible to create the folder beneath it,
    // whatever rights the user has.
    test::writeFile(f.env.path(s("blocker")), "a file, not a folder");
    f.useFolder(f.env.path(s("blocker/backups")));
    BackupManager blocked(f.dbPath(), f.settings, f.clock);
    const auto [created, why] = blocked.run_now();
    QVERIFY(!created);
    QCOMPARE(why, s("Could not create the backup folder: ") +
                      i18n::get(s("backup.messages.check_folder")));

    f.useFolder(f.folder());
    const QString absent = f.env.path(s("nowhere/data.db"));
    // The missing source has to be noticed and named in the message; opening it in a creating mode
    // would produce an empty database and a worthless backup.
    BackupManager missing(absent, f.settings, f.clock);
    QCOMPARE(missing.run_now(),
             BackupManager::Result(false, s("The database file was not found: ") + absent));
}

}  // namespace test_backup_manager

QUARLO_TEST_GUILESS_MAIN(test_backup_manager::TestBackupManager)
#include "test_backup_manager.moc"
