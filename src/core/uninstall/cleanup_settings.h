#pragma once
// The settings file as the uninstall clean-up reads it: straight from disk, without install
// defaults, a missing or damaged file counting as empty.

#include <QString>

namespace quarlo {

/// The two paths a settings file may name; empty when absent, empty or not a text.
struct SettingsFilePaths {
    QString db_path;
    QString backup_dir;
};

SettingsFilePaths read_settings_paths(const QString& config_file);

/// Removes "vault_salt" and "vault_verifier" and rewrites the file (2-space indent, raw
/// UTF-8, no final line end). A missing, empty or unreadable file, or one without the keys,
/// is left alone. False when the rewrite failed.
bool remove_vault_settings(const QString& config_file);

}  // namespace quarlo
