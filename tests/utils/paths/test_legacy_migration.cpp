/*
 * Checks the copying of user data from an older application folder into the current one. The tests
 * lay out files under a temporary roaming root, run the migration with the current folder's name,
 * and compare the returned counts and the files on disk. Existing files win over legacy ones, and
 * a second run finds nothing left to do.
 */
#include "support/test_environment.h"
#include "utils/legacy_migration.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>
#include "support/test_suite.h"

namespace test_legacy_migration {

using namespace quarlo;
using quarlo::test::readFile;
using quarlo::test::writeFile;

class TestLegacyMigration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copiesWhatIsMissingAndNeverOverwrites() {
        test::TestEnvironment env;
        const QString legacy = env.path(QStringLiteral("roaming/Brinwick"));
        const QString target = env.appDir();
        writeFile(legacy + QStringLiteral("/config.json"), "{\"old\": true}");
        writeFile(legacy + QStringLiteral("/data/data.db"), "old db");
        writeFile(legacy + QStringLiteral("/data/supporters_cache.json"), "[]");
        writeFile(legacy + QStringLiteral("/data/recovery/corrupt-1/data.db"), "kept");
        writeFile(legacy + QStringLiteral("/logs/quarlo_clipboard.log.1"), "old log");
        writeFile(target + QStringLiteral("/config.json"), "{\"new\": true}");
        writeFile(target + QStringLiteral("/data/data.db"), "new db");
        // A time well in the past cannot be mistaken for the moment of copying.
        const QDateTime stamp = QDateTime::currentDateTimeUtc().addDays(-30);
        {
            // Setting the time needs an open file, and ReadWrite opens it without emptying it. The
            // inner block closes it before the migration reads it.
            QFile f(legacy + QStringLiteral("/data/supporters_cache.json"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }

        const LegacyMigrationCounts counts = migrate_legacy_user_data(QStringLiteral("Quarlo Clipboard"));
        // config.json and data.db exist in the target and are not counted. The two data files are
        // the supporters cache and the database in the recovery folder, which has a free path of
        // its own despite the same file name.
        QCOMPARE(counts.files, 0);
        QCOMPARE(counts.data_files, 2);
        QCOMPARE(counts.log_files, 1);
        QCOMPARE(counts.sources, 1);
        QCOMPARE(readFile(target + QStringLiteral("/config.json")), QByteArray("{\"new\": true}"));
        QCOMPARE(readFile(target + QStringLiteral("/data/data.db")), QByteArray("new db"));
        QCOMPARE(readFile(target + QStringLiteral("/data/recovery/corrupt-1/data.db")), QByteArray("kept"));
        // The copy keeps the modification time. Whole seconds are compared because file systems
        // differ in how finely they store it.
        QCOMPARE(QFileInfo(target + QStringLiteral("/data/supporters_cache.json")).lastModified().toSecsSinceEpoch(),
                 stamp.toSecsSinceEpoch());

        // With everything in place the sum of the counts is 0. That includes sources, so a legacy
        // folder counts only when something was copied from it.
        const LegacyMigrationCounts again = migrate_legacy_user_data(QStringLiteral("Quarlo Clipboard"));
        QCOMPARE(again.data_files + again.log_files + again.files + again.sources, 0);
    }

    // A journal or WAL belongs to the database it sat beside; applied to another one it
    // would corrupt it.
    void databaseCompanionsFollowOnlyTheirOwnDatabase_data() {
        QTest::addColumn<bool>("targetHasDatabase");
        QTest::addColumn<bool>("companionsCopied");
        QTest::newRow("target holds its own database") << true << false;
        QTest::newRow("database copied too") << false << true;
    }
    void databaseCompanionsFollowOnlyTheirOwnDatabase() {
        QFETCH(bool, targetHasDatabase);
        QFETCH(bool, companionsCopied);
        test::TestEnvironment env;
        const QString legacy = env.path(QStringLiteral("roaming/Brinwick/data"));
        const QString target = env.appDir() + QStringLiteral("/data");
        writeFile(legacy + QStringLiteral("/data.db"), "db");
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            writeFile(legacy + QStringLiteral("/data.db") + QLatin1String(suffix), "companion");
        // This WAL has no database in the legacy folder, so it must stay behind in both rows.
        writeFile(legacy + QStringLiteral("/orphan.db-wal"), "no database beside it");
        if (targetHasDatabase)
            writeFile(target + QStringLiteral("/data.db"), "current");
        migrate_legacy_user_data(QStringLiteral("Quarlo Clipboard"));
        // The three companions share one fate. They are copied along with data.db when the target
        // has none, and left out when the target's own data.db is kept.
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            QCOMPARE(QFileInfo::exists(target + QStringLiteral("/data.db") + QLatin1String(suffix)), companionsCopied);
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/orphan.db-wal")));
    }

    void sameFolderOrMissingRootIsSkipped() {
        test::TestEnvironment env;
        // No legacy folder exists yet, which is not an error and simply gives no sources.
        QCOMPARE(migrate_legacy_user_data(QStringLiteral("Quarlo Clipboard")).sources, 0);
        writeFile(env.path(QStringLiteral("roaming/Brinwick/data/x")), "x");
        // The name passed in makes the target the same folder as the legacy one, so its file must
        // not be copied onto itself.
        QCOMPARE(migrate_legacy_user_data(QStringLiteral("Brinwick")).sources, 0);
    }
};

}  // namespace test_legacy_migration

QUARLO_TEST_GUILESS_MAIN(test_legacy_migration::TestLegacyMigration)
#include "test_legacy_migration.moc"
