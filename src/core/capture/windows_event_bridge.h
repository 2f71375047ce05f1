#pragma once
// Turns the desktop's notices into signals on the interface thread: clipboard changes (which
// wake capture at once), session lock and unlock, and theme changes.

#include <QObject>

namespace quarlo {

class ClipboardAccess;
class SessionEvents;

class WindowsEventBridge : public QObject {
    Q_OBJECT

public:
    WindowsEventBridge(ClipboardAccess& clipboard, SessionEvents& session, QObject* parent = nullptr);
    ~WindowsEventBridge() override;

    /// Starts listening; true when clipboard change notices will arrive.
    bool start();
    void stop();

Q_SIGNALS:
    void clipboard_changed();
    void session_locked();
    void session_unlocked();
    void theme_changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ClipboardAccess& clipboard_;
    SessionEvents& session_;
    QList<QMetaObject::Connection> connections_;
    bool clipboard_registered_ = false;
    bool session_registered_ = false;
};

}  // namespace quarlo
