#include "core/support/single_instance_coordinator.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

Q_LOGGING_CATEGORY(lcInstance, "single_instance")

namespace quarlo {
namespace {

const QByteArray MESSAGE = "activate\n";
const QByteArray ANSWER_RUNNING = "ok\n";
const QByteArray ANSWER_QUITTING = "quitting\n";
// The answering thread replies at once; a copy that does not is taken as running.
constexpr int ANSWER_TIMEOUT_MS = 2000;
// How often a start looks again at a lock whose holder does not answer (yet).
constexpr int LOCK_RETRY_MS = 50;

// The user on the other end of a connected socket; nullopt when it cannot be told.
std::optional<uid_t> peer_user(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return std::nullopt;
    return peer.uid;
}

// The folders are this user's alone; a connection of anyone else (root) is still refused.
bool peer_is_this_user(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// What a later start sent, up to the first line or 100 ms.
QByteArray read_request(int fd) {
    QByteArray request;
    QElapsedTimer waited;
    waited.start();
    while (!request.contains('\n') && request.size() < 256 && waited.elapsed() < 100) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, int(100 - waited.elapsed())) <= 0)
            break;
        char buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            break;
        request.append(buffer, qsizetype(n));
    }
    return request;
}

void send_answer(int fd, const QByteArray& answer) {
    [[maybe_unused]] const ssize_t sent = ::send(fd, answer.constData(), std::size_t(answer.size()),
                                                 MSG_DONTWAIT | MSG_NOSIGNAL);
}

// Hands each connection to `answer` as a bare descriptor, which it closes or keeps.
class AnsweringServer : public QLocalServer {
public:
    AnsweringServer(std::function<void(int)> answer, QObject* parent)
        : QLocalServer(parent), answer_(std::move(answer)) {}

protected:
    void incomingConnection(quintptr socket) override { answer_(int(socket)); }

private:
    std::function<void(int)> answer_;
};

}  // namespace

SingleInstanceCoordinator::SingleInstanceCoordinator(QString lock_file, QString socket_file,
                                                     QObject* parent, std::function<bool()> quitting)
    : QObject(parent),
      lock_file_(std::move(lock_file)),
      server_name_(std::move(socket_file)),
      quitting_check_(std::move(quitting)) {}

SingleInstanceCoordinator::~SingleInstanceCoordinator() {
    close();
    if (lock_fd_ >= 0)
        ::close(lock_fd_);
}

void SingleInstanceCoordinator::mark_quitting() {
    quitting_ = true;
}

bool SingleInstanceCoordinator::is_quitting() const {
    return quitting_ || (quitting_check_ && quitting_check_());
}

SingleInstanceCoordinator::Listener SingleInstanceCoordinator::notify_running_copy(int timeout_ms,
                                                                                   int quit_wait_ms) {
    if (server_name_.isEmpty())
        return Listener::None;
    QLocalSocket socket;
    socket.connectToServer(server_name_);
    if (!socket.waitForConnected(timeout_ms))
        return Listener::None;
    if (const std::optional<uid_t> owner = peer_user(socket); owner != ::getuid()) {
        socket.abort();
        if (!foreign_reported_)
            qCWarning(lcInstance, "Single-instance socket is held by another user (uid %s).",
                      owner ? qPrintable(QString::number(*owner)) : "unknown");
        foreign_reported_ = true;
        return Listener::None;
    }
    socket.write(MESSAGE);
    socket.waitForBytesWritten(timeout_ms);
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    while (!answer.contains('\n') && socket.state() == QLocalSocket::ConnectedState &&
           waited.elapsed() < ANSWER_TIMEOUT_MS) {
        socket.waitForReadyRead(int(ANSWER_TIMEOUT_MS - waited.elapsed()));
        answer += socket.readAll();
    }
    answer += socket.readAll();
    if (!answer.startsWith(ANSWER_QUITTING)) {
        socket.disconnectFromServer();
        return Listener::Ours;
    }
    // The quitting copy keeps this connection open until it has ended.
    qCInfo(lcInstance, "The running copy is quitting; waiting for it to end.");
    if (socket.state() == QLocalSocket::ConnectedState)
        socket.waitForDisconnected(quit_wait_ms);
    return Listener::Quitting;
}

