#include "installed_program_case.h"

#include "support/test_environment.h"
#include "utils/constants.h"

#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace quarlo::test {

InstalledProgramCase::InstalledProgramCase() : ProgramTestCase(QString()) {}

InstalledProgramCase::ToolResult InstalledProgramCase::runTool(const QString& program, const QStringList& arguments,
                                                                int timeout_ms) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolResult result;
    if (!process.waitForStarted()) {
        result.output = process.errorString().toUtf8();
        return result;
    }
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        process.waitForFinished();
        result.output = process.readAll() + "\n(timed out)";
        return result;
    }
    result.output = process.readAll();
    if (process.exitStatus() == QProcess::NormalExit)
        result.exit_code = process.exitCode();
    return result;
}

QMap<QString, QString> InstalledProgramCase::desktopEntry(const QString& path) {
    QMap<QString, QString> keys;
    bool main_group = false;
    for (const QByteArray& raw : readFile(path).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            main_group = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (main_group && equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

void InstalledProgramCase::verifyInstalledProgramRuns(const QString& executable) {
    executable_ = executable;
    writeConfig(QJsonObject{{QStringLiteral("language"), QStringLiteral("de")}});
    startProgram();
    if (QTest::currentTestFailed())
        return;
    const QByteArray text = log();
    QVERIFY2(text.contains("main - Locale: de"), text.constData());
    QVERIFY2(!text.contains("Locale file not found"), text.constData());
    QVERIFY(waitForTrayIcon());

    // An installed copy keeps its start-at-login entry in line at every start.
    const QMap<QString, QString> autostart =
        desktopEntry(env_->path(QStringLiteral("home/.config/autostart/Quarlo Clipboard.desktop")));
    QCOMPARE(autostart.value(QStringLiteral("Exec")), executable + QStringLiteral(" --startup"));
    QCOMPARE(autostart.value(QStringLiteral("Icon")), QString::fromLatin1(DESKTOP_FILE_NAME));
    stopProgram();
}

}  // namespace quarlo::test
