/*
 * Checks how log messages become text lines, how those lines are spread over numbered files, and
 * when file logging refuses to start. The format and rotation tests call the formatter and the
 * sink directly, while the others go through enable_file. The message handler belongs to the whole
 * process, so the test that swaps it also puts the previous one back.
 */
#include "support/test_environment.h"
#include "utils/logging.h"
#include "utils/rotating_file_sink.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>
#include "support/test_suite.h"

namespace test_logging {

using namespace quarlo;
using quarlo::test::readFile;

// Qt Test runs the private slots in the order they are declared, once per row where a function of
// the same name plus _data supplies rows.
class TestLogging : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The level fills a column ten characters wide so that the names line up: INFO is followed by
    // six spaces, WARNING by three. Qt's critical type is written as ERROR and its "default"
    // category as root.
    void lineFormat_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<QString>("tail");
        QTest::newRow("info") << int(QtInfoMsg) << QByteArray("main")
                              << QStringLiteral("  INFO      main - started");
        QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("config")
                                 << QStringLiteral("  WARNING   config - started");
        QTest::newRow("critical is error") << int(QtCriticalMsg) << QByteArray("store")
                                           << QStringLiteral("  ERROR     store - started");
        QTest::newRow("uncategorised") << int(QtDebugMsg) << QByteArray("default")
                                       << QStringLiteral("  DEBUG     root - started");
    }
    void lineFormat() {
        QFETCH(int, type);
        QFETCH(QByteArray, category);
        QFETCH(QString, tail);
        const QString line = QString::fromUtf8(logging::format_line(
            QtMsgType(type), category.constData(), QStringLiteral("started")));
        // The clock supplies the time, so only its shape is checked. HH:MM:SS takes 8 characters,
        // which is why the exact comparison starts at index 8.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d")).match(line).hasMatch(),
                 qPrintable(line));
        QCOMPARE(line.mid(8), tail + QLatin1Char('\n'));
    }

    void rotationKeepsThreeNumberedOlderFiles() {
        test::TestEnvironment env;
        const QString path = env.path(QStringLiteral("logs/quarlo_clipboard.log"));
        QDir().mkpath(env.path(QStringLiteral("logs")));
        // The limit is 130 bytes with 3 older files: two lines make 120, and a third would make
        // 180.
        RotatingFileSink sink(path, 130, 3);
        QString error;
        QVERIFY(sink.open(&error));
        // Each line is 60 bytes, so every second line starts a new file: 5 files' worth.
        for (char c = 'a'; c <= 'j'; ++c)
            sink.write_line(QByteArray(59, c) + '\n');
        // Lines a to j fill the pairs ab, cd, ef, gh and ij. The newest pair stays in the
        // unnumbered file, gh is .1, ef is .2 and cd is .3, so ab has been dropped.
        QCOMPARE(QDir(env.path(QStringLiteral("logs"))).entryList(QDir::Files),
                 (QStringList{QStringLiteral("quarlo_clipboard.log"),
                              QStringLiteral("quarlo_clipboard.log.1"),
                              QStringLiteral("quarlo_clipboard.log.2"),
                              QStringLiteral("quarlo_clipboard.log.3")}));
        QVERIFY(readFile(path).startsWith(QByteArray(59, 'i')));
        QVERIFY(readFile(path + QStringLiteral(".1")).startsWith(QByteArray(59, 'g')));
        QVERIFY(readFile(path + QStringLiteral(".3")).startsWith(QByteArray(59, 'c')));
    }

    void handlerWritesUtf8LinesToTheFile() {
        test::TestEnvironment env;
        const QString path = env.path(QStringLiteral("logs/quarlo_clipboard.log"));
        // Passing nullptr takes out Qt Test's handler and returns it. It has to go back
        // afterwards, because ignoreMessage in the later tests is matched inside that handler.
        const QtMessageHandler testlib = qInstallMessageHandler(nullptr);
        logging::install();
        QVERIFY(logging::enable_file(path));
        QLoggingCategory category("backup");
        qCInfo(category, "saved %s", "Zürich");
        qCDebug(category, "not at INFO");
        logging::disable_file();
        qInstallMessageHandler(testlib);
        const QByteArray text = readFile(path);
        // Comparing only the end skips the time, and also shows that no line followed this one.
        QVERIFY2(text.endsWith("  INFO      backup - saved Zürich\n"), text.constData());
        QVERIFY(!text.contains("not at INFO"));
    }

    // The log tells what was copied: it is never written through a link, nor into a file that
    // others can change.
    void logFileIsTheUsersOwnOrNone_data() {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link to another file") << true;
        QTest::newRow("a file others can write") << false;
    }

    void logFileIsTheUsersOwnOrNone() {
        QFETCH(bool, link);
        test::TestEnvironment env;
        const QString log = env.path(QStringLiteral("logs/quarlo_clipboard.log"));
        const QString other = env.path(QStringLiteral("elsewhere/notes.txt"));
        test::writeFile(other, "keep me");
        if (link) {
            // QFile::link creates no folders, so the log's folder must exist first.
            QVERIFY(QDir().mkpath(env.path(QStringLiteral("logs"))));
            QVERIFY(QFile::link(other, log));
        } else {
            test::writeFile(log, "keep me");
            QVERIFY(QFile::setPermissions(log, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::WriteGroup | QFileDevice::WriteOther));
        }
        // An expected message that never arrives fails the test, so this line demands the warning.
        // The pattern leaves the reason after the colon open.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^File logging unavailable: ")));
        QVERIFY(!logging::enable_file(log));
        qInfo("a line for the log");
        // The comparison reads the file a write would have reached: the link's target in one row,
        // the log itself in the other. Unchanged content rules out both appending and truncating.
        QCOMPARE(readFile(link ? other : log), QByteArray("keep me"));
    }

    // A plain file named logs stands where the folder belongs, so the log below it cannot be
    // created. enable_file has to warn and return false.
    void unavailableFileIsReportedAndSkipped() {
        test::TestEnvironment env;
        test::writeFile(env.path(QStringLiteral("logs")), "not a folder");
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^File logging unavailable: ")));
        QVERIFY(!logging::enable_file(env.path(QStringLiteral("logs/quarlo_clipboard.log"))));
    }
};

}  // namespace test_logging

QUARLO_TEST_GUILESS_MAIN(test_logging::TestLogging)
#include "test_logging.moc"
