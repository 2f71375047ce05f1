#pragma once
// Keeps the start-with-login entry in line with the `startup_enabled` setting.

#include <QVariantMap>

namespace quarlo {

class Autostart;
class ConfigManager;

struct StartupSyncPlan {
    bool enabled = true;          ///< the state to show and apply
    bool apply_shortcut = false;  ///< the entry must be written or removed
    bool persist_default = false; ///< the default must be stored
};

/// Plans without touching anything.
StartupSyncPlan plan_startup_sync(const QVariantMap& config, bool packaged, bool shortcut_exists,
                                  bool shortcut_current);

/// The login entry and the setting, changed together.
class StartupSync {
public:
    StartupSync(Autostart& autostart, ConfigManager& store);

    bool is_startup_shortcut_current() const;
    /// Writes (enabled) or removes the entry; true when it then exists or is gone.
    bool write_startup_shortcut(bool enabled);
    bool get_startup_enabled(bool packaged) const;
    /// The user's change; on a failed settings write the entry is put back as it was.
    bool set_startup_enabled(bool enabled);
    /// The start-up sync, run once by the entry.
    bool apply_startup_preference(bool packaged);

private:
    Autostart& autostart_;
    ConfigManager& store_;
};

}  // namespace quarlo
