/*
 * Merges two D-Bus sources, the login manager on the system bus and the screen saver on the
 * session bus, into the same locked() and unlocked() signals. A flag for each source remembers
 * whether it is subscribed, which lets start() be repeated and tells stop() what to undo. When
 * both sources announce the same lock, locked() is emitted twice, so receivers have to accept
 * repeats.
 */
#include "platform/x11/dbus_session_events.h"

#include <QDBusConnection>

namespace quarlo {
namespace {

const QString LOGIN_SERVICE = QStringLiteral("org.freedesktop.login1");
const QString LOGIN_SESSION = QStringLiteral("/org/freedesktop/login1/session/auto");
const QString LOGIN_INTERFACE = QStringLiteral("org.freedesktop.login1.Session");
const QString SAVER_SERVICE = QStringLiteral("org.freedesktop.ScreenSaver");
const QString SAVER_PATH = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString SAVER_INTERFACE = QStringLiteral("org.freedesktop.ScreenSaver");

}  // namespace

DBusSessionEvents::~DBusSessionEvents() {
    stop();
}

bool DBusSessionEvents::start() {
    QDBusConnection system = QDBusConnection::systemBus();
    // A source that is already subscribed or whose bus is unreachable is skipped, so a later
    // start() tries only what is still missing.
    if (!login_connected_ && system.isConnected()) {
        login_connected_ =
            system.connect(LOGIN_SERVICE, LOGIN_SESSION, LOGIN_INTERFACE, QStringLiteral("Lock"),
                           this, SLOT(on_lock())) &&
            system.connect(LOGIN_SERVICE, LOGIN_SESSION, LOGIN_INTERFACE, QStringLiteral("Unlock"),
                           this, SLOT(on_unlock()));
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!screensaver_connected_ && session.isConnected()) {
        screensaver_connected_ =
            session.connect(SAVER_SERVICE, SAVER_PATH, SAVER_INTERFACE,
                            QStringLiteral("ActiveChanged"), this,
                            SLOT(on_screensaver_active(bool)));
    }
    // One source is enough: a desktop without the screen saver service can still report locks
    // through the login manager.
    return login_connected_ || screensaver_connected_;
}

void DBusSessionEvents::stop() {
    if (login_connected_) {
        QDBusConnection system = QDBusConnection::systemBus();
        // QtDBus finds the subscription by its arguments, so these must stay identical to the ones
        // start() passed to connect().
        system.disconnect(LOGIN_SERVICE, LOGIN_SESSION, LOGIN_INTERFACE, QStringLiteral("Lock"),
                          this, SLOT(on_lock()));
        system.disconnect(LOGIN_SERVICE, LOGIN_SESSION, LOGIN_INTERFACE, QStringLiteral("Unlock"),
                          this, SLOT(on_unlock()));
        login_connected_ = false;
    }
    if (screensaver_connected_) {
        QDBusConnection::sessionBus().disconnect(SAVER_SERVICE, SAVER_PATH, SAVER_INTERFACE,
                                                 QStringLiteral("ActiveChanged"), this,
                                                 SLOT(on_screensaver_active(bool)));
        screensaver_connected_ = false;
    }
}

void DBusSessionEvents::on_lock() {
    Q_EMIT locked();
}

void DBusSessionEvents::on_unlock() {
    Q_EMIT unlocked();
}

// The screen saver sends one signal with a state instead of two signals; becoming active counts as
// a lock.
void DBusSessionEvents::on_screensaver_active(bool active) {
    if (active)
        Q_EMIT locked();
    else
        Q_EMIT unlocked();
}

}  // namespace quarlo
