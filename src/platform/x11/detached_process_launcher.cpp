/*
 * Starts a command detached, its first element being the program; an empty list returns false.
 */
#include "platform/x11/detached_process_launcher.h"

#include <QProcess>

namespace quarlo {

bool DetachedProcessLauncher::start_detached(const QStringList& command) {
    if (command.isEmpty())
        return false;
    return QProcess::startDetached(command.first(), command.mid(1));
}

}  // namespace quarlo
