#pragma once
// Notices that the user's desktop session was locked or unlocked.

#include <QObject>

#include <memory>

namespace quarlo {

class SessionEvents : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    /// Starts listening; false when the desktop offers no such notices.
    virtual bool start() = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void locked();
    void unlocked();
};

/// The session notices of this desktop (D-Bus here); inactive without a bus.
std::unique_ptr<SessionEvents> create_session_events();

}  // namespace quarlo
