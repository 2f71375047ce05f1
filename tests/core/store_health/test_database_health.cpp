// The start-up check and recovery on real files: when the check is due, what the quick check
// reports for new, intact and damaged files, the damaged family kept byte for byte, which
// backups are offered, restoring and starting fresh, and the start-up gate around them.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>
#include <stdexcept>

#include "core/store/backup_manager.h"
#include "core/store/database_health.h"
#include "core/store/database_health_gate.h"
#include "core/store/sqlite_connection.h"
#include "damaged_file.h"
#include "store_fixture.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_database_health {

using namespace quarlo;
using quarlo::test::LogCapture;
using quarlo::test::StoreFixture;

namespace {

// Reads the literal as UTF-8, which the path with umlauts below depends on.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Opens its own read-only connection instead of going through the store, so the count neither
// creates the file nor changes its schema.
qint64 rowsIn(const QString& path) {
    SqliteConnection c(path, SqliteConnection::Mode::ReadOnly, 1000);
    return c.scalar("SELECT COUNT(*) FROM clipboard_items").toLongLong();
}

// Backups are ranked by modification time, so tests set it explicitly. Qt needs the file open to
// change its time, and later writes would move the time again, so call this last. A failed check
// in here returns from the helper alone.
void setAge(const QString& path, const QDateTime& time) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// A database of this program with `rows` rows at `path`, closed.
void makeDatabase(const QString& path, int rows, StoreFixture& f) {
    // A separate Database on the given path that shares just the settings and clock of the
    // fixture. It is destroyed on return, so callers can then damage, copy or compare the file.
    Database db(path, f.settings, f.clock);
    db.init_db();
    test::fill_rows(db, rows);
}

// Extends the fixture with a backup folder and a damaged live database. The folder is not created
// here; tests make it themselves or leave that to the backup run.
class HealthStore : public StoreFixture {
public:
    QString backups() const { return env.path(s("backups")); }
    QString backup(const QString& name) const { return QDir(backups()).filePath(name); }
    /// The live database with many rows, then damaged in the middle; closed.
    void damageLive() {
        db().init_db();
        test::fill_rows(db(), 3000, s("live"));
        // The store has to let go of the file before its pages are overwritten, or it could write
        // to the file again or answer from its cache.
        dropDb();
        test::overwrite_middle_pages(dbPath());
    }
    QStringList recoveryFolders() const {
        return QDir(recoveryDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

}  // namespace

class TestDatabaseHealth : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. The language is fixed to English because messages are compared
    // word for word.
    void initTestCase() { i18n::init(paths::locale_dir(), s("en")); }
    void checkIsDue_data();
    void checkIsDue();
    void quickCheckOfNewIntactAndForeignFiles_data();
    void quickCheckOfNewIntactAndForeignFiles();
    void quickCheckReportsTheFirstEightProblems();
    void damagedFileIsPreservedAndTheNewestValidBackupRestored();
    void restoreCandidates();
    void restoreRefusesADamagedBackupAndLeavesTheDatabase();
    void startFreshRemovesTheFamily();
    void gate_data();
    void gate();
    void gateStepThatFailsEndsStartUp();
};

void TestDatabaseHealth::checkIsDue_data() {
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<bool>("due");
    const QDateTime now = test::START_TIME;
    // Turns an offset in seconds from the test's "now" into the stored text form, with negative
    // values for the past.
    const auto stamp = [&](qint64 secs) {
        return now.addSecs(secs).toString(Qt::ISODate);  // "...Z"
    };
    const QString clean = s("last_clean_shutdown");
    const QString last = s("database_last_health_check");
    const qint64 day = 24 * 3600;
    QTest::newRow("first start: nothing stored") << QVariantMap() << true;
    QTest::newRow("clean, checked 6 days ago")
        << QVariantMap{{clean, true}, {last, stamp(-6 * day)}} << false;
    QTest::newRow("clean, checked 8 days ago")
        << QVariantMap{{clean, true}, {last, stamp(-8 * day)}} << true;
    // The limit is strict: an age of exactly 7 * 86400 = 604800 seconds is not yet due.
    QTest::newRow("exactly 7 days is not more") << QVariantMap{{last, stamp(-7 * day)}} << false;
    // An unclean end forces the check however recent the last one was.
    QTest::newRow("unclean end, checked an hour ago")
        << QVariantMap{{clean, false}, {last, stamp(-3600)}} << true;
    QTest::newRow("clean flag absent counts as clean") << QVariantMap{{last, stamp(-day)}} << false;
    // A time that can't be read counts as never checked, so the check runs. The empty and null
    // values below lead to the same result.
    QTest::newRow("unreadable time")
        << QVariantMap{{clean, true}, {last, s("last tuesday")}} << true;
    QTest::newRow("empty time") << QVariantMap{{clean, true}, {last, QString()}} << true;
    QTest::newRow("null time") << QVariantMap{{clean, true}, {last, QVariant()}} << true;
    // A time in the future gives a negative age, which is not over seven days.
    QTest::newRow("time in the future") << QVariantMap{{last, stamp(3 * day)}} << false;
    // 14:00 at +02:00 is 12:00 UTC on 29 April, two days before the start time of 1 May 12:00 UTC.
    QTest::newRow("offset form") << QVariantMap{{last, s("2024-04-29T14:00:00+02:00")}} << false;
    // Read as UTC this is 8 days and 1 minute before the start time.
    QTest::newRow("no zone is UTC, 8 days")
        << QVariantMap{{last, s("2024-04-23T11:59:00")}} << true;
    QTest::newRow("no zone is UTC, 6 days")
        << QVariantMap{{last, s("2024-04-25T12:00:00")}} << false;
}

void TestDatabaseHealth::checkIsDue() {
    QFETCH(QVariantMap, settings);
    QFETCH(bool, due);
    QCOMPARE(should_run_check(settings, test::START_TIME), due);
}

void TestDatabaseHealth::quickCheckOfNewIntactAndForeignFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    // A missing and an empty file both pass as "new", since there is nothing in them to damage.
    QTest::newRow("missing file") << s("missing") << true << s("new");
    QTest::newRow("empty file") << s("empty") << true << s("new");
    QTest::newRow("intact database") << s("intact") << true << s("ok");
    QTest::newRow("not a database") << s("text") << false << s("file is not a database");
    // The empty expected message means that any text will do, as long as there is one.
    QTest::newRow("a folder in its place") << s("folder") << false << QString();
}

void TestDatabaseHealth::quickCheckOfNewIntactAndForeignFiles() {
    QFETCH(QString, kind);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    StoreFixture f;
    // Blanks, non-ASCII letters and a quote would break a path pasted unescaped into a URI or an
    // SQL statement.
    const QString path = f.env.path(s("dir with blanks/ünïcode 'quote\".db"));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // "missing" matches none of the branches, so nothing is made at the path.
    if (kind == s("empty"))
        test::writeFile(path, {});
    else if (kind == s("intact"))
        makeDatabase(path, 10, f);
    else if (kind == s("text"))
        test::writeFile(path, QByteArray(4096, 'T'));
    else if (kind == s("folder"))
        QVERIFY(QDir().mkpath(path));
    const DatabaseHealth health = quick_check(path);
    QCOMPARE(health.ok, ok);
    // The file counts as checked in the failing cases too; ok alone tells good from bad.
    QVERIFY(health.checked);
    if (message.isEmpty())
        QVERIFY(!health.message.isEmpty());
    else
        QCOMPARE(health.message, message);
}

void TestDatabaseHealth::quickCheckReportsTheFirstEightProblems() {
    StoreFixture f;
    const QString path = f.env.path(s("twelve.db"));
    {
        // Twelve NULLs under a NOT NULL column the schema gains afterwards: twelve findings.
        SqliteConnection c(path, SqliteConnection::Mode::ReadWriteCreate, 1000);
        // The column starts without NOT NULL so that the rows with NULL can be inserted at all.
        c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
        for (int i = 0; i < 12; ++i)
            c.exec("INSERT INTO t (v) VALUES (NULL)");
        // Lets the next statement edit the stored schema text directly. The rows are not touched,
        // so they now break a rule that the table claims to have.
        c.exec("PRAGMA writable_schema = ON");
        c.exec(
            "UPDATE sqlite_master SET sql = "
            "'CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT NOT NULL)' WHERE name = 't'");
    }
    // The connection above is closed by the end of its block, so the check opens the file afresh
    // and reads the changed schema.
    const DatabaseHealth health = quick_check(path);
    QVERIFY(!health.ok);
    const QStringList parts = health.message.split(s("; "));
    // Of the twelve findings, eight are kept, joined by "; ". The split works because none of
    // these findings contains that separator.
    QCOMPARE(parts.size(), 8);
    for (const QString& part : parts)
        QVERIFY2(part.contains(s("NULL value in t.v")), qPrintable(part));
}

// Walks through a whole recovery: make backups, damage the newest and the live file, preserve the
// family, pick a backup and restore it. The originals are captured before preserving, so both the
// copies and the later state can be compared with them.
void TestDatabaseHealth::damagedFileIsPreservedAndTheNewestValidBackupRestored() {
    HealthStore f;
    f.db().init_db();
    f.settings.set(s("backup_dir"), f.backups());
    BackupManager backups(f.dbPath(), f.settings, f.clock);
    // Three backups an hour apart with 3000, 3100 and 3200 rows; the newest gets damaged.
    qint64 expected = 0;
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        test::fill_rows(f.db(), i == 0 ? 3000 : 100, s("batch%1").arg(i));
        // The backup's file name is built from the clock, so without this step the three names
        // would be the same.
        f.clock.advance_secs(3600);
        QVERIFY(backups.run_now().first);
        names << BackupManager::backup_file_name(f.clock.now_utc());
        // The file itself carries the real time of writing. Setting it to the fixture's time gives
        // the three files the hourly spacing that the ranking needs.
        setAge(f.backup(names.last()), f.clock.now_utc());
        // The second backup, with 3100 rows, is the one to be restored, as the third is about to
        // be damaged.
        if (i == 1)
            expected = f.itemCount();
    }
    test::overwrite_middle_pages(f.backup(names[2]));
    // These rows are in no backup, so the count after the restore tells a restored file from the
    // live one.
    test::fill_rows(f.db(), 50, s("after"));
    f.dropDb();
    test::overwrite_middle_pages(f.dbPath());
    // Companions as a crash leaves them.
    test::writeFile(f.dbPath() + s("-wal"), QByteArray("wal bytes\0\1\2", 12));
    test::writeFile(f.dbPath() + s("-shm"), QByteArray(32768, '\x7f'));

