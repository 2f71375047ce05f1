#include "core/input/cursor_position.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>

Q_LOGGING_CATEGORY(lcCursor, "hotkeys")

namespace quarlo {

QPoint get_cursor_position() {
    // On X11 Qt asks the server for the pointer; without a screen there is nothing to ask.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        QGuiApplication::primaryScreen())
        return QCursor::pos();
    qCWarning(lcCursor, "get_cursor_position: all methods failed, returning (0, 0).");
    return {0, 0};
}

}  // namespace quarlo
