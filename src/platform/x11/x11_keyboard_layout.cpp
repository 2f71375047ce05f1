/*
 * Finds the key a native scan code gives with no modifier held, from the shift level 0 symbol of
 * the layout group now active.
 */
#include "platform/keyboard_layout.h"

#include "platform/x11/x11_display.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

namespace quarlo {

std::optional<int> unshifted_key(quint32 native_scan_code) {
    // X keycodes run from 8 to 255, so the cast to the one-byte KeyCode below loses nothing.
    if (!x11_display_available() || native_scan_code < 8 || native_scan_code > 255)
        return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    XkbStateRec state;
    // Group 0 stands in when the state query fails.
    const unsigned group = XkbGetState(x11->display(), XkbUseCoreKbd, &state) == 0 ? state.group : 0;
    const KeySym symbol = XkbKeycodeToKeysym(x11->display(), KeyCode(native_scan_code), int(group), 0);
    // Latin-1 keysyms are their own character codes; Qt names letters by their capitals.
    if (symbol < 0x20 || symbol > 0xff || symbol == 0x7f)
        return std::nullopt;
    const QChar character{char16_t(symbol)};
    return int(character.toUpper().unicode());
}

}  // namespace quarlo