    const DatabaseHealth health = quick_check(f.dbPath());
    QVERIFY2(!health.ok, qPrintable(health.message));
    QVERIFY(health.message != s("ok"));
    // Captured after the quick check, so any difference found later comes from preserving and not
    // from the check.
    QMap<QString, QByteArray> before;
    for (const QString& suffix : {QString(), s("-wal"), s("-shm")})
        before.insert(suffix, test::readFile(f.dbPath() + suffix));

    const QString folder = preserve_database_family(f.dbPath());
    QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(f.recoveryDir()).absoluteFilePath());
    // The folder name has a date of 8 digits, then two groups of 6 digits.
    QVERIFY2(QRegularExpression(s("^corrupt-\\d{8}-\\d{6}-\\d{6}$"))
                 .match(QFileInfo(folder).fileName())
                 .hasMatch(),
             qPrintable(folder));
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString copy = QDir(folder).filePath(s("data.db") + it.key());
        QCOMPARE(test::readFile(copy), it.value());
        QCOMPARE(QFileInfo(copy).lastModified(), QFileInfo(f.dbPath() + it.key()).lastModified());
        QVERIFY(QFileInfo::exists(f.dbPath() + it.key()));  // the originals stay
    }
    // Preserving again makes another folder, so an earlier copy is not overwritten.
    QVERIFY(preserve_database_family(f.dbPath()) != folder);

    const QStringList valid = valid_backups(f.backups());
    // Newest first, with the damaged third backup left out.
    QCOMPARE(valid, (QStringList{f.backup(names[1]), f.backup(names[0])}));
    replace_with_backup(f.dbPath(), valid.first());
    // The companions of the old file must go, because SQLite would otherwise take the leftover
    // "-wal" as belonging to the restored database.
    QVERIFY(!QFileInfo::exists(f.dbPath() + s("-wal")));
    QVERIFY(!QFileInfo::exists(f.dbPath() + s("-shm")));
    QVERIFY(QFileInfo(f.dbPath())
                .absoluteDir()
                .entryList(QDir::Files | QDir::Hidden)
                .filter(s("recovery.tmp"))
                .isEmpty());
    QCOMPARE(quick_check(f.dbPath()).message, s("ok"));
    QCOMPARE(f.itemCount(), expected);  // opened again through the store
    // The restore replaced the live file but left the preserved copy of the damaged one as it was.
    QCOMPARE(test::readFile(QDir(folder).filePath(s("data.db"))), before.value(QString()));
}