// True once this copy holds the lock, or when no lock can be had at all (a folder that takes
// no locks must not keep the user's program from starting).
bool SingleInstanceCoordinator::take_lock() {
    if (lock_fd_ < 0) {
        lock_fd_ = ::open(QFile::encodeName(lock_file_).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock_fd_ < 0) {
            qCWarning(lcInstance, "Single-instance lock %s cannot be opened (%s); starting without it.",
                      qUtf8Printable(lock_file_), std::strerror(errno));
            return true;
        }
        // A lock file someone else put in a folder they can write to would let them hold
        // this user's program off for good.
        struct stat st {};
        if (::fstat(lock_fd_, &st) != 0 || st.st_uid != ::getuid()) {
            qCWarning(lcInstance, "Single-instance lock %s belongs to another user; starting without it.",
                      qUtf8Printable(lock_file_));
            return true;
        }
    }
    int result = 0;
    do {
        result = ::flock(lock_fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return true;
    if (errno == EWOULDBLOCK)
        return false;
    qCWarning(lcInstance, "Single-instance lock %s cannot be taken (%s); starting without it.",
              qUtf8Printable(lock_file_), std::strerror(errno));
    return true;
}

bool SingleInstanceCoordinator::acquire(int timeout_ms, int quit_wait_ms) {
    if (thread_)
        return true;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (take_lock()) {
            // Holding the lock, this copy is the only one: a socket file at the name is one a
            // crashed copy left.
            if (listen())
                qCDebug(lcInstance, "Single-instance socket listening.");
            else
                qCWarning(lcInstance, "Later starts cannot reach this copy.");
            return true;
        }
        const int wait_left = int(std::max<qint64>(0, quit_wait_ms - waited.elapsed()));
        switch (notify_running_copy(timeout_ms, wait_left)) {
        case Listener::Ours:
            return false;
        case Listener::Quitting:
        case Listener::None:
            // The holder is on its way out, or not listening yet (it took the lock a moment
            // ago), or unable to listen.
            break;
        }
        if (waited.elapsed() >= quit_wait_ms) {
            qCWarning(lcInstance, "Another copy holds the single-instance lock and does not answer; this start ends.");
            return false;
        }
        QThread::msleep(LOCK_RETRY_MS);
    }
}

bool SingleInstanceCoordinator::listen() {
    if (server_name_.isEmpty())
        return false;
    auto* thread = new QThread();
    thread->setObjectName(QStringLiteral("qc-instance"));
    auto* context = new QObject();
    context->moveToThread(thread);
    thread->start();
    QString error;
    bool listening = false;
    QMetaObject::invokeMethod(
        context,
        [&] {
            auto* server = new AnsweringServer([this](int fd) { answer(fd); }, context);
            QLocalServer::removeServer(server_name_);
            listening = server->listen(server_name_);
            if (!listening) {
                error = server->errorString();
                delete server;
                return;
            }
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        qCWarning(lcInstance, "Single-instance server could not listen: %s", qUtf8Printable(error));
        QMetaObject::invokeMethod(context, [context] { delete context; }, Qt::BlockingQueuedConnection);
        thread->quit();
        thread->wait();
        delete thread;
        return false;
    }
    thread_ = thread;
    context_ = context;
    return true;
}

// On the answering thread, for one connection.
void SingleInstanceCoordinator::answer(int fd) {
    if (!peer_is_this_user(fd)) {
        qCWarning(lcInstance, "Ignored an activation request from another user.");
        ::close(fd);
        return;
    }
    if (!read_request(fd).contains("activate")) {
        ::close(fd);
        return;
    }
    if (is_quitting()) {
        send_answer(fd, ANSWER_QUITTING);
        // Held open until this copy has ended: the later start waits for that.
        std::lock_guard lock(waiting_mutex_);
        waiting_.push_back(fd);
        return;
    }
    send_answer(fd, ANSWER_RUNNING);
    ::close(fd);
    QMetaObject::invokeMethod(this, [this] { Q_EMIT activation_requested(); }, Qt::QueuedConnection);
}

void SingleInstanceCoordinator::close() {
    if (thread_) {
        QObject* context = context_;
        QMetaObject::invokeMethod(context, [context] { delete context; }, Qt::BlockingQueuedConnection);
        thread_->quit();
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
        context_ = nullptr;
    }
    std::lock_guard lock(waiting_mutex_);
    for (const int fd : waiting_)
        ::close(fd);
    waiting_.clear();
}

}  // namespace quarlo
