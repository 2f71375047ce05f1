#pragma once
// A settings window over private settings, a fake login entry and a fake process launcher,
// whose callbacks write what they were called with into one log, in order.

#include "platform/fake/fake_autostart.h"
#include "platform/fake/fake_process_launcher.h"
#include "support/test_environment.h"
#include "ui/settings/settings_window.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QPushButton>
#include <QSet>
#include <QStringList>

#include <memory>

namespace quarlo::test {

struct SettingsFixture {
    TestEnvironment env;
    ConfigManager settings{env.path(QStringLiteral("config.json")), env.path(QStringLiteral("defaults.json"))};
    FakeAutostart autostart;
    FakeProcessLauncher launcher;
    QStringList log;
    /// Hotkey texts every hotkey callback refuses, such as "skip:ctrl+alt+right" for a
    /// command or "stack:ctrl+alt+space" and "panel:alt+v".
    QSet<QString> refused;

    SettingsCallbacks callbacks() {
        SettingsCallbacks c;
        auto note = [this](const QString& entry) { log.append(entry); };
        c.on_hotkey_changed = [this, note](const QString& hotkey) {
            note(QStringLiteral("panel:") + hotkey);
            return !refused.contains(QStringLiteral("panel:") + hotkey);
        };
        c.on_cleanup_interval_changed = [note](int hours, bool on) {
            note(QStringLiteral("cleanup:%1:%2").arg(hours).arg(on));
        };
        auto flag = [note](const char* name) {
            return [note, name](bool on) { note(QString::fromLatin1(name) + QStringLiteral(":%1").arg(on)); };
        };
        c.on_open_at_cursor_changed = flag("cursor");
        c.on_close_after_copy_changed = flag("close_after_copy");
        c.on_promote_copied_to_top_changed = flag("promote");
        c.on_always_on_top_changed = flag("on_top");
        c.on_close_on_outside_changed = flag("outside");
        c.on_startup_changed = flag("startup");
        c.on_stack_hotkey_changed = [this, note](const QString& hotkey, bool on) {
            const QString entry = QStringLiteral("stack:") + hotkey;
            note(entry + QStringLiteral(":%1").arg(on));
            return !on || !refused.contains(entry);
        };
        c.on_stack_command_hotkey_changed = [this, note](const QString& command, const QString& hotkey, bool on) {
            const QString entry = command + QLatin1Char(':') + hotkey;
            note(entry + QStringLiteral(":%1").arg(on));
            return !on || !refused.contains(entry);
        };
        c.on_panel_appearance_changed = [note] { note(QStringLiteral("appearance")); };
        c.on_restart_requested = [note](const QStringList& arguments) {
            note(QStringLiteral("restart:") + arguments.join(QLatin1Char(' ')));
        };
        c.on_data_changed = [note] { note(QStringLiteral("data_changed")); };
        c.on_clear_history = [note] { note(QStringLiteral("clear_history")); };
        c.on_clear_pinned = [note] { note(QStringLiteral("clear_pinned")); };
        c.on_reset_everything = [note] { note(QStringLiteral("reset_everything")); };
        return c;
    }

    SettingsServices services() {
        SettingsServices s;
        s.settings = &settings;
        s.autostart = &autostart;
        s.launcher = &launcher;
        // No download leaves the machine: the list comes from a private cache or nowhere.
        s.supporters.url = QString();
        s.supporters.cache_file = env.path(QStringLiteral("supporters_cache.json"));
        return s;
    }

    std::unique_ptr<SettingsWindow> window() {
        return std::make_unique<SettingsWindow>(callbacks(), services());
    }
};

/// The first button below `root` whose object name is `name`.
inline QPushButton* button_named(QWidget* root, const QString& name) {
    return root->findChild<QPushButton*>(name);
}

}  // namespace quarlo::test
