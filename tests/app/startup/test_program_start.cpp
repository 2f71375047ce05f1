/*
 * Starts the built program once per data row with a single switch and checks that it exits with
 * code 0 and writes exactly the expected bytes to standard output.
 */
#include <QProcess>
#include <QtTest>
#include "support/test_suite.h"

namespace test_program_start {

// Switches that answer without starting the program.
class TestProgramStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void switchesAnswerAtOnce_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("version") << "--version" << QByteArray("2.0.1\n");
        // The empty value is compared as well, so this switch must print nothing on standard
        // output.
        QTest::newRow("runtime check") << "--packaging-runtime-check" << QByteArray();
    }
    void switchesAnswerAtOnce() {
        QFETCH(QString, option);
        QFETCH(QByteArray, output);
        QProcess p;
        p.start(QStringLiteral(QUARLO_EXECUTABLE), {option});
        // Also false when the process could not start.
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), output);
    }
};

}  // namespace test_program_start

QUARLO_TEST_GUILESS_MAIN(test_program_start::TestProgramStart)
#include "test_program_start.moc"
