#include "platform/x11/x11_display.h"

#include <QGuiApplication>

namespace quarlo {

bool x11_display_available() {
    if (!qGuiApp || QGuiApplication::platformName() != QStringLiteral("xcb"))
        return false;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && x11->display();
}

}  // namespace quarlo
