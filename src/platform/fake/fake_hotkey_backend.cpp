/*
 * Keeps registered hotkeys in a table by id and runs a combination's callback on demand.
 * Registration lets a combination belong to one id at a time, so a press has a single match.
 */
#include "platform/fake/fake_hotkey_backend.h"

namespace quarlo {

bool FakeHotkeyBackend::press(const ParsedHotkey& hotkey) {
    for (const Entry& entry : std::as_const(registered_)) {
        if (entry.hotkey == hotkey) {
            // Copied first, because the callback may register or unregister hotkeys and so destroy
            // the entry it came from.
            const std::function<void()> on_press = entry.on_press;
            on_press();
            return true;
        }
    }
    return false;
}

std::optional<ParsedHotkey> FakeHotkeyBackend::registered(int id) const {
    if (const auto it = registered_.constFind(id); it != registered_.cend())
        return it->hotkey;
    return std::nullopt;
}

HotkeyBackend::Registration FakeHotkeyBackend::register_hotkey(int id, const ParsedHotkey& hotkey,
                                                               std::function<void()> on_press) {
    // The id's old combination goes even when the new one is then refused; if it stayed,
    // registering the same pair again would clash with itself.
    registered_.remove(id);
    if (taken_.contains(hotkey))
        return {false, QStringLiteral("held by another program")};
    for (auto it = registered_.cbegin(); it != registered_.cend(); ++it) {
        if (it->hotkey == hotkey)
            return {false, QStringLiteral("already registered under id %1").arg(it.key())};
    }
    registered_.insert(id, Entry{hotkey, std::move(on_press)});
    return {true, QString()};
}

void FakeHotkeyBackend::unregister_hotkey(int id) {
    registered_.remove(id);
}

}  // namespace quarlo
