#pragma once
// The stores and managers the settings pages work on.

#include "core/updates/supporters.h"

namespace quarlo {

class Autostart;
class BackupManager;
class ClipboardAccess;
class ConfigManager;
class Database;
class NoteClipboard;
class ProcessLauncher;
class UpdateManager;
class VaultManager;

/// What the pages use; every pointer may be null and must outlive the window.
struct SettingsServices {
    Database* db = nullptr;
    VaultManager* vault = nullptr;
    BackupManager* backup_manager = nullptr;
    UpdateManager* update_manager = nullptr;
    /// The Locked Notes window's clipboard; without it the window cannot be opened.
    NoteClipboard* note_clipboard = nullptr;
    /// The entry point's one clipboard, for copying the database path as new content.
    ClipboardAccess* clipboard = nullptr;
    /// Default: cfg().
    ConfigManager* settings = nullptr;
    /// The start-with-login entry; default: the desktop's autostart folder.
    Autostart* autostart = nullptr;
    /// Default: process_launcher().
    ProcessLauncher* launcher = nullptr;
    /// The Supporters page's downloads; `abort` is the page's own.
    SupportersFetchOptions supporters;
};

}  // namespace quarlo
