#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (port chosen by the system) for the download tests.
// It runs on its own thread, so a test may block in a download on the interface thread; it
// records every request and answers each one as told, including badly on purpose.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class QThread;

namespace quarlo::test {

struct HttpAnswer {
    enum class Kind {
        Complete,            ///< status line, headers, the body, then close
        Endless,             ///< the headers, then the body's bytes repeated until the client goes
        HeadersThenSilence,  ///< the headers, then nothing at all
        Silent,              ///< accepts the connection and never writes
    };
    Kind kind = Kind::Complete;
    int status = 200;
    QByteArray body;
    /// The Content-Length header: the body's size when unset, none at all when negative.
    std::optional<qint64> content_length;
    /// Extra header lines, each ending in CRLF.
    QByteArray extra_headers;
};

class LocalHttpServer {
public:
    /// With certificate and key files (PEM), it speaks TLS.
    explicit LocalHttpServer(const QString& certificate_file = {}, const QString& key_file = {});
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    /// "http://127.0.0.1:PORT" + path ("https://" with TLS).
    QString url(const QString& path) const;
    quint16 port() const { return port_.load(); }
    /// The answer to every later request.
    void answer(const HttpAnswer& answer);
    /// The head (request line and header lines) of each request received so far.
    QList<QByteArray> requests() const;
    /// The bytes that followed each request's head.
    QList<QByteArray> request_bodies() const;
    /// Connections accepted so far.
    int connections() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<QThread> thread_;
    std::atomic<quint16> port_{0};
    bool tls_ = false;
};

}  // namespace quarlo::test
