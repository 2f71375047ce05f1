/*
 * Keeps at most one hotkey registered with the backend under a fixed id. The text and callback are
 * stored only after the backend has accepted them, so a set current_ means a live registration.
 * Changing a hotkey drops the old one first and registers it again if the new one fails, and the
 * startup helper tries the saved text and then the fallback.
 */
#include "core/input/hotkey_manager.h"

#include "platform/hotkey_backend.h"
#include "utils/hotkey_text.h"

#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcHotkeys, "hotkeys")

namespace quarlo {
namespace {

// Wraps the callback so that an exception it throws is logged here instead of travelling up into
// the backend that called it.
HotkeyManager::Callback guarded(HotkeyManager::Callback callback) {
    return [callback = std::move(callback)] {
        try {
            callback();
        } catch (const std::exception& error) {
            qCCritical(lcHotkeys, "Hotkey callback failed: %s", error.what());
        } catch (...) {
            qCCritical(lcHotkeys, "Hotkey callback failed: %s", "unknown error");
        }
    };
}

}  // namespace

HotkeyManager::HotkeyManager(HotkeyBackend& backend, int hotkey_id)
    : backend_(backend), id_(hotkey_id) {}

HotkeyManager::~HotkeyManager() {
    unregister();
}

bool HotkeyManager::register_hotkey(const QString& hotkey_str, Callback callback) {
    if (!callback) {
        qCWarning(lcHotkeys, "Hotkey '%s' not registered: no callback given",
                  qUtf8Printable(hotkey_str));
        return false;
    }
    // The old hotkey goes before the new text is parsed, so a malformed text also leaves nothing
    // registered. A missing callback is refused above this point and keeps the old one.
    unregister();
    const HotkeyParseResult parsed = parse_hotkey(hotkey_str);
    if (!parsed.hotkey) {
        qCCritical(lcHotkeys, "Failed to parse hotkey '%s': %s", qUtf8Printable(hotkey_str),
                   qUtf8Printable(parsed.error));
        return false;
    }
    const HotkeyBackend::Registration registration =
        backend_.register_hotkey(id_, *parsed.hotkey, guarded(callback));
    if (!registration.ok) {
        qCCritical(lcHotkeys, "Failed to register hotkey (mods=%u, vk=%u), error=%s",
                   parsed.hotkey->modifiers, parsed.hotkey->virtual_key,
                   qUtf8Printable(registration.error));
        return false;
    }
    current_ = hotkey_str;
    callback_ = std::move(callback);
    qCInfo(lcHotkeys, "Hotkey registered: '%s'", qUtf8Printable(hotkey_str));
    return true;
}

void HotkeyManager::unregister() {
    if (!current_)
        return;
    backend_.unregister_hotkey(id_);
    qCInfo(lcHotkeys, "Hotkey unregistered: '%s'", qUtf8Printable(*current_));
    current_.reset();
    callback_ = nullptr;
}

bool HotkeyManager::change_hotkey(const QString& new_hotkey_str, Callback callback) {
    qCInfo(lcHotkeys, "Changing hotkey: '%s' -> '%s'",
           qUtf8Printable(current_.value_or(QString())), qUtf8Printable(new_hotkey_str));
    // Both copies must be taken before register_hotkey(), which clears the members through
    // unregister(). The new callback stands in only when none is stored.
    const std::optional<QString> previous = current_;
    const Callback previous_callback = callback_ ? callback_ : callback;
    if (register_hotkey(new_hotkey_str, std::move(callback)))
        return true;
    if (previous && !register_hotkey(*previous, previous_callback))
        qCCritical(lcHotkeys, "Previous hotkey could not be restored: '%s'",
                   qUtf8Printable(*previous));
    return false;
}

std::optional<QString> register_saved_hotkey(HotkeyManager& manager,
                                             const QString& configured_hotkey,
                                             HotkeyManager::Callback callback,
                                             const QString& fallback) {
    // Saved text is normalised first: " Ctrl+Alt+V " becomes "ctrl+alt+v". Text of nothing but
    // spaces is not empty until trimmed, hence the second check.
    QString text = (configured_hotkey.isEmpty() ? fallback : configured_hotkey).trimmed().toLower();
    if (text.isEmpty())
        text = fallback;
    if (manager.register_hotkey(text, callback))
        return text;
    // When the text already equals the fallback, another try would only repeat the refused
    // registration.
    if (text != fallback && manager.register_hotkey(fallback, callback))
        return fallback;
    return std::nullopt;
}

}  // namespace quarlo