void TestDatabaseHealth::restoreCandidates() {
    HealthStore f;
    // An empty folder setting and a folder that doesn't exist both give an empty list, not an
    // error.
    QVERIFY(valid_backups(QString()).isEmpty());
    QVERIFY(valid_backups(f.env.path(s("no such folder"))).isEmpty());

    QDir dir(f.backups());
    QVERIFY(dir.mkpath(s(".")));
    const QDateTime t0 = test::START_TIME;
    // name, what it holds, age in hours, offered
    struct Entry {
        const char* name;
        const char* content;
        int hours_old;
    };
    // The unwanted entries are one hour old, newer than the three wanted ones, so one accepted by
    // mistake would come first. Several of them hold a good database, so it is the name alone that
    // rules them out.
    const Entry entries[] = {
        {"quarlo_clipboard_backup_20240430_120000.db", "ours", 24},
        {"brinwick_backup_20240429_120000.db", "ours", 48},
        {"copy.db.bak", "ours", 30},
        {"unrelated.db", "foreign", 1},
        {"empty.db", "empty", 1},
        {"damaged.db", "damaged", 1},
        {".hidden.db", "ours", 1},
        {".quarlo_clipboard_backup_20240501_110000.db.tmp", "ours", 1},
        {"leftover.db.tmp", "ours", 1},
        {"x.db-wal", "ours", 1},
        {"x.db-shm", "ours", 1},
        {"x.db-journal", "ours", 1},
        {"x.db.tmp-wal", "ours", 1},
        {"notes.txt", "ours", 1},
    };
    for (const Entry& e : entries) {
        const QString path = dir.filePath(s(e.name));
        if (qstrcmp(e.content, "ours") == 0 || qstrcmp(e.content, "damaged") == 0) {
            makeDatabase(path, qstrcmp(e.content, "damaged") == 0 ? 3000 : 5, f);
            if (qstrcmp(e.content, "damaged") == 0)
                test::overwrite_middle_pages(path);
        } else if (qstrcmp(e.content, "foreign") == 0) {
            SqliteConnection c(path, SqliteConnection::Mode::ReadWriteCreate, 1000);
            // Has a table with the expected name but not the columns of this program, so the table
            // name is not enough to be offered.
            c.exec("CREATE TABLE clipboard_items (id INTEGER); CREATE TABLE other (x)");
        } else {
            test::writeFile(path, {});
        }
        // Set after the content is written, since writing changes the time. An age of 24 hours
        // gives 30 April 12:00 UTC.
        setAge(path, t0.addSecs(-3600LL * e.hours_old));
    }
    // A folder with a database-like name must be passed over as well.
    QVERIFY(dir.mkpath(s("folder.db")));

    // Ordered by the age of the file, 24, 30 and 48 hours, not by the date in the name;
    // "copy.db.bak" has none.
    QCOMPARE(valid_backups(f.backups()),
             (QStringList{dir.filePath(s("quarlo_clipboard_backup_20240430_120000.db")),
                          dir.filePath(s("copy.db.bak")),
                          dir.filePath(s("brinwick_backup_20240429_120000.db"))}));
}

