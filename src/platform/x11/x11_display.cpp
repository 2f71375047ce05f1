#include "platform/x11/x11_display.h"

#include <QGuiApplication>

namespace quarlo {

bool x11_display_available() {
    // A plain QCoreApplication has no display at all.
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QStringLiteral("xcb"))
        return false;
    const auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && x11->display();
}

}  // namespace quarlo
