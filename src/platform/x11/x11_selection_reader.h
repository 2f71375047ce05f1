#pragma once
// Reads the CLIPBOARD selection over a connection of its own, so a slow or hung owner
// only ever delays the calling thread, and each request gives up after a time-out.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <mutex>
#include <optional>

struct xcb_connection_t;

namespace quarlo {

class X11SelectionReader {
public:
    explicit X11SelectionReader(std::chrono::milliseconds timeout = std::chrono::milliseconds(1000),
                                qsizetype max_bytes = 64 * 1024 * 1024);
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    bool is_connected() const { return connection_ != nullptr; }
    /// The owner's targets; empty when there is no owner, nullopt when it did not answer.
    std::optional<QStringList> targets();
    /// The selection converted to `target`; nullopt when refused, too large or timed out.
    std::optional<QByteArray> read(const QString& target);
    /// Whether the last request ended because the owner did not answer in time.
    bool timed_out() const { return timed_out_; }

private:
    quint32 atom(const QString& name);
    QString atom_name(quint32 atom);
    std::optional<QByteArray> convert(quint32 target, quint32* type);
    bool wait_for(int response_type, std::chrono::steady_clock::time_point deadline,
                  const std::function<bool(const void*)>& match);

    std::chrono::milliseconds timeout_;
    qsizetype max_bytes_;
    xcb_connection_t* connection_ = nullptr;
    quint32 window_ = 0;
    quint32 clipboard_ = 0;
    quint32 property_ = 0;
    quint32 incr_ = 0;
    bool timed_out_ = false;
    QHash<QString, quint32> atoms_;
    QHash<quint32, QString> names_;
    std::mutex mutex_;
};

}  // namespace quarlo
