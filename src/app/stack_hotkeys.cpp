/*
 * Connects the stack's global hotkeys to the stack. register_saved makes one HotkeyManager for
 * each action and must run before the change_* methods, which reuse those managers. A press of the
 * paste hotkey goes through paste_next to a direct paste request, while the other three send their
 * command name to the stack. The callbacks hold a pointer to this object, so it must stay alive
 * while they are registered.
 */
#include "app/stack_hotkeys.h"

#include "core/input/hotkey_manager.h"
#include "core/stack/clipboard_stack.h"
#include "core/stack/stack_names.h"
#include "core/input/paste_simulation.h"
#include "utils/hotkey_text.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcMain)

namespace quarlo {

StackHotkeys::StackHotkeys(HotkeyBackend& backend, const ConfigManager& settings, ClipboardStack& stack,
                           ForegroundWindow& foreground)
    : backend_(backend), settings_(settings), stack_(stack), foreground_(foreground) {}

StackHotkeys::~StackHotkeys() = default;

void StackHotkeys::register_saved() {
    // Made even when the hotkey is switched off, because change_paste_next uses the pointer
    // without a null check.
    paste_next_ = std::make_unique<HotkeyManager>(backend_, STACK_PASTE_NEXT_HOTKEY_ID);
    if (setting_bool(settings_, keys::STACK_HOTKEY_ENABLED, defaults::STACK_HOTKEY_ENABLED)) {
        const QString hotkey = setting_hotkey(settings_, keys::STACK_HOTKEY, defaults::STACK_HOTKEY);
        if (paste_next_->register_hotkey(hotkey, [this] { paste_next(); }))
            qCInfo(lcMain, "Clipboard Stack hotkey registered: %s", qUtf8Printable(hotkey));
    }
    struct CommandHotkey {
        QString command;
        int id;
        QString enabled_key;
        bool enabled_default;
        QString key;
        const char* fallback;
    };
    // One row for each command, so that the three share the registration loop. The command name is
    // also the key under which change_command finds the manager.
    const CommandHotkey commands[] = {
        {stack::COMMAND_RESTART, STACK_RESTART_HOTKEY_ID, keys::STACK_RESTART_HOTKEY_ENABLED,
         defaults::STACK_RESTART_HOTKEY_ENABLED, keys::STACK_RESTART_HOTKEY, defaults::STACK_RESTART_HOTKEY},
        {stack::COMMAND_PREVIOUS, STACK_PREVIOUS_HOTKEY_ID, keys::STACK_PREVIOUS_HOTKEY_ENABLED,
         defaults::STACK_PREVIOUS_HOTKEY_ENABLED, keys::STACK_PREVIOUS_HOTKEY, defaults::STACK_PREVIOUS_HOTKEY},
        {stack::COMMAND_SKIP, STACK_SKIP_HOTKEY_ID, keys::STACK_SKIP_HOTKEY_ENABLED,
         defaults::STACK_SKIP_HOTKEY_ENABLED, keys::STACK_SKIP_HOTKEY, defaults::STACK_SKIP_HOTKEY},
    };
    for (const CommandHotkey& command : commands) {
        auto manager = std::make_unique<HotkeyManager>(backend_, command.id);
        if (setting_bool(settings_, command.enabled_key, command.enabled_default)) {
            const QString hotkey = setting_hotkey(settings_, command.key, command.fallback);
            // Copied for the callback, which runs long after this local table is gone.
            const QString name = command.command;
            if (manager->register_hotkey(hotkey, [this, name] { stack_.request_command(name); }))
                qCInfo(lcMain, "Clipboard Stack %s hotkey registered: %s", qUtf8Printable(name),
                       qUtf8Printable(hotkey));
        }
        // Stored whether or not registration succeeded, so a hotkey that is off or was refused can
        // still be set later through change_command.
        commands_.emplace(command.command, std::move(manager));
    }
}

bool StackHotkeys::change_paste_next(const QString& hotkey, bool enabled) {
    // Switching off succeeds without looking at the hotkey text.
    if (!enabled) {
        paste_next_->unregister();
        return true;
    }
    return paste_next_->change_hotkey(hotkey, [this] { paste_next(); });
}

bool StackHotkeys::change_command(const QString& command, const QString& hotkey, bool enabled) {
    const auto found = commands_.find(command);
    if (found == commands_.end())
        return false;
    if (!enabled) {
        found->second->unregister();
        return true;
    }
    // The parameter is a reference and may not outlive this call, so the callback keeps its own
    // copy.
    const QString name = command;
    return found->second->change_hotkey(hotkey, [this, name] { stack_.request_command(name); });
}

void StackHotkeys::unregister() {
    // Null until register_saved has run; the command map is then empty too, so an early call does
    // nothing.
    if (paste_next_)
        paste_next_->unregister();
    for (const auto& [command, manager] : commands_)
        manager->unregister();
}

// Runs inside the key press's handling: it only notes the window in front and the keys the
// paste must see released, and queues the paste for a later turn of the event loop.
void StackHotkeys::paste_next() {
    // Stays empty when no hotkey is current or its text does not parse; the paste is requested all
    // the same.
    QList<Qt::Key> keys;
    if (const std::optional<QString> hotkey = paste_next_->current_hotkey()) {
        if (const std::optional<ParsedHotkey> parsed = parse_hotkey(*hotkey).hotkey)
            keys = hotkey_keys(*parsed);
    }
    // The foreground window is read now, at the press, because another one may be in front by the
    // time the queued paste runs.
    stack_.request_direct_paste(get_foreground_window(foreground_), keys);
}

}  // namespace quarlo
