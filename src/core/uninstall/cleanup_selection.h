#pragma once

namespace quarlo {

/// The kinds of user data one uninstall clean-up run removes.
struct CleanupSelection {
    bool remove_history = false;
    bool remove_saved = false;
    bool remove_vault = false;
    bool remove_settings = false;
    bool remove_logs = false;
    bool remove_backups = false;

    bool database() const { return remove_history || remove_saved || remove_vault; }
    bool whole_database() const { return remove_history && remove_saved && remove_vault; }
    bool everything() const {
        return whole_database() && remove_settings && remove_logs && remove_backups;
    }
};

}  // namespace quarlo
