/*
 * Stores the startup shortcut as a desktop entry file in the given folder. write() and read() are
 * counterparts: what one escapes or quotes through desktop_entry, the other undoes, so a change to
 * the Exec or Path format has to be made on both sides.
 */
#include "platform/x11/desktop_autostart.h"

#include "platform/x11/desktop_entry.h"
#include "utils/constants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quarlo {

DesktopAutostart::DesktopAutostart(QString dir) : dir_(std::move(dir)) {}

QString DesktopAutostart::entry_path() const {
    return QDir(dir_).filePath(QString::fromUtf8(APP_NAME) + QStringLiteral(".desktop"));
}

bool DesktopAutostart::exists() const {
    return QFileInfo(entry_path()).isFile();
}

std::optional<StartupShortcut> DesktopAutostart::read() const {
    QFile file(entry_path());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool in_main_group = false;
    std::optional<QStringList> command;
    QString working_dir;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as desktop actions, may have an Exec of their own, which must not
            // replace the main one.
            in_main_group = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!in_main_group)
            continue;
        // Both prefixes are five characters long, hence mid(5). If a key is repeated, its last
        // line wins.
        if (line.startsWith(QStringLiteral("Exec=")))
            command = desktop_entry::parse_exec_value(line.mid(5));
        else if (line.startsWith(QStringLiteral("Path=")))
            working_dir = desktop_entry::unescape_string(line.mid(5));
    }
    // A shortcut needs a program, so a missing or empty command counts as no entry; a missing Path
    // just leaves the folder empty.
    if (!command || command->isEmpty())
        return std::nullopt;
    return StartupShortcut{command->first(), command->mid(1), working_dir};
}

bool DesktopAutostart::write(const StartupShortcut& shortcut) {
    if (!QDir().mkpath(dir_))
        return false;
    // Writes to a temporary file that replaces the entry only on commit(), so a failed write keeps
    // the old entry intact. commit() also reports earlier write errors, which is why write() below
    // is not checked.
    QSaveFile file(entry_path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=") + QString::fromUtf8(APP_NAME) +
        // A desktop skips the entry once the program it names is gone (a removed package).
        QStringLiteral("\nTryExec=") + desktop_entry::escape_string(shortcut.target) +
        QStringLiteral("\nExec=") +
        desktop_entry::exec_value(QStringList{shortcut.target} + shortcut.arguments) +
        QStringLiteral("\nPath=") + desktop_entry::escape_string(shortcut.working_dir) +
        QStringLiteral("\nIcon=") + QString::fromLatin1(DESKTOP_FILE_NAME) +
        QStringLiteral("\nStartupWMClass=") + QString::fromUtf8(APP_NAME) +
        QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    file.write(text.toUtf8());
    return file.commit();
}

bool DesktopAutostart::remove() {
    // An entry that does not exist counts as removed.
    return !exists() || QFile::remove(entry_path());
}

}  // namespace quarlo
