#include "core/support/single_instance_coordinator.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

#include <sys/socket.h>
#include <unistd.h>

#include <optional>

Q_LOGGING_CATEGORY(lcInstance, "single_instance")

namespace quarlo {
namespace {

const QByteArray MESSAGE = "activate\n";

// The user on the other end of a connected socket; nullopt when it cannot be told.
std::optional<uid_t> peer_user(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return std::nullopt;
    return peer.uid;
}

// An abstract-namespace socket has no file permissions: anyone on the machine may connect or
// listen, so only this user's connections and listeners count.
bool peer_is_this_user(const QLocalSocket& socket) {
    return peer_user(socket) == ::getuid();
}

}  // namespace

SingleInstanceCoordinator::SingleInstanceCoordinator(const QString& server_name, QObject* parent)
    : QObject(parent), server_name_(server_name + QLatin1Char('-') + QString::number(::getuid())) {}

SingleInstanceCoordinator::~SingleInstanceCoordinator() {
    close();
}

SingleInstanceCoordinator::Listener SingleInstanceCoordinator::notify_running_copy(int timeout_ms) {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(server_name_);
    if (!socket.waitForConnected(timeout_ms))
        return Listener::None;
    // Another user may listen on the name to keep this program from starting; it gets no
    // message and does not count as a running copy.
    if (const std::optional<uid_t> owner = peer_user(socket); owner != ::getuid()) {
        socket.abort();
        qCWarning(lcInstance,
                  "Single-instance name is held by another user (uid %s), starting without it.",
                  owner ? qPrintable(QString::number(*owner)) : "unknown");
        return Listener::Foreign;
    }
    socket.write(MESSAGE);
    socket.waitForBytesWritten(timeout_ms);
    socket.disconnectFromServer();
    return Listener::Ours;
}

bool SingleInstanceCoordinator::acquire(int timeout_ms) {
    if (server_)
        return true;
    switch (notify_running_copy(timeout_ms)) {
    case Listener::Ours:
        return false;
    case Listener::Foreign:
        return true;
    case Listener::None:
        break;
    }
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!server->listen(server_name_)) {
        const QString error = server->errorString();
        delete server;
        // Another copy may have claimed the name in the meantime.
        switch (notify_running_copy(timeout_ms)) {
        case Listener::Ours:
            return false;
        case Listener::Foreign:
            return true;
        case Listener::None:
            break;
        }
        // No other copy answers: a broken socket must not keep the user's program from
        // starting; later starts simply cannot hand over to this one.
        qCWarning(lcInstance, "Single-instance server could not listen, starting without it: %s",
                  qUtf8Printable(error));
        return true;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstanceCoordinator::accept_connections);
    return true;
}

void SingleInstanceCoordinator::close() {
    if (!server_)
        return;
    server_->close();
    delete server_;
    server_ = nullptr;
}

void SingleInstanceCoordinator::accept_connections() {
    bool activate = false;
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        if (peer_is_this_user(*socket)) {
            if (socket->bytesAvailable() == 0)
                socket->waitForReadyRead(100);
            activate = socket->readAll().contains("activate") || activate;
        } else {
            qCWarning(lcInstance, "Ignored an activation request from another user.");
        }
        socket->disconnectFromServer();
        socket->deleteLater();
    }
    if (activate)
        Q_EMIT activation_requested();
}

}  // namespace quarlo
