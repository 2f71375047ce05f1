#pragma once
// Records that cross components are maps from column name to value. The key names live here
// once, with typed getters for the values callers read most.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quarlo {

using Record = QVariantMap;

namespace record {

inline const QString ID = QStringLiteral("id");
inline const QString CONTENT_TYPE = QStringLiteral("content_type");
inline const QString CONTENT_TEXT = QStringLiteral("content_text");
inline const QString CONTENT_BLOB = QStringLiteral("content_blob");
inline const QString SOURCE_APP = QStringLiteral("source_app");
/// The source_app the capture stores when it cannot tell the program: stored data, never
/// shown as it is.
inline const QString UNKNOWN_SOURCE_APP = QStringLiteral("Unknown");
inline const QString CREATED_AT = QStringLiteral("created_at");
inline const QString UPDATED_AT = QStringLiteral("updated_at");
inline const QString IS_PINNED = QStringLiteral("is_pinned");
inline const QString SIZE_BYTES = QStringLiteral("size_bytes");
inline const QString NORMALIZED_HASH = QStringLiteral("normalized_hash");
inline const QString CONTENT_HASH = QStringLiteral("content_hash");
inline const QString IS_SENSITIVE = QStringLiteral("is_sensitive");
/// Added to a committed row: the number of history rows in the same read.
inline const QString HISTORY_TOTAL_COUNT = QStringLiteral("_history_total_count");
/// Added to a committed row: the history revision read in the same snapshot.
inline const QString HISTORY_REVISION = QStringLiteral("_history_revision");
/// In place of the bytes of an image row read without them: their length and their first
/// and last BLOB_FINGERPRINT_BYTES bytes (the last empty for bytes no longer than that).
inline const QString BLOB_LENGTH = QStringLiteral("_blob_length");
inline const QString BLOB_HEAD = QStringLiteral("_blob_head");
inline const QString BLOB_TAIL = QStringLiteral("_blob_tail");
inline constexpr int BLOB_FINGERPRINT_BYTES = 12;
/// Set on a row read with only a slice of its text in `content_text` (1): the whole text is
/// read again by id where it is used.
inline const QString TEXT_CUT = QStringLiteral("_text_cut");
/// Where in the whole text such a slice begins, when not at its start.
inline const QString TEXT_FROM = QStringLiteral("_text_from");

// Extra clipboard formats of a history item.
inline const QString ITEM_ID = QStringLiteral("item_id");
inline const QString FORMAT_NAME = QStringLiteral("format_name");
inline const QString MIME_TYPE = QStringLiteral("mime_type");
inline const QString TEXT_VALUE = QStringLiteral("text_value");
inline const QString DATA_BLOB = QStringLiteral("data_blob");
inline const QString IS_PREFERRED = QStringLiteral("is_preferred");

// Favorites, tags and smart collections.
inline const QString CATEGORY = QStringLiteral("category");
/// The category of a favorite filed nowhere else.
inline const QString DEFAULT_CATEGORY = QStringLiteral("General");
inline const QString DISPLAY_TITLE = QStringLiteral("display_title");
inline const QString ADDED_AT = QStringLiteral("added_at");
inline const QString COLOR = QStringLiteral("color");
inline const QString USE_COUNT = QStringLiteral("use_count");
inline const QString LAST_USED_AT = QStringLiteral("last_used_at");
inline const QString NAME = QStringLiteral("name");
inline const QString SORT_ORDER = QStringLiteral("sort_order");
inline const QString HISTORY_COUNT = QStringLiteral("history_count");
inline const QString FAVORITE_COUNT = QStringLiteral("favorite_count");
inline const QString SCOPE = QStringLiteral("scope");
inline const QString MATCH_MODE = QStringLiteral("match_mode");
inline const QString QUERY_TEXT = QStringLiteral("query_text");
inline const QString RULES = QStringLiteral("rules");
inline const QString TAG_IDS = QStringLiteral("tag_ids");
/// The keys of a collection's `rules` besides CONTENT_TYPE, SOURCE_APP and TAG_IDS.
inline const QString RULE_TEXT = QStringLiteral("text");
inline const QString RULE_DOMAIN = QStringLiteral("domain");
inline const QString RULE_DATE_PRESET = QStringLiteral("date_preset");
inline const QString RULE_MIN_SIZE = QStringLiteral("min_size");
inline const QString RULE_MAX_SIZE = QStringLiteral("max_size");
inline const QString RULE_PINNED_ONLY = QStringLiteral("pinned_only");
inline const QString RULE_HAS_SNAPSHOT = QStringLiteral("has_snapshot");
/// "any", "all" or "none".
inline const QString RULE_TAG_MODE = QStringLiteral("tag_mode");
/// The stored column the `rules` are read from.
inline const QString RULES_JSON = QStringLiteral("rules_json");
/// In exported collection rules: the names of the `tag_ids`, for another database.
inline const QString TAG_NAMES = QStringLiteral("tag_names");
/// In export records: the names of the owner's tags.
inline const QString TAGS = QStringLiteral("tags");
/// Added to an evaluated collection row: "favorite" or "history".
inline const QString COLLECTION_ENTITY = QStringLiteral("_collection_entity");

// View-only keys of the rows an item list shows; never stored.
/// The row's tags (maps of `id`, `name`, `color`), shown as badges.
inline const QString ROW_TAGS = QStringLiteral("_tags");
/// The search text highlighted in the row's title.
inline const QString HIGHLIGHT_QUERY = QStringLiteral("_highlight_query");
/// Where in a long title's text its first match of the highlight lies, when beyond the start.
inline const QString HIGHLIGHT_AT = QStringLiteral("_highlight_at");
/// The group heading drawn above the first row of a group.
inline const QString SECTION_LABEL = QStringLiteral("_section_label");
/// The group label in front of a gallery tile's source line.
inline const QString GALLERY_GROUP = QStringLiteral("_gallery_group");
/// Whether the row is in the bulk selection, and whether bulk-select mode is on.
inline const QString SELECTED = QStringLiteral("_selected");
inline const QString SELECT_MODE = QStringLiteral("_select_mode");

// Privacy activity: the captures refused, one row per day and reason.
inline const QString DAY = QStringLiteral("day");
inline const QString REASON = QStringLiteral("reason");
inline const QString COUNT = QStringLiteral("count");

// Locked Notes rows.
inline const QString LABEL = QStringLiteral("label");
/// The note's encrypted blob.
inline const QString CONTENT_ENC = QStringLiteral("content_enc");

// Clipboard Stack entries: the item's extra clipboard formats and the Stack's own keys.
inline const QString CLIPBOARD_FORMATS = QStringLiteral("_clipboard_formats");
/// "history", "favorite", "profile" or "manual".
inline const QString STACK_ENTITY = QStringLiteral("_stack_entity");
/// "pending", "active", "completed" or "skipped".
inline const QString STACK_STATE = QStringLiteral("_stack_state");
/// Every key of the Stack's own bookkeeping begins so.
inline const QString STACK_KEY_PREFIX = QStringLiteral("_stack_");
/// Entries of a saved profile: the profile row they came from and "path" or "snapshot".
inline const QString PROFILE_ITEM_ID = QStringLiteral("_profile_item_id");
inline const QString FILE_STORAGE_MODE = QStringLiteral("_file_storage_mode");

// Saved Clipboard Stack profiles.
inline const QString DESCRIPTION = QStringLiteral("description");
/// "ask", "append" or "replace".
inline const QString LOAD_MODE = QStringLiteral("load_mode");
inline const QString PASTE_DELAY_MS = QStringLiteral("paste_delay_ms");
inline const QString LOCK_ON_LOAD = QStringLiteral("lock_on_load");
/// Added to a listed profile: its number of entries and of file entries.
inline const QString ITEM_COUNT = QStringLiteral("item_count");
inline const QString FILE_COUNT = QStringLiteral("file_count");
/// A profile's entries, in a profile read whole and in a profile file.
inline const QString PROFILE_ITEMS = QStringLiteral("items");

// A Clipboard Stack session: the queue, the active position and the loaded profile.
inline const QString SESSION_ENTRIES = QStringLiteral("entries");
inline const QString SESSION_INDEX = QStringLiteral("index");
inline const QString SESSION_LOCKED = QStringLiteral("locked");
inline const QString SESSION_PROFILE_ID = QStringLiteral("active_profile_id");
inline const QString SESSION_PROFILE_NAME = QStringLiteral("active_profile_name");
inline const QString SESSION_PASTE_DELAY_MS = QStringLiteral("profile_paste_delay_ms");

/// The id, or nullopt when the record has none (absent, null or not a number).
std::optional<qint64> id(const Record& r);
/// The `id` of each row, in order.
QList<qint64> ids_of(const QList<Record>& rows);
/// Text values; nullopt when absent or null.
std::optional<QString> content_text(const Record& r);
std::optional<QString> source_app(const Record& r);
/// Bytes; nullopt when absent or null.
std::optional<QByteArray> content_blob(const Record& r);
/// Whether the row was read with its bytes left out (BLOB_LENGTH and the rest in their place).
bool blob_left_out(const Record& r);
/// Whether the row holds only a slice of its text (TEXT_CUT).
bool text_left_out(const Record& r);
/// Flags stored as 0/1; absent or unusable values count as false.
bool is_pinned(const Record& r);
bool is_sensitive(const Record& r);
/// Absent or unusable values count as 0.
qint64 size_bytes(const Record& r);

/// Absent or null.
bool is_missing(const QVariant& value);
/// The value as text, or null when it is absent or null.
QVariant text_or_null(const QVariant& value);
/// Any value as text; empty for absent or null.
QString text_or_empty(const QVariant& value);
/// Any value as text; `fallback` for absent or null.
QString text_or(const QVariant& value, const QString& fallback);

}  // namespace record
}  // namespace quarlo
