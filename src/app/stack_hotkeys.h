#pragma once
// The Clipboard Stack's system-wide hotkeys: paste next, and its restart, previous and skip
// commands, each registered from the settings and changed from the settings window.

#include <QString>

#include <map>
#include <memory>

namespace quarlo {

class ClipboardStack;
class ConfigManager;
class ForegroundWindow;
class HotkeyBackend;
class HotkeyManager;

class StackHotkeys {
public:
    /// Every argument must outlive the hotkeys.
    StackHotkeys(HotkeyBackend& backend, const ConfigManager& settings, ClipboardStack& stack,
                 ForegroundWindow& foreground);
    ~StackHotkeys();

    /// The saved hotkeys that are switched on; one that cannot be taken stays unregistered
    /// for this run.
    void register_saved();
    /// False, and the old combination kept, when `hotkey` cannot be taken.
    bool change_paste_next(const QString& hotkey, bool enabled);
    /// False for an unknown command or a combination that cannot be taken.
    bool change_command(const QString& command, const QString& hotkey, bool enabled);
    void unregister();

private:
    void paste_next();

    HotkeyBackend& backend_;
    const ConfigManager& settings_;
    ClipboardStack& stack_;
    ForegroundWindow& foreground_;
    std::unique_ptr<HotkeyManager> paste_next_;
    /// "restart", "previous" and "skip".
    std::map<QString, std::unique_ptr<HotkeyManager>> commands_;
};

}  // namespace quarlo
