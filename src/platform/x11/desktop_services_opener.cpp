#include "platform/x11/desktop_services_opener.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace quarlo {
namespace {

const QString FILE_MANAGER_SERVICE = QStringLiteral("org.freedesktop.FileManager1");
const QString FILE_MANAGER_PATH = QStringLiteral("/org/freedesktop/FileManager1");

// Whether a file manager offers the service, running or started by the bus on demand.
bool file_manager_offered(const QDBusConnection& bus) {
    const QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon)
        return false;
    if (daemon->isServiceRegistered(FILE_MANAGER_SERVICE).value())
        return true;
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(FILE_MANAGER_SERVICE);
}

// Asks the file manager to show the item, without waiting for its answer, so a file manager
// that is slow to come up cannot hold the interface; when it answers with an error, the
// `fallback` folder is opened instead. False when no file manager offers the service.
bool ask_file_manager(const QString& method, const QUrl& item, const QUrl& fallback) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !file_manager_offered(bus))
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(FILE_MANAGER_SERVICE, FILE_MANAGER_PATH, FILE_MANAGER_SERVICE, method);
    // The URI travels as an argument of the call: no shell or command line sees the path.
    call << QStringList{item.toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [fallback](QDBusPendingCallWatcher* done) {
        if (done->isError())
            QDesktopServices::openUrl(fallback);
        done->deleteLater();
    });
    return true;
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
        return ask_file_manager(QStringLiteral("ShowFolders"), item, item) || QDesktopServices::openUrl(item);
    const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
    return ask_file_manager(QStringLiteral("ShowItems"), item, folder) || QDesktopServices::openUrl(folder);
}

}  // namespace quarlo
