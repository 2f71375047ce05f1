#pragma once
// What the suites of the install layout and the Debian package share: running the tools that
// build and check them, and starting an installed copy of the program under the X session.

#include "app/support/program_test_case.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace quarlo::test {

class InstalledProgramCase : public ProgramTestCase {
public:
    InstalledProgramCase();

protected:
    struct ToolResult {
        int exit_code = -1;  // -1: it did not start or did not finish in time
        QByteArray output;   // standard output and error together
    };

    static ToolResult runTool(const QString& program, const QStringList& arguments, int timeout_ms = 120000);
    /// The keys of a desktop entry's main group.
    static QMap<QString, QString> desktopEntry(const QString& path);
    /// Starts `executable` with the settings asking for German and checks what an installed
    /// copy must do: it finds its locales, shows its tray icon, writes its start-at-login
    /// entry with the installed icon's name, gives its panel the window class that the menu
    /// entry `desktop_file` names, and quits cleanly.
    void verifyInstalledProgramRuns(const QString& executable, const QString& desktop_file);
    /// The start-at-login entry the last run wrote.
    QMap<QString, QString> autostartEntry() const;
};

}  // namespace quarlo::test
