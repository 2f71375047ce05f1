#pragma once

#include "core/uninstall/cleanup_selection.h"

#include <QString>
#include <QStringList>

namespace quarlo {

/// The command line of the uninstall clean-up mode, parsed.
struct CleanupCommandLine {
    enum class Outcome { Run, Help, Error };

    Outcome outcome = Outcome::Run;
    /// For Error: what was wrong ("unrecognized arguments: --x").
    QString error;
    CleanupSelection selection;
    QString app_dir;
    QString config_file;
    QString db_path;
    QString backup_dir;

    /// "--uninstall-cleanup" itself is accepted anywhere and not listed in the help.
    static CleanupCommandLine parse(const QStringList& arguments);
    static QString usage(const QString& program);
    static QString help(const QString& program);
};

}  // namespace quarlo
