/*
 * Turns hotkey text into modifier flags plus a key code, and such a pair back into the Qt keys to
 * hold down. parse_hotkey tries each part as a modifier first and looks the rest up in a table
 * built once; hotkey_keys goes the other way through qt_key_of. The table and qt_key_of cover the
 * same codes, so a key added to one has to be added to the other.
 */
#include "utils/hotkey_text.h"

#include <QHash>
#include <QStringList>

namespace quarlo {
namespace {

// Names are lower case because parse_hotkey lowers each part before the lookup. Codes count up
// within a run: "c" gives 65 + 2 = 67, "7" gives 48 + 7 = 55 and "f5" gives 111 + 5 = 116.
QHash<QString, quint32> make_key_aliases() {
    QHash<QString, quint32> keys;
    for (char c = 'a'; c <= 'z'; ++c)
        keys.insert(QString(QLatin1Char(c)), quint32(65 + (c - 'a')));
    for (char c = '0'; c <= '9'; ++c)
        keys.insert(QString(QLatin1Char(c)), quint32(48 + (c - '0')));
    for (int n = 1; n <= 24; ++n)
        keys.insert(QStringLiteral("f%1").arg(n), quint32(111 + n));
    const std::pair<const char*, quint32> named[] = {
        {"backspace", 8}, {"tab", 9},          {"enter", 13},      {"return", 13},
        {"pause", 19},    {"capslock", 20},    {"esc", 27},        {"escape", 27},
        {"space", 32},    {"pageup", 33},      {"pgup", 33},       {"pagedown", 34},
        {"pgdn", 34},     {"end", 35},         {"home", 36},       {"left", 37},
        {"up", 38},       {"right", 39},       {"down", 40},       {"printscreen", 44},
        {"insert", 45},   {"delete", 46},      {"del", 46},
    };
    for (const auto& [name, code] : named)
        keys.insert(QString::fromLatin1(name), code);
    return keys;
}

const QHash<QString, quint32>& key_aliases() {
    // Built on the first call and shared afterwards, so iterators taken from two calls belong to
    // the same table and can be compared.
    static const QHash<QString, quint32> keys = make_key_aliases();
    return keys;
}

std::optional<quint32> modifier_flag(const QString& part) {
    if (part == QLatin1String("ctrl") || part == QLatin1String("control"))
        return MODIFIER_CONTROL;
    if (part == QLatin1String("alt"))
        return MODIFIER_ALT;
    if (part == QLatin1String("shift"))
        return MODIFIER_SHIFT;
    if (part == QLatin1String("win") || part == QLatin1String("meta") ||
        part == QLatin1String("super"))
        return MODIFIER_WIN;
    return std::nullopt;
}

// Letters and digits share their codes with Qt's keys.
std::optional<Qt::Key> qt_key_of(quint32 virtual_key) {
    if ((virtual_key >= 65 && virtual_key <= 90) || (virtual_key >= 48 && virtual_key <= 57))
        return Qt::Key(virtual_key);
    // F1 to F24 are consecutive in both numberings: 116 gives Key_F1 + 4, which is Key_F5.
    if (virtual_key >= 112 && virtual_key <= 135)
        return Qt::Key(Qt::Key_F1 + int(virtual_key - 112));
    switch (virtual_key) {
    case 8: return Qt::Key_Backspace;
    case 9: return Qt::Key_Tab;
    // Both "enter" and "return" parse to 13, so either one comes back as Key_Return.
    case 13: return Qt::Key_Return;
    case 19: return Qt::Key_Pause;
    case 20: return Qt::Key_CapsLock;
    case 27: return Qt::Key_Escape;
    case 32: return Qt::Key_Space;
    case 33: return Qt::Key_PageUp;
    case 34: return Qt::Key_PageDown;
    case 35: return Qt::Key_End;
    case 36: return Qt::Key_Home;
    case 37: return Qt::Key_Left;
    case 38: return Qt::Key_Up;
    case 39: return Qt::Key_Right;
    case 40: return Qt::Key_Down;
    case 44: return Qt::Key_Print;
    case 45: return Qt::Key_Insert;
    case 46: return Qt::Key_Delete;
    default: return std::nullopt;
    }
}

HotkeyParseResult refused(QString message) {
    return {std::nullopt, std::move(message)};
}

}  // namespace

HotkeyParseResult parse_hotkey(const QString& text) {
    QStringList parts;
    for (const QString& raw : text.split(QLatin1Char('+'))) {
        const QString part = raw.trimmed().toLower();
        // Empty parts are dropped, so "ctrl++v" reads like "ctrl+v", and a lone "+" counts as
        // empty.
        if (!part.isEmpty())
            parts.append(part);
    }
    if (parts.isEmpty())
        return refused(QStringLiteral("Hotkey is empty."));

    // The flags start with MODIFIER_NOREPEAT, so "Ctrl+Shift+F9" ends as 0x4000 | 2 | 4 = 0x4006
    // with key 120.
    ParsedHotkey hotkey;
    bool has_key = false;
    for (const QString& part : parts) {
        if (const std::optional<quint32> flag = modifier_flag(part)) {
            hotkey.modifiers |= *flag;
            continue;
        }
        // A second key is refused even when it repeats the first, as in "a+a". Modifiers may stand
        // before or after the key, and repeating one changes nothing.
        if (has_key)
            return refused(QStringLiteral("Unsupported hotkey '%1'.").arg(text));
        const auto it = key_aliases().constFind(part);
        if (it == key_aliases().cend())
            return refused(QStringLiteral("Unsupported key '%1'.").arg(part));
        hotkey.virtual_key = *it;
        has_key = true;
    }
    if (!has_key)
        return refused(QStringLiteral("Hotkey '%1' does not include a main key.").arg(text));
    return {hotkey, QString()};
}

QList<Qt::Key> hotkey_keys(const ParsedHotkey& hotkey) {
    QList<Qt::Key> keys;
    const std::pair<quint32, Qt::Key> modifiers[] = {{MODIFIER_CONTROL, Qt::Key_Control},
                                                      {MODIFIER_ALT, Qt::Key_Alt},
                                                      {MODIFIER_SHIFT, Qt::Key_Shift},
                                                      {MODIFIER_WIN, Qt::Key_Meta}};
    // The order of this table fixes the order of the result, whatever order the text had.
    // MODIFIER_NOREPEAT has no row, so it never shows up as a key.
    for (const auto& [flag, key] : modifiers) {
        if (hotkey.modifiers & flag)
            keys.append(key);
    }
    // A code without a Qt key, such as the default 0, adds nothing, and the list then holds
    // modifiers only.
    if (const std::optional<Qt::Key> key = qt_key_of(hotkey.virtual_key))
        keys.append(*key);
    return keys;
}

}  // namespace quarlo
