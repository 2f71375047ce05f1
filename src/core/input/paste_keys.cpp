/*
 * Picks the paste keys for a window from its class names. The user's table is searched for all the
 * names first, then the built-in terminals, and Ctrl+V is the answer when neither matches. All
 * three sources hold key texts that go through the same parser, which also splits off the mark for
 * the primary selection.
 */
#include "core/input/paste_keys.h"

#include "utils/hotkey_text.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcPasteKeys, "clipboard_stack")

namespace quarlo {
namespace {

const QString PRIMARY_PREFIX = QStringLiteral("primary:");

// Window class, paste keys. VTE terminals (GNOME Terminal, Xfce, LXTerminal, Tilix...),
// Konsole and the GPU terminals take Ctrl+Shift+V; urxvt pastes the clipboard on Ctrl+Alt+V;
// xterm has no key for the clipboard at all, only Shift+Insert for the primary selection.
constexpr std::pair<const char*, const char*> TERMINALS[] = {
    {"xterm", "primary:shift+insert"},
    {"uxterm", "primary:shift+insert"},
    {"urxvt", "ctrl+alt+v"},
    {"gnome-terminal", "ctrl+shift+v"},
    {"kgx", "ctrl+shift+v"},
    {"org.gnome.console", "ctrl+shift+v"},
    {"xfce4-terminal", "ctrl+shift+v"},
    {"lxterminal", "ctrl+shift+v"},
    {"mate-terminal", "ctrl+shift+v"},
    {"tilix", "ctrl+shift+v"},
    {"terminator", "ctrl+shift+v"},
    {"guake", "ctrl+shift+v"},
    {"tilda", "ctrl+shift+v"},
    {"sakura", "ctrl+shift+v"},
    {"roxterm", "ctrl+shift+v"},
    {"terminology", "ctrl+shift+v"},
    {"qterminal", "ctrl+shift+v"},
    {"konsole", "ctrl+shift+v"},
    {"yakuake", "ctrl+shift+v"},
    {"alacritty", "ctrl+shift+v"},
    {"kitty", "ctrl+shift+v"},
    {"foot", "ctrl+shift+v"},
    {"org.wezfurlong.wezterm", "ctrl+shift+v"},
    {"st", "ctrl+shift+v"},
    {"st-256color", "ctrl+shift+v"},
    {"cool-retro-term", "ctrl+shift+v"},
};

// "Primary: Shift+Insert" gives the keys Shift and Insert, reads_primary set and the text
// "shift+insert". Without the prefix the whole entry is taken as keys; nullopt means that they did
// not parse.
std::optional<PasteKeys> parse(const QString& entry) {
    QString text = entry.trimmed();
    const bool primary = text.startsWith(PRIMARY_PREFIX, Qt::CaseInsensitive);
    if (primary)
        text = text.mid(PRIMARY_PREFIX.size()).trimmed();
    const HotkeyParseResult parsed = parse_hotkey(text);
    if (!parsed.hotkey)
        return std::nullopt;
    return PasteKeys{hotkey_keys(*parsed.hotkey), primary, text.toLower()};
}

// A plain lookup would be case-sensitive, so the map is walked. Keys that differ only in case can
// both be present: when "XTerm" holds no usable keys it is logged and the walk goes on to "xterm".
std::optional<PasteKeys> user_entry(const QVariantMap& table, const QString& name) {
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (it.value().typeId() == QMetaType::QString) {
            if (std::optional<PasteKeys> keys = parse(it.value().toString()))
                return keys;
        }
        qCWarning(lcPasteKeys, "stack_paste_keys: no keys in the entry for %s",
                  qUtf8Printable(it.key()));
    }
    return std::nullopt;
}

}  // namespace

PasteKeys paste_keys_for(const QStringList& window_class, const QVariant& user_table) {
    // A setting that does not convert to a map yields an empty one, which leaves just the built-in
    // table.
    const QVariantMap table = user_table.toMap();
    // This loop finishes before the built-in one starts, so a user entry for the second name beats
    // a terminal that matches the first.
    for (const QString& name : window_class) {
        if (std::optional<PasteKeys> keys = user_entry(table, name))
            return *keys;
    }
    for (const QString& name : window_class) {
        for (const auto& [terminal, keys] : TERMINALS) {
            // The result is dereferenced unchecked, so each key text in TERMINALS must be one that
            // parse() accepts; keep to this when adding a row.
            if (name.compare(QLatin1String(terminal), Qt::CaseInsensitive) == 0)
                return *parse(QLatin1String(keys));
        }
    }
    return *parse(QStringLiteral("ctrl+v"));
}

}  // namespace quarlo
