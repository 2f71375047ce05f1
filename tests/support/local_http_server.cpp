/*
 * Serves scripted HTTP answers from a thread of its own. The constructor starts the thread, which
 * opens a listener on the loopback address; the listener wraps each accepted socket in an object
 * that gathers the request head, records it and writes the answer set at that moment. The test's
 * thread and the server's thread meet in one shared block under its mutex, so the public calls
 * touch no socket. The destructor ends the event loop and waits for the thread.
 */
#include "support/local_http_server.h"

#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>

namespace quarlo::test {

// Owned jointly by the server object, the listener and each connection. The mutex guards answer,
// requests, bodies and connections; tls and use_tls are written before the thread starts and only
// read afterwards, so they are read without it.
struct LocalHttpServer::Shared {
    mutable QMutex mutex;
    HttpAnswer answer;
    QList<QByteArray> requests;
    QList<QByteArray> bodies;
    int connections = 0;
    QSslConfiguration tls;
    bool use_tls = false;
};

namespace {

constexpr qint64 ENDLESS_CHUNK = 65536;
// An endless answer still ends somewhere, should a client never stop reading.
constexpr qint64 ENDLESS_LIMIT = 64LL * 1024 * 1024;

// Codes other than these three still get a phrase: 503 gives "HTTP/1.1 503 Status".
QByteArray reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

QByteArray answer_head(const HttpAnswer& answer) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    head += "Content-Type: application/json\r\nConnection: close\r\n";
    // A set length is sent as it is, even where it differs from the body, so a test can announce
    // 100 bytes and send 10. An endless answer announces a length only if one was set.
    const qint64 length = answer.content_length.value_or(answer.body.size());
    if (length >= 0 && answer.kind != HttpAnswer::Kind::Endless)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    else if (answer.content_length && *answer.content_length >= 0)
        head += "Content-Length: " + QByteArray::number(*answer.content_length) + "\r\n";
    return head + answer.extra_headers + "\r\n";
}

// One client connection, living on the server's thread.
class HttpConnection : public QObject {
public:
    HttpConnection(QTcpSocket* socket, std::shared_ptr<LocalHttpServer::Shared> shared, QObject* parent)
        : QObject(parent), socket_(socket), shared_(std::move(shared)) {
        // As a child, the socket is deleted together with this object once the client disconnects.
        socket_->setParent(this);
        connect(socket_, &QTcpSocket::readyRead, this, [this] { read(); });
        connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        connect(socket_, &QTcpSocket::bytesWritten, this, [this] { feed_endless(); });
    }

private:
    void read() {
        buffer_ += socket_->readAll();
        if (answered_) {
            extra_ += buffer_;
            buffer_.clear();
            return;
        }
        // A head may come in several pieces, so they gather in buffer_ until the blank line
        // arrives.
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        answered_ = true;
        HttpAnswer answer;
        {
            QMutexLocker lock(&shared_->mutex);
            // The cut keeps the last header line's CRLF and drops the blank line: with the mark
            // found at 23, the head is bytes 0 to 24 and the body starts at 27. Body bytes that
            // come in a later read are not recorded here.
            shared_->requests.append(buffer_.left(end + 2));
            shared_->bodies.append(buffer_.mid(end + 4));
            // Copied under the lock, so a later call of answer() leaves this connection's answer
            // as it is, and the writes below need no lock.
            answer = shared_->answer;
        }
        answer_ = answer;
        switch (answer.kind) {
        case HttpAnswer::Kind::Silent:
            return;
        case HttpAnswer::Kind::HeadersThenSilence:
            socket_->write(answer_head(answer));
            return;
        case HttpAnswer::Kind::Endless:
            socket_->write(answer_head(answer));
            feed_endless();
            return;
        case HttpAnswer::Kind::Complete:
            socket_->write(answer_head(answer) + answer.body);
            // Closes only after the queued bytes are written, so the body still goes out.
            socket_->disconnectFromHost();
            return;
        }
    }

