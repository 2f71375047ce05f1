// A store damaged after a clean exit, so that the start does not check it: the damage met
// at the opening, or later by a read or a copy, leads to the recovery window at once, and a
// copy read while the window is open is stored in the recovered file.

#include "app/support/program_test_case.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>

#include "support/test_suite.h"

namespace test_damaged_store {

using namespace Qt::Literals::StringLiterals;

class TestDamagedStore : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestDamagedStore() : ProgramTestCase(QStringLiteral(QUARLO_PROBED_PROGRAM)) {}

private:
    qint64 replacement_ = 0;

    // Overwrites the file's page `page` (from 1) with a pattern, as a failing disk leaves it.
    void overwritePage(qint64 page) {
        QFile file(dbPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        constexpr qint64 PAGE = 4096;
        QVERIFY(file.seek((page - 1) * PAGE));
        QByteArray garbage(PAGE, '\0');
        for (qsizetype i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 7 + 0xA5) & 0xFF);
        QCOMPARE(file.write(garbage), PAGE);
    }
    qint64 pageOf(const QString& sql) const { return run(u"sqlite3"_s, {dbPath(), sql}).trimmed().toLongLong(); }

private Q_SLOTS:
    void init() { env_ = std::make_unique<quarlo::test::TestEnvironment>(); }
    void cleanup() {
        if (replacement_ > 0)
            ::kill(pid_t(replacement_), SIGTERM);
        replacement_ = 0;
        endAll();
    }

    void damageLeadsToTheRecoveryWindow_data() {
        QTest::addColumn<bool>("at_opening");
        // A page the opening reads: the window comes before the program runs.
        QTest::newRow("met by the opening") << true;
        // The newest rows' page, which only the check of the word index and the next copy
        // read: the window comes while the program runs, which starts again on the new file.
        QTest::newRow("met while running") << false;
    }
    void damageLeadsToTheRecoveryWindow() {
        QFETCH(bool, at_opening);
        startProgram({u"--startup"_s});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitForTrayIcon());
        // Rows of a page each, so that the table spans many pages.
        for (int i = 1; i <= 30; ++i) {
            copyText("copy " + QByteArray::number(i) + ' ' + QByteArray(3000, 'y'));
            QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(i), 5000);
        }
        stopProgram();
        run(u"sqlite3"_s, {dbPath(), u"PRAGMA wal_checkpoint(TRUNCATE)"_s});
        overwritePage(pageOf(at_opening ? u"SELECT rootpage FROM sqlite_master WHERE name = 'idx_content_hash_prefix'"_s
                                        : u"SELECT max(pageno) FROM dbstat WHERE name = 'clipboard_items' "
                                          u"AND pagetype = 'leaf'"_s));

        launchProgram({u"--startup"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowNamed(u"Database Recovery"_s).isEmpty(), 20000);
        const QString window = visibleWindowNamed(u"Database Recovery"_s);
        QVERIFY(!QDir(appDir() + u"/data/recovery"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        if (!at_opening) {
            // Read while the window is open, kept for the recovered file.
            copyText("copied while the window is open");
            QTRY_VERIFY_WITH_TIMEOUT(log().contains("Clipboard item could not be stored: database disk image is malformed"),
                                     10000);
        }
        xdotool({u"windowactivate"_s, u"--sync"_s, window});
        QVERIFY(clickProbed(u"widget quarloRecoveryFresh"_s));
        if (!at_opening) {
            QVERIFY(program_->waitForFinished(20000));
            QCOMPARE(program_->exitCode(), 0);
            const std::optional<XWindow> icon = waitForTrayIcon(20000);
            QVERIFY(icon);
            replacement_ = xdotool({u"getwindowpid"_s, icon->id}).trimmed().toLongLong();
            QVERIFY(replacement_ > 0);
            QTRY_COMPARE_WITH_TIMEOUT(queryText("SELECT group_concat(content_text) FROM clipboard_items"),
                                      u"copied while the window is open"_s, 10000);
            ::kill(pid_t(std::exchange(replacement_, 0)), SIGTERM);
        } else {
            QVERIFY(waitForTrayIcon(20000));
            QTRY_VERIFY_WITH_TIMEOUT(log().count("running") >= 2, 20000);
            QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(0));
            copyText("stored in the new file");
            QTRY_COMPARE_WITH_TIMEOUT(queryText("SELECT group_concat(content_text) FROM clipboard_items"),
                                      u"stored in the new file"_s, 10000);
            stopProgram();
        }
        QTRY_COMPARE_WITH_TIMEOUT(queryText("PRAGMA integrity_check"), u"ok"_s, 10000);
    }
};

int suite_main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestDamagedStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_damaged_store

QUARLO_TEST_RUN(test_damaged_store::suite_main)

#include "test_damaged_store.moc"
