#pragma once
// One running copy per user: a later start hands "activate" to the running copy and ends.
// The running copy answers on a thread of its own, so it answers also while its interface
// thread is busy or shutting down: a copy on its way out says so, and the later start
// waits for it to end and then runs in its place.

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class QThread;

namespace quarlo {

class SingleInstanceCoordinator : public QObject {
    Q_OBJECT

public:
    /// Longest wait for a copy that is quitting to end.
    static constexpr int QUIT_WAIT_MS = 10000;

    /// `server_name` is made per user (the user id is appended), so users never meet.
    /// `quitting`, asked on the answering thread, tells that this copy is on its way out.
    explicit SingleInstanceCoordinator(const QString& server_name, QObject* parent = nullptr,
                                       std::function<bool()> quitting = {});
    ~SingleInstanceCoordinator() override;

    /// True when this copy may run: it now owns the name (after waiting, up to
    /// `quit_wait_ms`, for a copy that is quitting to end; when it does not end in time,
    /// this copy runs without the name), or the name cannot be claimed and no other copy of
    /// this user answers (another user's listener is logged and ignored). False when
    /// another copy runs (it was asked to show itself).
    bool acquire(int timeout_ms = 250, int quit_wait_ms = QUIT_WAIT_MS);
    /// From now on a later start is told this copy is quitting. Any thread.
    void mark_quitting();
    /// Stops answering; a later start that waits for this copy to end stops waiting now.
    void close();
    const QString& server_name() const { return server_name_; }

Q_SIGNALS:
    void activation_requested();

private:
    enum class Listener { None, Ours, Quitting, Foreign };

    Listener notify_running_copy(int timeout_ms, int quit_wait_ms);
    bool listen();
    void answer(int fd);
    bool is_quitting() const;

    QString server_name_;
    std::function<bool()> quitting_check_;
    std::atomic<bool> quitting_{false};
    QThread* thread_ = nullptr;
    QObject* context_ = nullptr;
    std::mutex waiting_mutex_;
    /// Connections of later starts that wait for this copy to end: open until close().
    std::vector<int> waiting_;
};

}  // namespace quarlo
