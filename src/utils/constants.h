#pragma once
// Product constants shared by every component.

#include <QtGlobal>

namespace quarlo {

inline constexpr char APP_NAME[] = "Quarlo Clipboard";
inline constexpr char PRODUCT_NAME_LONG[] = "Quarlo Clipboard Manager";
inline constexpr char APP_SLUG[] = "quarlo-clipboard-manager";
inline constexpr char APP_TECH_ID[] = "QuarloClipboardManager";
inline constexpr char APP_VERSION[] = "2.0.1";
/// Taskbar identity on Windows; on Linux the desktop file name carries it.
inline constexpr char APP_USER_MODEL_ID[] = "Quarlo.QuarloClipboardManager";
/// The installed desktop entry's name without ".desktop", also the name of its icon.
inline constexpr char DESKTOP_FILE_NAME[] = "app.quarlo.clipboard";
/// Name of the product this one replaces; its per-user data is copied over at start.
inline constexpr char LEGACY_APP_NAME[] = "Brinwick";

inline constexpr char CONTACT_EMAIL[] = "hello@quarlo.app";
inline constexpr char SOCIAL_X_HANDLE[] = "@quarloapp";
inline constexpr char SOCIAL_X_URL[] = "https://x.com/quarloapp";
inline constexpr char PRODUCT_PAGE_URL[] = "https://quarlo.app/quarlo-clipboard-manager";

inline constexpr char DEFAULT_HOTKEY[] = "alt+v";
inline constexpr char DEFAULT_STACK_HOTKEY[] = "ctrl+alt+space";
inline constexpr char LEGACY_STACK_HOTKEY[] = "alt+shift+v";

/// Starts with the settings window open on its Languages page: the copy a language change
/// starts in its place.
inline constexpr char SHOW_LANGUAGE_SETTINGS_ARGUMENT[] = "--show-language-settings";

inline constexpr int MAX_ITEMS = 1000;
inline constexpr qint64 MAX_ITEM_SIZE = 15728640;
inline constexpr qint64 MAX_FILE_SNAPSHOT_SIZE = 73400320;
inline constexpr int AUTO_DELETE_HOURS = 24;
inline constexpr bool AUTO_DELETE_ENABLED = true;
inline constexpr qint64 LOG_MAX_BYTES = 2097152;
inline constexpr int LOG_BACKUP_COUNT = 3;

}  // namespace quarlo
