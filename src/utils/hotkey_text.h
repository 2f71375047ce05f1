#pragma once
// The hotkey text shared by the settings, the settings window and the hotkey managers:
// parts joined by "+" such as "alt+v" or "ctrl+shift+f9", modifiers plus exactly one key.

#include <QList>
#include <QString>
#include <Qt>
#include <QtGlobal>

#include <optional>

namespace quarlo {

// Modifier flags and key codes keep the values of the Windows hotkey interface, so a text
// means the same combination on every platform; the names differ from its macros.
inline constexpr quint32 MODIFIER_ALT = 1;
inline constexpr quint32 MODIFIER_CONTROL = 2;
inline constexpr quint32 MODIFIER_SHIFT = 4;
inline constexpr quint32 MODIFIER_WIN = 8;
/// Always set: holding the combination down does not repeat it.
inline constexpr quint32 MODIFIER_NOREPEAT = 0x4000;

struct ParsedHotkey {
    quint32 modifiers = MODIFIER_NOREPEAT;
    quint32 virtual_key = 0;

    friend bool operator==(const ParsedHotkey&, const ParsedHotkey&) = default;
};

/// The combination a hotkey text names, or the message saying why it names none.
struct HotkeyParseResult {
    std::optional<ParsedHotkey> hotkey;
    QString error;
};

HotkeyParseResult parse_hotkey(const QString& text);

/// The keys a user holds down for the combination: its modifiers (Ctrl, Alt, Shift, Meta for
/// "win"), then its key.
QList<Qt::Key> hotkey_keys(const ParsedHotkey& hotkey);

}  // namespace quarlo
