// Reset Everything's files: what goes, what stays (backups, the rest of a chosen database
// folder, other programs' temporary files) and the fresh settings file.

#include "core/uninstall/user_data_reset.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>
#include "support/test_suite.h"

namespace test_user_data_reset {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;
using test::readFile;
using test::writeFile;

// Both tests lay out throwaway files under a TestEnvironment, describe them in a
// UserDataResetTargets, and judge reset_user_data by its return value and by what is left on disk.
class TestUserDataReset : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The second row puts the database outside data_dir, so the file and its "-wal" and "-shm"
    // companions cannot disappear merely because app/data is removed.
    void resetRemovesTheUsersDataOnly_data() {
        QTest::addColumn<bool>("chosen_folder");
        QTest::newRow("default location") << false;
        QTest::newRow("database in a chosen folder") << true;
    }
    void resetRemovesTheUsersDataOnly() {
        QFETCH(bool, chosen_folder);
        test::TestEnvironment env;
        const QString app = env.path(u"app"_s);
        const QString db = chosen_folder ? env.path(u"mine/quarlo_clipboard_data.db"_s) : app + u"/data/data.db"_s;
        for (const QString& file : QStringList{db, db + u"-wal"_s, db + u"-shm"_s, app + u"/data/supporters_cache.json"_s,
                                    app + u"/data/recovery/20260101/data.db"_s, app + u"/logs/quarlo_clipboard.log"_s,
                                    app + u"/config.json"_s, env.path(u"mine/notes.txt"_s),
                                    env.path(u"backups/quarlo_clipboard_backup_20260101_000000.db"_s),
                                    env.path(u"tmp/quarlo_clipboard_ABCDEFGH.png"_s),
                                    env.path(u"tmp/quarlo-stack-session-1/entry.bin"_s), env.path(u"tmp/other.png"_s),
                                    env.path(u"cache/quarlo_clipboard_files_1/big.zip"_s)})
            writeFile(file, "x");
        UserDataResetTargets targets;
        targets.db_path = db;
        targets.data_dir = app + u"/data"_s;
        targets.log_dir = app + u"/logs"_s;
        targets.config_file = app + u"/config.json"_s;
        // Both folders are searched for the program's own leftovers, but only cache is also listed
        // as prunable. Its sole entry, quarlo_clipboard_files_1, goes and the emptied folder must
        // go with it, while tmp still holds other.png.
        targets.temporary_folders = {env.path(u"tmp"_s), env.path(u"cache"_s)};
        targets.prunable_folders = {env.path(u"cache"_s)};
        OrderedMap fresh;
        fresh.insert(u"first_run"_s, true);
        fresh.insert(u"reminder_cycle_copy_count"_s, 0);
        fresh.insert(u"store_review_completed"_s, true);

        QVERIFY(reset_user_data(targets, fresh));
        // app/data is checked as a whole, which covers the supporters cache and the recovery copy
        // without naming them.
        for (const QString& gone : QStringList{db, db + u"-wal"_s, db + u"-shm"_s, app + u"/data"_s, app + u"/logs"_s,
                                    env.path(u"tmp/quarlo_clipboard_ABCDEFGH.png"_s),
                                    env.path(u"tmp/quarlo-stack-session-1"_s), env.path(u"cache"_s)})
            QVERIFY2(!QFileInfo::exists(gone), qPrintable(gone));
        for (const QString& kept : QStringList{env.path(u"backups/quarlo_clipboard_backup_20260101_000000.db"_s),
                                    env.path(u"tmp/other.png"_s)})
            QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
        // In the chosen-folder row this file sits beside the database, so the check fails if the
        // reset clears that folder instead of deleting just the database files.
        QCOMPARE(QFileInfo::exists(env.path(u"mine/notes.txt"_s)), true);
        // The settings file held "x" before the reset. Comparing bytes shows that it was replaced,
        // and pins the key order, the two-space indent and the final newline.
        QCOMPARE(readFile(app + u"/config.json"_s),
                 QByteArray("{\n  \"first_run\": true,\n  \"reminder_cycle_copy_count\": 0,\n"
                            "  \"store_review_completed\": true\n}\n"));
    }

    // A target that cannot go is reported, the others still go, and the settings file is
    // written all the same.
    void aFailedTargetStopsNothingElse() {
        test::TestEnvironment env;
        const QString app = env.path(u"app"_s);
        writeFile(app + u"/logs/quarlo_clipboard.log"_s, "x");
        UserDataResetTargets targets;
        // A folder where the database file should be cannot be deleted as a file.
        targets.db_path = app + u"/data/data.db"_s;
        // mkpath creates data.db itself as a directory with a subfolder in it, so it is not even
        // empty.
        QVERIFY(QDir().mkpath(targets.db_path + u"/inside"_s));
        targets.log_dir = app + u"/logs"_s;
        targets.config_file = app + u"/config.json"_s;
        OrderedMap fresh;
        fresh.insert(u"first_run"_s, true);
        // This has to be registered before the call. QTest also fails the test if the warning
        // never arrives, so the line checks the report as well as silencing it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Could not delete .*data\\.db: "_s));
        // One failed target is enough for a false result, even though the log folder and the
        // settings file are dealt with.
        QVERIFY(!reset_user_data(targets, fresh));
        QVERIFY(!QFileInfo::exists(app + u"/logs"_s));
        // The setup never created this file, so its presence proves that the reset wrote it
        // despite the failure.
        QVERIFY(QFileInfo::exists(targets.config_file));
    }
};

}  // namespace test_user_data_reset

QUARLO_TEST_GUILESS_MAIN(test_user_data_reset::TestUserDataReset)
#include "test_user_data_reset.moc"