void TestDatabaseHealth::restoreRefusesADamagedBackupAndLeavesTheDatabase() {
    HealthStore f;
    // Uses the closing helper and not the fixture's own store, so the bytes read next are those of
    // a closed file.
    makeDatabase(f.dbPath(), 5, f);
    const QByteArray live = test::readFile(f.dbPath());
    const QString bad = f.backup(s("bad.db"));
    QVERIFY(QDir().mkpath(f.backups()));
    makeDatabase(bad, 3000, f);
    test::overwrite_middle_pages(bad);
    try {
        replace_with_backup(f.dbPath(), bad);
        // Reached if nothing is thrown; QFAIL then leaves the test.
        QFAIL("a damaged backup was restored");
    } catch (const std::runtime_error& e) {
        QCOMPARE(s(e.what()), s("Backup database did not pass integrity verification."));
    }
    // Byte for byte, which shows that the backup is verified before the live file is touched.
    QCOMPARE(test::readFile(f.dbPath()), live);

    // A leftover staging file of an interrupted restore is replaced.
    const QString good = f.backup(s("good.db"));
    makeDatabase(good, 7, f);
    const QString staging =
        QFileInfo(f.dbPath()).absoluteDir().filePath(s(".data.db.recovery.tmp"));
    test::writeFile(staging, "half a copy");
    replace_with_backup(f.dbPath(), good);
    // Seven rows come from the good backup; the old live database had five.
    QCOMPARE(rowsIn(f.dbPath()), 7);
    QVERIFY(!QFileInfo::exists(staging));

    // A database folder that is gone is made again.
    const QString elsewhere = f.env.path(s("new place/data.db"));
    replace_with_backup(elsewhere, good);
    QCOMPARE(rowsIn(elsewhere), 7);
}

