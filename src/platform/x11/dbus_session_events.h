#pragma once

#include "platform/session_events.h"

namespace quarlo {

/// Session locks as the desktop announces them on D-Bus: the login manager's Lock and Unlock
/// signals for this session, and the screen saver's ActiveChanged.
class DBusSessionEvents : public SessionEvents {
    Q_OBJECT

public:
    using SessionEvents::SessionEvents;
    ~DBusSessionEvents() override;

    bool start() override;
    void stop() override;

private Q_SLOTS:
    void on_lock();
    void on_unlock();
    void on_screensaver_active(bool active);

private:
    bool login_connected_ = false;
    bool screensaver_connected_ = false;
};

}  // namespace quarlo
