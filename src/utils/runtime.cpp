/*
 * Builds the commands that start the program again or at login, and sets its desktop file name.
 */
#include "utils/runtime.h"

#include "utils/constants.h"
#include "utils/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

namespace quarlo {
namespace {

// The arguments of this process, also before (or without) a Qt application object.
QStringList own_arguments() {
    if (QCoreApplication::instance())
        return QCoreApplication::arguments().mid(1);
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QByteArray& part : file.readAll().split('\0'))
        out.append(QString::fromLocal8Bit(part));
    // Each argument ends in NUL, so the split leaves one empty part at the end. Removing just that
    // one keeps a last argument that is itself empty.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out.mid(1);
}

}  // namespace

// An empty list from the caller is kept and starts the program without arguments.
QStringList relaunch_command(const std::optional<QStringList>& arguments) {
    return QStringList{paths::executable_path()} + arguments.value_or(own_arguments());
}

StartupShortcut startup_shortcut_details() {
    return {paths::executable_path(), {QStringLiteral("--startup")}, paths::install_root()};
}

// `id` is tested for being empty and not used further; the name set is DESKTOP_FILE_NAME.
bool set_windows_app_user_model_id(const QString& id) {
    if (id.isEmpty())
        return false;
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DESKTOP_FILE_NAME));
    return true;
}

}  // namespace quarlo
