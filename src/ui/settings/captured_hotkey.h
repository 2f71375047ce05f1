#pragma once
// The hotkey text of one key press while the Hotkey page captures a combination.

#include <QString>
#include <Qt>

#include <optional>

namespace quarlo {

/// Keys that never end a capture on their own: the modifiers (Super, AltGr and Hyper
/// included) and Escape.
bool is_capture_ignored_key(int key);

/// "ctrl", "alt" and "shift" for the modifiers held, in that order, then the key's name in
/// the hotkey service's spelling ("pagedown", "insert", "printscreen"). A key pressed with
/// Shift is named by its `unshifted` key when known, so Ctrl+Shift+1 gives "ctrl+shift+1".
/// Nullopt for an ignored key or a key without a name: the capture goes on.
std::optional<QString> captured_hotkey_text(int key, Qt::KeyboardModifiers modifiers,
                                            std::optional<int> unshifted = std::nullopt);

}  // namespace quarlo
