#pragma once
// One running copy per user: a later start hands "activate" to the running copy and ends.

#include <QObject>
#include <QString>

class QLocalServer;

namespace quarlo {

class SingleInstanceCoordinator : public QObject {
    Q_OBJECT

public:
    /// `server_name` is made per user (the user id is appended), so users never meet.
    explicit SingleInstanceCoordinator(const QString& server_name, QObject* parent = nullptr);
    ~SingleInstanceCoordinator() override;

    /// True when this copy may run: it now owns the name, or the name cannot be claimed and
    /// no other copy of this user answers (another user's listener is logged and ignored).
    /// False when another copy runs (it was asked to show itself).
    bool acquire(int timeout_ms = 250);
    void close();
    const QString& server_name() const { return server_name_; }

Q_SIGNALS:
    void activation_requested();

private:
    enum class Listener { None, Ours, Foreign };

    Listener notify_running_copy(int timeout_ms);
    void accept_connections();

    QString server_name_;
    QLocalServer* server_ = nullptr;
};

}  // namespace quarlo