void TestDatabaseHealth::startFreshRemovesTheFamily() {
    HealthStore f;
    f.damageLive();
    test::writeFile(f.dbPath() + s("-wal"), "wal");
    start_fresh_database(f.dbPath());
    for (const QString& suffix : {QString(), s("-wal"), s("-shm")})
        QVERIFY(!QFileInfo::exists(f.dbPath() + suffix));
    // The call can be repeated: files that are already gone are skipped.
    start_fresh_database(f.dbPath());  // nothing left to delete is no error
    f.db().init_db();
    QCOMPARE(f.itemCount(), 0);
}

void TestDatabaseHealth::gate_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("backups");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("timeStored");
    QTest::addColumn<qint64>("rowsAfter");  // -1: the damaged file is still in place
    QTest::newRow("first start, no file")
        << s("none") << 0 << QString() << true << true << qint64(0);
    QTest::newRow("intact file") << s("intact") << 0 << QString() << true << true << qint64(12);
    QTest::newRow("damaged, exit")
        << s("damaged") << 1 << s("exit") << false << false << qint64(-1);
    // Closing the dialog arrives as the same "exit" answer. With no backup in this row, the
    // offered path is empty too.
    QTest::newRow("damaged, closed the dialog")
        << s("damaged") << 0 << s("exit") << false << false << qint64(-1);
    // Start-up goes on after recovery, yet no check time is stored, since the check itself did not
    // pass.
    QTest::newRow("damaged, fresh")
        << s("damaged") << 0 << s("fresh") << true << false << qint64(0);
    QTest::newRow("damaged, restore")
        << s("damaged") << 1 << s("restore") << true << false << qint64(9);
    // An answer that can't be carried out stops start-up and leaves the damaged file where it is.
    QTest::newRow("restore without a backup ends start-up")
        << s("damaged") << 0 << s("restore") << false << false << qint64(-1);
}

