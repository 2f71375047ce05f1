/*
 * Passes on the signals of the clipboard and session objects as its own and picks theme changes
 * out of the application's event stream. start() makes the connections, starts the session notices
 * and installs the event filter, and stop() undoes all three. The two flags record what was set up
 * and are cleared in stop(), which the destructor also runs.
 */
#include "core/capture/windows_event_bridge.h"

#include "platform/clipboard_access.h"
#include "platform/session_events.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBridge, "windows_events")

namespace quarlo {

WindowsEventBridge::WindowsEventBridge(ClipboardAccess& clipboard, SessionEvents& session,
                                       QObject* parent)
    : QObject(parent), clipboard_(clipboard), session_(session) {}

WindowsEventBridge::~WindowsEventBridge() {
    stop();
}

bool WindowsEventBridge::start() {
    // Without this a second start would overwrite the stored connections while they were still
    // live, and each notice would be emitted twice.
    stop();
    connections_ = {
        connect(&clipboard_, &ClipboardAccess::changed, this, &WindowsEventBridge::clipboard_changed),
        connect(&session_, &SessionEvents::locked, this, &WindowsEventBridge::session_locked),
        connect(&session_, &SessionEvents::unlocked, this, &WindowsEventBridge::session_unlocked),
    };
    clipboard_registered_ = true;
    // A session that does not start is only recorded and logged: the result depends on the
    // clipboard alone, and stop() then leaves the session untouched.
    session_registered_ = session_.start();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    qCInfo(lcBridge, "Windows event bridge: clipboard=%s session=%s",
           clipboard_registered_ ? "true" : "false", session_registered_ ? "true" : "false");
    return clipboard_registered_;
}

void WindowsEventBridge::stop() {
    for (const QMetaObject::Connection& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    if (session_registered_)
        session_.stop();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    clipboard_registered_ = false;
    session_registered_ = false;
}

bool WindowsEventBridge::eventFilter(QObject* watched, QEvent* event) {
    // The desktop's theme reaches Qt as one of these on the application object; the event
    // itself goes on as usual.
    if (watched == QCoreApplication::instance() &&
        (event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationPaletteChange))
        Q_EMIT theme_changed();
    return QObject::eventFilter(watched, event);
}

}  // namespace quarlo
