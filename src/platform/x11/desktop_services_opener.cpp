#include "platform/x11/desktop_services_opener.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace quarlo {
namespace {

const QString FILE_MANAGER_SERVICE = QStringLiteral("org.freedesktop.FileManager1");

// Asks a running file manager to show the item; never waits for its answer, so a file manager
// that is slow to come up cannot hold the interface. False when no file manager offers the
// service.
bool ask_file_manager(const QString& method, const QUrl& item) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (!bus.interface()->isServiceRegistered(FILE_MANAGER_SERVICE).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        FILE_MANAGER_SERVICE, QStringLiteral("/org/freedesktop/FileManager1"), FILE_MANAGER_SERVICE, method);
    call << QStringList{item.toString(QUrl::FullyEncoded)} << QString();
    return bus.send(call);
}

}  // namespace

bool DesktopServicesOpener::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool DesktopServicesOpener::show_in_folder(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QUrl item = QUrl::fromLocalFile(info.absoluteFilePath());
    if (info.isDir())
        return ask_file_manager(QStringLiteral("ShowFolders"), item) || QDesktopServices::openUrl(item);
    return ask_file_manager(QStringLiteral("ShowItems"), item) ||
           QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

}  // namespace quarlo
