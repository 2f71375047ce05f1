/*
 * Checks an installed copy of the program from the outside, through its log, desktop files and
 * windows. verifyInstalledProgramRuns() sets the executable and configuration before starting the
 * program, then compares the autostart entry and the panel's window class with the installed menu
 * entry. Separate helpers run external tools and parse desktop files.
 */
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
    // A tool that cannot be started leaves exit_code at its initial value, with the reason in
    // output.
    if (!process.waitForStarted()) {
        result.output = process.errorString().toUtf8();
        return result;
    }
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        // Waits for the killed process to end, so its remaining output can be read and it is not
        // still running when QProcess is destroyed.
        process.waitForFinished();
        result.output = process.readAll() + "\n(timed out)";
        return result;
    }
    result.output = process.readAll();
    // After a crash exitCode() is not meaningful, so it is taken over only on a normal exit.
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
        // Keys of other groups, such as actions, are ignored. The first equals sign splits the
        // line, so "Exec=app --x=1" gives "app --x=1"; a repeated key keeps its last value.
        if (main_group && equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

QMap<QString, QString> InstalledProgramCase::autostartEntry() const {
    return desktopEntry(env_->path(QStringLiteral("home/.config/autostart/Quarlo Clipboard.desktop")));
}

void InstalledProgramCase::verifyInstalledProgramRuns(const QString& executable, const QString& desktop_file) {
    executable_ = executable;
    writeConfig(QJsonObject{{QStringLiteral("language"), QStringLiteral("de")}});
    startProgram();
    // A failed check inside a helper returns only from that helper, so the caller has to stop by
    // itself.
    if (QTest::currentTestFailed())
        return;
    const QByteArray text = log();
    QVERIFY2(text.contains("main - Locale: de"), text.constData());
    QVERIFY2(!text.contains("Locale file not found"), text.constData());
    QVERIFY(waitForTrayIcon());

    // An installed copy keeps its start-at-login entry in line at every start.
    const QMap<QString, QString> autostart = autostartEntry();
    QCOMPARE(autostart.value(QStringLiteral("Exec")), executable + QStringLiteral(" --startup"));
    QCOMPARE(autostart.value(QStringLiteral("TryExec")), executable);
    QCOMPARE(autostart.value(QStringLiteral("Icon")), QString::fromLatin1(DESKTOP_FILE_NAME));

    // Docks match a window to its menu entry by the class part of WM_CLASS.
    openPanel();
    if (QTest::currentTestFailed())
        return;
    const QString wm_class = run(QStringLiteral("xprop"), {QStringLiteral("-id"), panelWindow(), QStringLiteral("WM_CLASS")});
    const QString entry_class = desktopEntry(desktop_file).value(QStringLiteral("StartupWMClass"));
    QVERIFY(!entry_class.isEmpty());
    // xprop prints the instance and then the class, as in "app", "App", so only the end is
    // compared.
    QVERIFY2(wm_class.trimmed().endsWith(QStringLiteral(", \"") + entry_class + QLatin1Char('"')), qPrintable(wm_class));
    QCOMPARE(autostart.value(QStringLiteral("StartupWMClass")), entry_class);
    stopProgram();
}

}  // namespace quarlo::test
