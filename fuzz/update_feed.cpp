// The update feed's answer, whatever the server sends, fetched the way the program fetches
// it (from a server on this machine's loopback address) and judged against the running
// version: a result that is ok names a version, and versions compare as an order does.

#include "core/updates/update_checker.h"
#include "support/fuzz_world.h"
#include "utils/config_manager.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

using namespace quarlo;

// Answers every request on its thread's event loop, which the fetch runs while it waits.
class FeedServer {
public:
    FeedServer() {
        // With no port given, the system picks a free one; url() can name it only after this call
        // has succeeded.
        if (!server_.listen(QHostAddress::LocalHost))
            fuzz::fail("no loopback port");
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(&server_);
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { answer(*socket); });
                // The signal comes from inside the socket's own code, so its deletion waits for
                // the event loop.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/latest.json").arg(server_.serverPort());
    }
    // Set before each fetch and read when the request is answered.
    QByteArray body;

private:
    // Runs at each readyRead. A request head may arrive in pieces, so they gather per socket until
    // the blank line that ends it.
    void answer(QTcpSocket& socket) {
        QByteArray& head = heads_[&socket];
        head += socket.readAll();
        if (!head.contains("\r\n\r\n"))
            return;
        // Ends the life of the entry `head` refers to, so `head` is not used below.
        heads_.remove(&socket);
        // The length is counted from the input, so an empty body or one with zero bytes is framed
        // correctly and input bytes never pass for headers.
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                     "Content-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // Closes only after the pending bytes are written.
        socket.disconnectFromHost();
    }
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> heads_;
};

// Swapping the sides must flip the sign exactly: if 2.0.1 against 2.1.0 gives -1, the reverse must
// give 1. A version must also equal itself.
void check_order(const QString& a, const QString& b) {
    if (compare_versions(a, b) != -compare_versions(b, a) || compare_versions(a, a) != 0)
        fuzz::fail("versions do not compare as an order");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::prepare();
    // One server, and so one port, serves every input. It is built after prepare(), since its
    // sockets need the application object.
    static FeedServer server;
    static ConfigManager settings(
        fuzz::write_private_file(QStringLiteral("feed/config.json"),
                                 "{\"skip_update_version\": \"2.1.0\"}"),
        fuzz::private_path(QStringLiteral("feed/install_defaults.json")));
    server.body = fuzz::input_bytes(data, size);

    UpdateFetchOptions options;
    options.current_version = QStringLiteral("2.0.1");
    options.update_url = server.url();
    options.channel = QStringLiteral("exe");
    options.settings = &settings;
    const UpdateCheckResult result = fetch_latest_update(options);
    if (result.ok) {
        if (result.latest_version.isEmpty() || result.latest_version != result.latest_version.trimmed())
            fuzz::fail("an understood feed gave no version");
        // Equal counts as not newer: an offer of 2.0.1 to 2.0.1 compares as 0 and fails.
        if (result.update_available && compare_versions(result.latest_version, options.current_version) <= 0)
            fuzz::fail("an update is offered that is not newer");
        check_order(result.latest_version, options.current_version);
    } else if (result.error.isEmpty()) {
        fuzz::fail("a failed check gives no reason");
    }
    // The raw input is also compared as a version, even when the feed was refused; fromUtf8()
    // turns invalid bytes into replacement characters.
    check_order(QString::fromUtf8(server.body), options.current_version);
    return 0;
}
