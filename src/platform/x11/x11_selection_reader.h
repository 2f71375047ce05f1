#pragma once
// Reads the CLIPBOARD selection over a connection of its own, so a slow or hung owner
// only ever delays the calling thread: each answer of the owner must come within a time-out,
// each whole request ends at a deadline, and another thread can end a request at once.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

struct xcb_connection_t;

namespace quarlo {

/// The outcome of one request to the selection owner.
struct SelectionReply {
    /// The content; nullopt when refused, not answered in time, cancelled or broken off.
    std::optional<QByteArray> bytes;
    /// The owner did not answer in time or the request was cancelled: asking it again now
    /// would only wait once more.
    bool gave_up = false;
};

class X11SelectionReader {
public:
    /// Whether an owner that fails to answer in time is logged as a warning.
    enum class GiveUps { Logged, Quiet };
    /// How long a request waits for the owner's first answer: `answer_timeout`, or
    /// `patient_timeout` for an owner that may be busy (a large selection rendered on
    /// request, a program over a slow link). A patient wait ends once the clipboard has
    /// changed and the request has waited `answer_timeout`.
    enum class Patience { Brief, Patient };

    /// `answer_timeout` bounds each wait for the owner, `request_deadline` a whole transfer
    /// from the owner's first answer (an incremental one included).
    explicit X11SelectionReader(
        std::chrono::milliseconds answer_timeout = std::chrono::milliseconds(1000),
        std::chrono::milliseconds request_deadline = std::chrono::milliseconds(5000),
        std::chrono::milliseconds patient_timeout = std::chrono::milliseconds(10000));
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    bool is_connected() const { return connection_ != nullptr; }
    /// The owner's targets; an empty list when there is no owner.
    SelectionReply targets(QStringList* out, const std::atomic<bool>& cancelled,
                           GiveUps give_ups = GiveUps::Logged,
                           Patience patience = Patience::Brief);
    /// The selection converted to `target`. At most `max_bytes` + 1 bytes are kept: a longer
    /// content is cut there, so a result longer than `max_bytes` means "too large" (the rest
    /// of an incremental transfer is drained, unkept, until it ends or the deadline passes).
    SelectionReply read(const QString& target, qsizetype max_bytes,
                        const std::atomic<bool>& cancelled, GiveUps give_ups = GiveUps::Logged,
                        Patience patience = Patience::Brief);
    /// Wakes a request waiting on another thread, which then looks at its `cancelled` flag.
    /// Callable from any thread.
    void interrupt();
    /// The clipboard has a new owner or new content: a patient wait under way now ends as a
    /// brief one would. Callable from any thread.
    void clipboard_changed();

private:
    enum class Wait { Matched, TimedOut, Cancelled, Broken };

    quint32 atom(const QString& name);
    QString atom_name(quint32 atom);
    SelectionReply convert(quint32 target, qsizetype max_bytes,
                           const std::atomic<bool>& cancelled, GiveUps give_ups,
                           Patience patience);
    /// Waits until `deadline()`, asked again after every wake-up.
    Wait wait_for(int response_type,
                  const std::function<std::chrono::steady_clock::time_point()>& deadline,
                  const std::atomic<bool>& cancelled, const std::function<bool(const void*)>& match);
    void create_requestor();
    void renew_requestor();

    std::chrono::milliseconds answer_timeout_;
    std::chrono::milliseconds request_deadline_;
    std::chrono::milliseconds patient_timeout_;
    std::atomic<quint64> clipboard_changes_{0};
    xcb_connection_t* connection_ = nullptr;
    int wake_fd_ = -1;
    quint32 root_ = 0;
    quint32 root_visual_ = 0;
    quint32 window_ = 0;
    quint32 clipboard_ = 0;
    quint32 property_ = 0;
    quint32 incr_ = 0;
    QHash<QString, quint32> atoms_;
    QHash<quint32, QString> names_;
    // One request at a time, whichever thread asks: an owner that serves one transfer at a
    // time drops what it is asked meanwhile.
    std::mutex mutex_;
};

}  // namespace quarlo