    // Runs once after the headers and again on each bytesWritten, so a chunk that drains brings
    // the next one. The other kinds raise that signal too, hence the check of the kind.
    void feed_endless() {
        if (answer_.kind != HttpAnswer::Kind::Endless || socket_->state() != QAbstractSocket::ConnectedState)
            return;
        // Holds back while more than one chunk is waiting, so a slow reader does not make the send
        // buffer grow. At the limit the writing stops but the connection stays open.
        if (socket_->bytesToWrite() > ENDLESS_CHUNK || sent_ >= ENDLESS_LIMIT)
            return;
        QByteArray chunk;
        const QByteArray unit = answer_.body.isEmpty() ? QByteArray("x") : answer_.body;
        // Adds whole copies of the body, so the repetition runs on unbroken from chunk to chunk: a
        // 3-byte body gives chunks of 65538 bytes.
        while (chunk.size() < ENDLESS_CHUNK)
            chunk += unit;
        sent_ += chunk.size();
        socket_->write(chunk);
    }

    QTcpSocket* socket_;
    std::shared_ptr<LocalHttpServer::Shared> shared_;
    QByteArray buffer_;
    QByteArray extra_;
    bool answered_ = false;
    HttpAnswer answer_;
    qint64 sent_ = 0;
};

class HttpListener : public QTcpServer {
public:
    explicit HttpListener(std::shared_ptr<LocalHttpServer::Shared> shared) : shared_(std::move(shared)) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        {
            QMutexLocker lock(&shared_->mutex);
            // Counted before any TLS handshake, so a connection whose handshake fails counts too.
            ++shared_->connections;
        }
        if (!shared_->use_tls) {
            auto* socket = new QTcpSocket();
            socket->setSocketDescriptor(descriptor);
            new HttpConnection(socket, shared_, this);
            return;
        }
        auto* socket = new QSslSocket();
        socket->setSocketDescriptor(descriptor);
        socket->setSslConfiguration(shared_->tls);
        // Connects the signals before the handshake starts; readyRead then delivers decrypted
        // bytes.
        new HttpConnection(socket, shared_, this);
        socket->startServerEncryption();
    }

private:
    std::shared_ptr<LocalHttpServer::Shared> shared_;
};

QByteArray read_pem(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

LocalHttpServer::LocalHttpServer(const QString& certificate_file, const QString& key_file)
    : shared_(std::make_shared<Shared>()), tls_(!certificate_file.isEmpty()) {
    if (tls_) {
        shared_->use_tls = true;
        shared_->tls = QSslConfiguration::defaultConfiguration();
        shared_->tls.setLocalCertificate(QSslCertificate(read_pem(certificate_file), QSsl::Pem));
        shared_->tls.setPrivateKey(QSslKey(read_pem(key_file), QSsl::Rsa, QSsl::Pem));
        shared_->tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    }
    QSemaphore ready;
    std::shared_ptr<Shared> shared = shared_;
    std::atomic<quint16>* port = &port_;
    thread_.reset(QThread::create([shared, port, &ready] {
        HttpListener listener(shared);
        listener.listen(QHostAddress::LocalHost, 0);
        *port = listener.serverPort();
        ready.release();
        // QThread::quit() ends this loop; the listener and its connections go with it.
        QEventLoop loop;
        loop.exec();
    }));
    thread_->setObjectName(QStringLiteral("LocalHttpServer"));
    thread_->start();
    // Waits until the thread has stored the port, so url() and port() can be used as soon as the
    // constructor returns.
    ready.acquire();
}

LocalHttpServer::~LocalHttpServer() {
    thread_->quit();
    thread_->wait();
}

QString LocalHttpServer::url(const QString& path) const {
    // The path goes in last, so a "%20" in it is not taken for a place marker.
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port_.load()).arg(path);
}

void LocalHttpServer::answer(const HttpAnswer& answer) {
    QMutexLocker lock(&shared_->mutex);
    shared_->answer = answer;
}

QList<QByteArray> LocalHttpServer::requests() const {
    QMutexLocker lock(&shared_->mutex);
    return shared_->requests;
}

QList<QByteArray> LocalHttpServer::request_bodies() const {
    QMutexLocker lock(&shared_->mutex);
    return shared_->bodies;
}

int LocalHttpServer::connections() const {
    QMutexLocker lock(&shared_->mutex);
    return shared_->connections;
}

}  // namespace quarlo::test
