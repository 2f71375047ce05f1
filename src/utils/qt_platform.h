#pragma once
// Which of Qt's window-system plugins the program starts on.

#include <QByteArray>
#include <QStringList>

namespace quarlo {

/// Arguments for Qt that choose its X11 plugin: {"-platform", "xcb"} when an X display is
/// named (`display`, the value of DISPLAY) and neither QT_QPA_PLATFORM (`qpa_platform`) nor
/// a "-platform" among `arguments` chose a plugin; else none. Capture, the hotkeys and the
/// Stack speak X11 only: in a Wayland session Qt would start on its Wayland plugin whenever
/// that is installed, and the program then runs through Xwayland instead.
QStringList x11_platform_arguments(const QStringList& arguments, const QByteArray& qpa_platform,
                                   const QByteArray& display);

}  // namespace quarlo
