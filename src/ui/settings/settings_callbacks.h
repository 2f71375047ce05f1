#pragma once
// How the settings window reaches the program's live components.

#include <QString>
#include <QStringList>

#include <functional>

namespace quarlo {

/// The window's one channel to live components; each may be empty, and an empty one that
/// answers a verdict counts as accepting. All run on the interface thread.
struct SettingsCallbacks {
    /// The open-panel hotkey ("ctrl+alt+r"): true once it is registered.
    std::function<bool(const QString&)> on_hotkey_changed;
    /// Start clearing the unpinned or the pinned history rows; the entry tells the window
    /// through `set_clearing` while that runs.
    std::function<void()> on_clear_history;
    std::function<void()> on_clear_pinned;
    /// Age limit in hours (1..360) and whether the age clean-up runs.
    std::function<void(int, bool)> on_cleanup_interval_changed;
    /// True: the age clean-up removes nothing (a running one stops before its next batch)
    /// until the matching false. An import holds it from its question to its end.
    std::function<void(bool)> on_cleanup_hold;
    std::function<void(bool)> on_open_at_cursor_changed;
    std::function<void(bool)> on_close_after_copy_changed;
    std::function<void(bool)> on_promote_copied_to_top_changed;
    std::function<void(bool)> on_always_on_top_changed;
    std::function<void(bool)> on_close_on_outside_changed;
    std::function<void(bool)> on_startup_changed;
    /// Paste-next hotkey and whether it is on: true when accepted (always when off).
    std::function<bool(const QString&, bool)> on_stack_hotkey_changed;
    /// "restart", "previous" or "skip", its hotkey and whether it is on.
    std::function<bool(const QString&, const QString&, bool)> on_stack_command_hotkey_changed;
    std::function<void()> on_panel_appearance_changed;
    std::function<void()> on_data_changed;
    /// Quits so that a copy started with these switches replaces this one. Empty: the
    /// window starts the copy itself and quits.
    std::function<void(const QStringList&)> on_restart_requested;
    /// Reset Everything was confirmed: the entry point stops the program, deletes the
    /// user's data and starts a fresh copy. Empty: nothing is reset.
    std::function<void()> on_reset_everything;
};

}  // namespace quarlo
