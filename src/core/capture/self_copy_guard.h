#pragma once
// Keeps the program's own clipboard writes out of the history: a guarded write registers the
// change it made, and capture skips a registered change exactly once.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace quarlo {

class ClipboardAccess;

class SelfCopyGuard {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::milliseconds SUPPRESSION_TTL{15000};
    static constexpr int MAX_SUPPRESSIONS = 64;

    explicit SelfCopyGuard(Clock clock = &std::chrono::steady_clock::now);

    /// Runs `write` (one clipboard write on this thread) holding the clipboard-access lock
    /// and registers the change it made. An exception from `write` passes through and
    /// registers nothing.
    void suppress_clipboard_write(ClipboardAccess& clipboard, const QString& reason,
                                  const std::optional<QByteArray>& payload,
                                  const std::function<void()>& write);
    /// Taken by capture while it reads the counter and opens the clipboard, and again while
    /// it decides whether a change was the program's own; never while another program is
    /// asked for its content, so a guarded write waits only for those short steps.
    std::unique_lock<std::recursive_mutex> monitor_clipboard_access();
    /// True once for a registered change; consumes the entry.
    bool should_suppress_clipboard(std::optional<quint64> sequence, const QString& raw_hash,
                                   const std::optional<QByteArray>& raw_payload = std::nullopt);

    /// SHA-256 hex of the bytes with CR LF and CR made LF when they are UTF-8; empty for
    /// empty or absent bytes.
    static QString payload_identity(const std::optional<QByteArray>& payload);

private:
    struct Suppression {
        std::optional<quint64> sequence;
        QString payload_hash;
        std::chrono::steady_clock::time_point expires_at;
    };

    void register_change(std::optional<quint64> sequence, const QString& payload_hash,
                         const QString& reason);

    Clock clock_;
    std::recursive_mutex access_mutex_;
    std::mutex list_mutex_;
    std::deque<Suppression> entries_;
};

/// The process-wide guard.
SelfCopyGuard& self_copy_guard();

}  // namespace quarlo
