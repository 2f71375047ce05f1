#pragma once
// One system-wide hotkey: registers a hotkey text with the platform and calls back on
// each press.

#include "utils/constants.h"

#include <QString>

#include <functional>
#include <optional>

namespace quarlo {

class HotkeyBackend;

inline constexpr int PANEL_HOTKEY_ID = 48879;  // 0xBEEF
inline constexpr int STACK_PASTE_NEXT_HOTKEY_ID = 48880;
inline constexpr int STACK_RESTART_HOTKEY_ID = 48881;
inline constexpr int STACK_PREVIOUS_HOTKEY_ID = 48882;
inline constexpr int STACK_SKIP_HOTKEY_ID = 48883;

class HotkeyManager {
public:
    using Callback = std::function<void()>;

    /// `backend` must outlive the manager.
    explicit HotkeyManager(HotkeyBackend& backend, int hotkey_id = PANEL_HOTKEY_ID);
    ~HotkeyManager();
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    /// Replaces the registration with `hotkey_str`; false, and nothing registered, when the
    /// text is malformed or the system refuses it. Without a callback nothing changes. The
    /// callback runs on the interface thread and must only emit or queue.
    bool register_hotkey(const QString& hotkey_str, Callback callback);
    /// Ends the registration, if any.
    void unregister();
    /// Switches to `new_hotkey_str`, keeping the old combination when the new one fails.
    bool change_hotkey(const QString& new_hotkey_str, Callback callback);
    /// The registered text as it was passed, or nullopt.
    std::optional<QString> current_hotkey() const { return current_; }
    bool is_registered() const { return current_.has_value(); }
    int hotkey_id() const { return id_; }

private:
    HotkeyBackend& backend_;
    int id_;
    std::optional<QString> current_;
    Callback callback_;
};

/// Registers the saved text (the fallback when it is empty or null), else the fallback for
/// this run; returns what was registered. The settings are never changed here.
std::optional<QString> register_saved_hotkey(
    HotkeyManager& manager, const QString& configured_hotkey, HotkeyManager::Callback callback,
    const QString& fallback = QString::fromLatin1(DEFAULT_HOTKEY));

}  // namespace quarlo
