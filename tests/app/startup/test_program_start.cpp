#include "support/test_environment.h"

#include <QProcess>
#include <QtTest>

class TestProgramStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void versionIsPrinted() {
        QProcess p;
        p.start(QStringLiteral(QUARLO_EXECUTABLE), {QStringLiteral("--version")});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), QByteArray("2.0.1\n"));
    }

    void startCreatesFoldersCopiesLegacyDataAndLogs() {
        quarlo::test::TestEnvironment env;
        quarlo::test::writeFile(env.path(QStringLiteral("roaming/Brinwick/config.json")), "{\"hotkey\": \"alt+q\"}");
        QProcess p;
        p.start(QStringLiteral(QUARLO_EXECUTABLE), {});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(quarlo::test::readFile(env.appDir() + QStringLiteral("/config.json")),
                 QByteArray("{\"hotkey\": \"alt+q\"}"));
        QVERIFY(QFileInfo(env.appDir() + QStringLiteral("/data")).isDir());
        const QByteArray log = quarlo::test::readFile(env.appDir() + QStringLiteral("/logs/quarlo_clipboard.log"));
        QVERIFY2(log.contains("  INFO      main - Quarlo Clipboard 2.0.1 started\n"), log.constData());
        QVERIFY(p.readAllStandardError().contains("config.migration - Legacy user data migration checked: sources=1 files=1 data=0 logs=0"));
    }
};

QTEST_GUILESS_MAIN(TestProgramStart)
#include "test_program_start.moc"
