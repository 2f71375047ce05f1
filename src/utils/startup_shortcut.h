#pragma once

#include <QString>
#include <QStringList>

namespace quarlo {

/// What the start-with-login entry starts: the program, its arguments and working folder.
struct StartupShortcut {
    QString target;
    QStringList arguments;
    QString working_dir;

    bool operator==(const StartupShortcut&) const = default;
};

}  // namespace quarlo
