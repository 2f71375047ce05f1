#pragma once
// System-wide key combinations: a press anywhere on the desktop reaches the program.

#include "utils/hotkey_text.h"

#include <QString>

#include <functional>
#include <memory>

namespace quarlo {

class HotkeyBackend {
public:
    struct Registration {
        bool ok = false;
        /// Why the combination could not be taken; empty on success.
        QString error;
    };

    virtual ~HotkeyBackend() = default;
    /// Takes the combination for the whole system under `id`, replacing what `id` held.
    /// Refused when another program, or another id of this program, holds it. `on_press`
    /// runs once per press, never for auto-repeat, on the interface thread. Interface thread.
    virtual Registration register_hotkey(int id, const ParsedHotkey& hotkey,
                                         std::function<void()> on_press) = 0;
    /// Gives up what `id` holds; nothing when it holds nothing. Interface thread.
    virtual void unregister_hotkey(int id) = 0;
};

/// The hotkeys of the display the application runs on; without a supported display every
/// registration is refused.
std::unique_ptr<HotkeyBackend> create_hotkey_backend();

}  // namespace quarlo
