#pragma once
// One running copy per data folder: the copy that holds an exclusive lock on a file in the
// user's private folder runs; a later start hands "activate" to it over a socket in the
// user's private runtime folder and ends. Nobody else can take either, and the kernel drops
// the lock of a copy that crashed. The running copy answers on a thread of its own, so it
// answers also while its interface thread is busy or shutting down: a copy on its way out
// says so, and the later start waits for it to end and then runs in its place.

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
    /// Longest wait for a copy that is quitting to end, or for the copy that holds the lock
    /// to answer.
    static constexpr int QUIT_WAIT_MS = 10000;

    /// `lock_file` lies in a folder only this user can enter; `socket_file` too, and its path
    /// fits a local socket address. `quitting`, asked on the answering thread, tells that this
    /// copy is on its way out.
    SingleInstanceCoordinator(QString lock_file, QString socket_file, QObject* parent = nullptr,
                              std::function<bool()> quitting = {});
    ~SingleInstanceCoordinator() override;

    /// True when this copy may run: it holds the lock (after waiting, up to `quit_wait_ms`,
    /// for a copy that is quitting to end) and listens for later starts where it can. False
    /// when another copy holds the lock: it was asked to show itself, or it did not answer
    /// within `quit_wait_ms` (it is starting, hung or on its way out).
    bool acquire(int timeout_ms = 250, int quit_wait_ms = QUIT_WAIT_MS);
    /// From now on a later start is told this copy is quitting. Any thread.
    void mark_quitting();
    /// Stops answering; a later start that waits for this copy to end stops waiting for its
    /// answer and waits for the lock, which this copy holds until it is destroyed.
    void close();
    const QString& server_name() const { return server_name_; }

Q_SIGNALS:
    void activation_requested();

private:
    enum class Listener { None, Ours, Quitting };

    Listener notify_running_copy(int timeout_ms, int quit_wait_ms);
    bool take_lock();
    bool listen();
    void answer(int fd);
    bool is_quitting() const;

    QString lock_file_;
    QString server_name_;
    int lock_fd_ = -1;
    bool foreign_reported_ = false;
    std::function<bool()> quitting_check_;
    std::atomic<bool> quitting_{false};
    QThread* thread_ = nullptr;
    QObject* context_ = nullptr;
    std::mutex waiting_mutex_;
    /// Connections of later starts that wait for this copy to end: open until close().
    std::vector<int> waiting_;
};

}  // namespace quarlo