void TestDatabaseHealth::gate() {
    QFETCH(QString, file);
    QFETCH(int, backups);
    QFETCH(QString, answer);
    QFETCH(bool, goesOn);
    QFETCH(bool, timeStored);
    QFETCH(qint64, rowsAfter);
    HealthStore f;
    // The last check is 30 days before the clock's time, so the check is due even though the last
    // shutdown was clean.
    f.settings.update({{s("backup_dir"), f.backups()},
                       {s("last_clean_shutdown"), true},
                       {s("database_last_health_check"), s("2024-04-01T00:00:00Z")}});
    if (file == s("intact"))
        makeDatabase(f.dbPath(), 12, f);
    else if (file == s("damaged"))
        f.damageLive();
    QVERIFY(QDir().mkpath(f.backups()));
    if (backups > 0)
        makeDatabase(f.backup(s("quarlo_clipboard_backup_20240430_000000.db")), 9, f);
    // Used just in the rows where the damaged file has to stay as it is.
    const QByteArray damaged = test::readFile(f.dbPath());

    int asked = 0;
    QString offered;
    const RecoveryChooser choose = [&](const QString& folder, const QString& backup) {
        ++asked;
        offered = backup;
        // QVERIFY returns without a value, which the chooser can't do as it returns a QString; the
        // inner lambda gives it a void function to return from. The check shows that the copy
        // exists before the user is asked.
        [&] { QVERIFY(QFileInfo(QDir(folder).filePath(s("data.db"))).isFile()); }();
        return answer;
    };
    QCOMPARE(run_database_health_gate(f.dbPath(), f.settings, f.clock, choose), goesOn);
    QCOMPARE(asked, file == s("damaged") ? 1 : 0);
    // Also holds where nobody was asked: those rows have no backups, and offered stays empty.
    QCOMPARE(offered.isEmpty(), backups == 0);
    QCOMPARE(f.settings.get(s("database_last_health_check")).toString(),
             timeStored ? s("2024-05-01T12:00:00Z") : s("2024-04-01T00:00:00Z"));
    // The damaged file is preserved whatever the answer is, "exit" included.
    QCOMPARE(f.recoveryFolders().size(), file == s("damaged") ? 1 : 0);
    if (rowsAfter < 0) {
        QCOMPARE(test::readFile(f.dbPath()), damaged);
        // Not recorded as checked: the next start offers recovery again.
        QVERIFY(should_run_check(f.settings.all(), f.clock.now_utc()));
    } else {
        // Creates the database where none exists, which gives the 0 rows expected after a first
        // start or a fresh one.
        f.db().init_db();  // as start-up goes on to do
        QCOMPARE(f.itemCount(), rowsAfter);
    }
}

void TestDatabaseHealth::gateStepThatFailsEndsStartUp() {
    HealthStore f;
    f.damageLive();
    // A plain file at this path keeps the recovery folder from being created, so preserving the
    // damaged database fails.
    test::writeFile(f.recoveryDir(), "a file where the recovery folder belongs");
    LogCapture log("database_health");
    bool asked = false;
    const bool goesOn = run_database_health_gate(f.dbPath(), f.settings, f.clock,
                                                 [&](const QString&, const QString&) {
                                                     // "fresh" would delete the database, so the file
                                                     // still being there at the end also shows that this
                                                     // answer was never acted on.
                                                     asked = true;
                                                     return s("fresh");
                                                 });
    QVERIFY(!goesOn);
    // Without a preserved copy the chooser is not called, so no step that replaces or deletes the
    // file can follow.
    QVERIFY(!asked);
    QVERIFY(log.contains(s("ERROR Database recovery failed: ")));
    QVERIFY(QFileInfo::exists(f.dbPath()));
}

}  // namespace test_database_health

// Supplies main() without a GUI application; the moc include after it is needed for the Q_OBJECT
// class defined in this source file.
QUARLO_TEST_GUILESS_MAIN(test_database_health::TestDatabaseHealth)
#include "test_database_health.moc"
