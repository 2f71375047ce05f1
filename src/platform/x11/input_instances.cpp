// The Linux backend's input services.

#include "platform/foreground_window.h"
#include "platform/hotkey_backend.h"
#include "platform/input_synth.h"
#include "platform/keyboard_hold.h"
#include "platform/pointer_watch.h"
#include "platform/x11/x11_foreground_window.h"
#include "platform/x11/x11_hotkey_backend.h"
#include "platform/x11/x11_input_synth.h"
#include "platform/x11/x11_keyboard_hold.h"
#include "platform/x11/x11_pointer_watch.h"

namespace quarlo {

// Like the other factories below, this builds a new object on each call and gives it to the
// caller, who decides how long it lives; nothing is cached here.
std::unique_ptr<ForegroundWindow> create_foreground_window() {
    return std::make_unique<X11ForegroundWindow>();
}

// The return type is the platform interface, so callers need no X11 header to use the backend.
std::unique_ptr<HotkeyBackend> create_hotkey_backend() {
    return std::make_unique<X11HotkeyBackend>();
}

std::unique_ptr<InputSynth> create_input_synth() {
    return std::make_unique<X11InputSynth>();
}

std::unique_ptr<KeyboardHold> create_keyboard_hold() {
    return std::make_unique<X11KeyboardHold>();
}

std::unique_ptr<PointerWatch> create_pointer_watch() {
    return std::make_unique<X11PointerWatch>();
}

}  // namespace quarlo
