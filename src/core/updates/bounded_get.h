#pragma once
// One GET of a small public document, on a worker thread: HTTPS with certificate checks and
// no downgrade on redirects, a time-out for connecting and for each read, and a hard cap on
// the bytes kept. Plain HTTP is taken only from this machine's loopback address.

#include <QByteArray>
#include <QString>

#include <chrono>

namespace quarlo {

class FetchAbort;

struct BoundedGet {
    QString url;
    QString user_agent;
    std::chrono::milliseconds timeout{10000};
    qint64 max_bytes = 0;
    /// The failure's text when the body passes max_bytes.
    QString too_large_message;
    FetchAbort* abort = nullptr;
};

/// The body, or std::runtime_error with the failure's English text. Blocks; worker threads
/// only.
QByteArray bounded_get(const BoundedGet& request);

/// Decodes strict UTF-8: any invalid byte sequence throws std::runtime_error with `message`.
QString decode_strict_utf8(const QByteArray& bytes, const QString& message);

}  // namespace quarlo
