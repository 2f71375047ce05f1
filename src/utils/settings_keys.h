#pragma once
// Every settings key, with the default its readers fall back to. A key without a default here
// has none: its readers treat absence specially (see the comment at the key).

#include <QString>

namespace quarlo {

namespace keys {

/// The panel and the image editor stay above other windows.
inline const QString ALWAYS_ON_TOP = QStringLiteral("always_on_top");
/// Hotkey text of the global panel hotkey.
inline const QString HOTKEY = QStringLiteral("hotkey");
/// Open the panel and show the welcome hint at this start; the panel clears it, "Reset Everything" writes true.
inline const QString FIRST_RUN = QStringLiteral("first_run");
/// Stack paste-next hotkey; a stored "alt+shift+v" is rewritten to the default at start.
inline const QString STACK_HOTKEY = QStringLiteral("stack_hotkey");
/// Whether the paste-next hotkey is registered.
inline const QString STACK_HOTKEY_ENABLED = QStringLiteral("stack_hotkey_enabled");
/// Paste keys of the Stack by window class (WM_CLASS), an object laid over the built-in table
/// of terminals: {"XTerm": "primary:shift+insert", "MyTerm": "ctrl+shift+v"}; "primary:" when
/// the keys paste the primary selection. Not shown in the settings window.
inline const QString STACK_PASTE_KEYS = QStringLiteral("stack_paste_keys");
/// Stack "restart" command hotkey.
inline const QString STACK_RESTART_HOTKEY = QStringLiteral("stack_restart_hotkey");
/// Whether it is registered.
inline const QString STACK_RESTART_HOTKEY_ENABLED = QStringLiteral("stack_restart_hotkey_enabled");
/// Stack "previous" command hotkey.
inline const QString STACK_PREVIOUS_HOTKEY = QStringLiteral("stack_previous_hotkey");
/// Whether it is registered.
inline const QString STACK_PREVIOUS_HOTKEY_ENABLED = QStringLiteral("stack_previous_hotkey_enabled");
/// Stack "skip" command hotkey.
inline const QString STACK_SKIP_HOTKEY = QStringLiteral("stack_skip_hotkey");
/// Whether it is registered.
inline const QString STACK_SKIP_HOTKEY_ENABLED = QStringLiteral("stack_skip_hotkey_enabled");
/// Start with Windows; absent counts as on, and a packaged program stores true at start.
inline const QString STARTUP_ENABLED = QStringLiteral("startup_enabled");
/// Lock Locked Notes when the Windows session locks.
inline const QString LOCK_VAULT_ON_WINDOWS_LOCK = QStringLiteral("lock_vault_on_windows_lock");
/// Clear the clipboard when the Windows session locks.
inline const QString CLEAR_CLIPBOARD_ON_WINDOWS_LOCK = QStringLiteral("clear_clipboard_on_windows_lock");
/// False from start-up until an orderly shutdown writes true.
inline const QString LAST_CLEAN_SHUTDOWN = QStringLiteral("last_clean_shutdown");
/// UTC time text of the last start-up database check
inline const QString DATABASE_LAST_HEALTH_CHECK = QStringLiteral("database_last_health_check");
/// Database file path; absent or empty means `DATA_DIR` + "data.db"; set by the settings window, used from the next start.
inline const QString DB_PATH = QStringLiteral("db_path");
/// History cap, clamped to 1..100000 when applied [100..100000].
inline const QString HISTORY_MAX_ITEMS = QStringLiteral("history_max_items");
/// Age clean-up on or off.
inline const QString AUTO_DELETE = QStringLiteral("auto_delete");
/// Maximum age of unpinned, unsaved history in hours [1..360].
inline const QString AUTO_DELETE_HOURS = QStringLiteral("auto_delete_hours");
/// Backup folder; empty means automatic backups are off.
inline const QString BACKUP_DIR = QStringLiteral("backup_dir");
/// Hours between automatic backups [1..168].
inline const QString BACKUP_HOURS = QStringLiteral("backup_hours");
/// Number of backups kept [1..30].
inline const QString BACKUP_KEEP = QStringLiteral("backup_keep");
/// Capture is paused.
inline const QString CLIPBOARD_PAUSED = QStringLiteral("clipboard_paused");
/// UTC end of a timed pause, or empty.
inline const QString CLIPBOARD_PAUSE_UNTIL = QStringLiteral("clipboard_pause_until");
/// "sensitive", "<N>m", "manual" or empty.
inline const QString CLIPBOARD_PAUSE_MODE = QStringLiteral("clipboard_pause_mode");
/// Largest file selection kept as a snapshot, in MiB; 0 turns snapshots off [off, 10, 25, 70, 150].
inline const QString FILE_SNAPSHOT_LIMIT_MB = QStringLiteral("file_snapshot_limit_mb");
/// Application names whose copies are never stored.
inline const QString PRIVACY_EXCLUDED_APPS = QStringLiteral("privacy_excluded_apps");
/// Names of the built-in sensitive-text patterns that are on.
inline const QString PRIVACY_ENABLED_PATTERNS = QStringLiteral("privacy_enabled_patterns");
/// User patterns of sensitive text.
inline const QString PRIVACY_CUSTOM_PATTERNS = QStringLiteral("privacy_custom_patterns");
/// Ignore copies made in private browser windows.
inline const QString PRIVACY_SKIP_PRIVATE_WINDOWS = QStringLiteral("privacy_skip_private_windows");
/// Skip a text whose normalised form is already stored.
inline const QString SMART_SKIP_SIMILAR_TEXT = QStringLiteral("smart_skip_similar_text");
/// Near-duplicate test collapses whitespace runs.
inline const QString SMART_IGNORE_WHITESPACE = QStringLiteral("smart_ignore_whitespace");
/// Near-duplicate test drops URL tracking parameters.
inline const QString SMART_IGNORE_URL_TRACKING = QStringLiteral("smart_ignore_url_tracking");
/// Near-duplicate test ignores a trailing "/" of URLs.
inline const QString SMART_IGNORE_URL_TRAILING_SLASH = QStringLiteral("smart_ignore_url_trailing_slash");
/// Texts shorter than this are not stored [0..500].
inline const QString SMART_MIN_TEXT_LENGTH = QStringLiteral("smart_min_text_length");
/// Skip texts of whitespace only.
inline const QString SMART_SKIP_WHITESPACE_ONLY = QStringLiteral("smart_skip_whitespace_only");
/// Skip texts of punctuation only.
inline const QString SMART_SKIP_PUNCTUATION_ONLY = QStringLiteral("smart_skip_punctuation_only");
/// Skip one-character texts.
inline const QString SMART_SKIP_SINGLE_CHAR = QStringLiteral("smart_skip_single_char");
/// Skip texts of at most 4 digits.
inline const QString SMART_SKIP_SHORT_NUMBERS = QStringLiteral("smart_skip_short_numbers");
/// Interface language code; absent means detect ; written by the settings window, used after a restart.
inline const QString LANGUAGE = QStringLiteral("language");
/// Remembered window sizes.
inline const QString WINDOW_SIZES_V2 = QStringLiteral("window_sizes_v2");
/// Item density ["compact", "balanced", "comfortable"].
inline const QString UI_DENSITY = QStringLiteral("ui_density");
/// The panel opens at the mouse cursor.
inline const QString OPEN_AT_CURSOR = QStringLiteral("open_at_cursor");
/// The panel closes after an item is copied.
inline const QString CLOSE_AFTER_COPY = QStringLiteral("close_after_copy");
/// Copying an item moves it to the top of history.
inline const QString PROMOTE_COPIED_TO_TOP = QStringLiteral("promote_copied_to_top");
/// The panel closes on a click outside it.
inline const QString CLOSE_ON_OUTSIDE_CLICK = QStringLiteral("close_on_outside_click");
/// History grouping ["none", "source", "date"].
inline const QString HISTORY_GROUP_MODE = QStringLiteral("history_group_mode");
/// Favorites order: "newest", "oldest", "last_used", "most_used", "title" or "category".
inline const QString FAVORITES_SORT = QStringLiteral("favorites_sort");
/// Panel width.
inline const QString WINDOW_W = QStringLiteral("window_w");
/// Panel height.
inline const QString WINDOW_H = QStringLiteral("window_h");
/// The Stack drawer shows completed entries.
inline const QString STACK_SHOW_COMPLETED = QStringLiteral("stack_show_completed");
/// The Stack profile notice was shown once.
inline const QString STACK_PROFILE_NOTICE_SEEN = QStringLiteral("stack_profile_notice_seen");
/// Storage quota on.
inline const QString STORAGE_QUOTA_ENABLED = QStringLiteral("storage_quota_enabled");
/// Storage quota in MiB.
inline const QString STORAGE_QUOTA_MB = QStringLiteral("storage_quota_mb");
/// Locked Notes auto-lock: 0 at once, 60, 300, 900, 1800, or -1 until the window closes.
inline const QString VAULT_AUTO_LOCK_SECONDS = QStringLiteral("vault_auto_lock_seconds");
/// Clear a copied note from the clipboard after a delay.
inline const QString VAULT_CLEAR_CLIPBOARD_ENABLED = QStringLiteral("vault_clear_clipboard_enabled");
/// That delay [15, 30, 60].
inline const QString VAULT_CLEAR_CLIPBOARD_SECONDS = QStringLiteral("vault_clear_clipboard_seconds");
/// PIN salt as hexadecimal text; mirrored in the database's `app_metadata`.
inline const QString VAULT_SALT = QStringLiteral("vault_salt");
/// PIN verifier text; mirrored likewise.
inline const QString VAULT_VERIFIER = QStringLiteral("vault_verifier");
/// Locked Notes search looks into note contents (read only; no screen writes it).
inline const QString VAULT_SEARCH_CONTENT_ENABLED = QStringLiteral("vault_search_content_enabled");
/// UTC start of the current reminder cycle.
inline const QString REMINDER_CYCLE_STARTED_AT = QStringLiteral("reminder_cycle_started_at");
/// Copies counted in the cycle.
inline const QString REMINDER_CYCLE_COPY_COUNT = QStringLiteral("reminder_cycle_copy_count");
/// Next reminder slot.
inline const QString REMINDER_CYCLE_SLOT_INDEX = QStringLiteral("reminder_cycle_slot_index");
/// UTC time of the last reminder.
inline const QString REMINDER_LAST_PROMPT_AT = QStringLiteral("reminder_last_prompt_at");
/// Reminder waiting to be shown.
inline const QString REMINDER_PENDING_SLOT = QStringLiteral("reminder_pending_slot");
/// The store review was done; "Reset Everything" keeps it.
inline const QString STORE_REVIEW_COMPLETED = QStringLiteral("store_review_completed");
/// Update version the user chose to skip.
inline const QString SKIP_UPDATE_VERSION = QStringLiteral("skip_update_version");

}  // namespace keys

/// Defaults of the keys above that have a plain default; lists and objects default to empty.
namespace defaults {

inline constexpr bool ALWAYS_ON_TOP = true;
inline constexpr char HOTKEY[] = "alt+v";
inline constexpr bool FIRST_RUN = false;
inline constexpr char STACK_HOTKEY[] = "ctrl+alt+space";
inline constexpr bool STACK_HOTKEY_ENABLED = true;
inline constexpr char STACK_RESTART_HOTKEY[] = "ctrl+alt+r";
inline constexpr bool STACK_RESTART_HOTKEY_ENABLED = true;
inline constexpr char STACK_PREVIOUS_HOTKEY[] = "ctrl+alt+left";
inline constexpr bool STACK_PREVIOUS_HOTKEY_ENABLED = false;
inline constexpr char STACK_SKIP_HOTKEY[] = "ctrl+alt+right";
inline constexpr bool STACK_SKIP_HOTKEY_ENABLED = false;
inline constexpr bool LOCK_VAULT_ON_WINDOWS_LOCK = true;
inline constexpr bool CLEAR_CLIPBOARD_ON_WINDOWS_LOCK = false;
inline constexpr bool LAST_CLEAN_SHUTDOWN = true;
inline constexpr char DATABASE_LAST_HEALTH_CHECK[] = "";
inline constexpr int HISTORY_MAX_ITEMS = 1000;
inline constexpr bool AUTO_DELETE = true;
inline constexpr int AUTO_DELETE_HOURS = 24;
inline constexpr char BACKUP_DIR[] = "";
inline constexpr int BACKUP_HOURS = 24;
inline constexpr int BACKUP_KEEP = 7;
inline constexpr bool CLIPBOARD_PAUSED = false;
inline constexpr char CLIPBOARD_PAUSE_UNTIL[] = "";
inline constexpr char CLIPBOARD_PAUSE_MODE[] = "";
inline constexpr int FILE_SNAPSHOT_LIMIT_MB = 70;
inline constexpr bool PRIVACY_SKIP_PRIVATE_WINDOWS = false;
inline constexpr bool SMART_SKIP_SIMILAR_TEXT = false;
inline constexpr bool SMART_IGNORE_WHITESPACE = false;
inline constexpr bool SMART_IGNORE_URL_TRACKING = false;
inline constexpr bool SMART_IGNORE_URL_TRAILING_SLASH = false;
inline constexpr int SMART_MIN_TEXT_LENGTH = 0;
inline constexpr bool SMART_SKIP_WHITESPACE_ONLY = false;
inline constexpr bool SMART_SKIP_PUNCTUATION_ONLY = false;
inline constexpr bool SMART_SKIP_SINGLE_CHAR = false;
inline constexpr bool SMART_SKIP_SHORT_NUMBERS = false;
inline constexpr char UI_DENSITY[] = "balanced";
inline constexpr bool OPEN_AT_CURSOR = false;
inline constexpr bool CLOSE_AFTER_COPY = true;
inline constexpr bool PROMOTE_COPIED_TO_TOP = false;
inline constexpr bool CLOSE_ON_OUTSIDE_CLICK = false;
inline constexpr char HISTORY_GROUP_MODE[] = "none";
inline constexpr char FAVORITES_SORT[] = "category";
inline constexpr int WINDOW_W = 700;
inline constexpr int WINDOW_H = 660;
inline constexpr bool STACK_SHOW_COMPLETED = true;
inline constexpr bool STACK_PROFILE_NOTICE_SEEN = false;
inline constexpr bool STORAGE_QUOTA_ENABLED = false;
inline constexpr int STORAGE_QUOTA_MB = 1024;
inline constexpr int VAULT_AUTO_LOCK_SECONDS = 300;
inline constexpr bool VAULT_CLEAR_CLIPBOARD_ENABLED = false;
inline constexpr int VAULT_CLEAR_CLIPBOARD_SECONDS = 30;
inline constexpr char VAULT_SALT[] = "";
inline constexpr char VAULT_VERIFIER[] = "";
inline constexpr bool VAULT_SEARCH_CONTENT_ENABLED = false;
inline constexpr char REMINDER_CYCLE_STARTED_AT[] = "";
inline constexpr int REMINDER_CYCLE_COPY_COUNT = 0;
inline constexpr int REMINDER_CYCLE_SLOT_INDEX = 0;
inline constexpr char REMINDER_LAST_PROMPT_AT[] = "";
inline constexpr char REMINDER_PENDING_SLOT[] = "";
inline constexpr bool STORE_REVIEW_COMPLETED = false;
inline constexpr char SKIP_UPDATE_VERSION[] = "";

}  // namespace defaults
}  // namespace quarlo
