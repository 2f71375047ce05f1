// Clipboard Stack persistence: saved profiles (stack_profiles, stack_profile_items) and the
// live session (stack_session_state, stack_session_items).

#include "core/store/database.h"
#include "core/store/json_column.h"
#include "core/store/stack_profile_name_taken_error.h"
#include "utils/json_bridge.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"

#include <QSet>
#include <QVariantList>

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace quarlo {
namespace {

// Stands in for an empty color when a profile row is inserted, both on create and on duplicate.
const QString DEFAULT_COLOR = QStringLiteral("#6C63FF");

// Counted in code points after whitespace is cleaned up. The error text in validated_name spells
// the 64 out, so the two have to change together.
constexpr int MAX_NAME_LENGTH = 64;
// Upper bound for the snapshot setting, 1,048,576 MB. In bytes that is 2^40, which fits a qint64
// but not an int.
constexpr int MAX_SNAPSHOT_LIMIT_MB = 1 << 20;

// A type outside this list makes a profile write throw, while a session save leaves the entry out.
const QStringList CONTENT_TYPES = {QStringLiteral("text"), QStringLiteral("link"),
                                   QStringLiteral("image"), QStringLiteral("filepath")};
// Validated with an exception on create, update and duplicate; mark_stack_profile_used ignores an
// unknown mode instead.
const QStringList LOAD_MODES = {QStringLiteral("ask"), QStringLiteral("append"),
                                QStringLiteral("replace")};
// A session entry whose state is not listed here is stored as pending.
const QStringList STATES = {QStringLiteral("pending"), QStringLiteral("active"),
                            QStringLiteral("completed"), QStringLiteral("skipped")};
// Entities whose content must not reach these tables: a profile containing one is refused as a
// whole, a session drops just that entry.
const QStringList LOCKED_NOTE_ENTITIES = {QStringLiteral("vault"), QStringLiteral("locked_note")};

// Keys with a column of their own in both kinds of entry row.
const QStringList COLUMN_KEYS = {record::CONTENT_TYPE, record::CONTENT_TEXT,
                                 record::CONTENT_BLOB, record::SOURCE_APP,
                                 record::CREATED_AT,   record::SIZE_BYTES};

// The p. prefix means a query using this list must alias stack_profiles as p.
const QByteArray PROFILE_COLUMNS =
    "p.id, p.name, p.description, p.color, p.load_mode, p.paste_delay_ms, p.lock_on_load, "
    "p.sort_order, p.use_count, p.created_at, p.updated_at, p.last_used_at";
// The order is a contract with decode_entry: the row id at 0, then the six COLUMN_KEYS in their
// own order at 1 to 6, metadata at 7 and formats at 8. Columns that a query appends start at 9.
const QByteArray ENTRY_COLUMNS =
    "id, content_type, content_text, content_blob, source_app, created_at, size_bytes, "
    "metadata_json, formats_json";

// An entry in the form the tables take, built completely before it is bound. Profile items and
// session items share it: file_storage_mode is written for profile items alone, state and entity
// for session items alone.
struct EntryRow {
    qint64 position = 0;
    QString content_type;
    QVariant content_text;
    QVariant content_blob;
    QVariant source_app;
    QVariant created_at;
    qint64 size_bytes = 0;
    QByteArray metadata_json;
    QByteArray formats_json;
    // Changes to "snapshot" just for file entries whose bytes are stored. Text, link and image
    // rows keep "path" even when they carry a blob.
    QString file_storage_mode = QStringLiteral("path");
    QString state;
    QString entity;
};

// An entry without a type counts as text. A type that is present but unknown is returned
// unchanged, because the callers differ in how they treat it.
QString content_type_of(const Record& entry) {
    const QVariant type = entry.value(record::CONTENT_TYPE);
    return record::is_missing(type) ? QStringLiteral("text") : type.toString();
}

// Trims the ends and turns inner whitespace runs into one blank, so "  My   list " and "My list"
// are the same name to the unique constraint.
QString clean_name(const QString& name) {
    return name.simplified();
}

// Runs a statement that writes a profile's name: a name another profile has is refused as
// such, not as the constraint it breaks.
void run_naming(SqliteStatement& s) {
    try {
        s.run();
    } catch (const SqliteError& e) {
        // This is SQLite's extended result code, so the comparison works only while SqliteError
        // carries extended codes; the primary SQLITE_CONSTRAINT would not match it.
        if (e.code() == SQLITE_CONSTRAINT_UNIQUE)
            throw StackProfileNameTakenError(e.code(), e.what());
        // Other database errors pass through as they are, including other kinds of constraint
        // failure.
        throw;
    }
}

// Returns the cleaned name, and callers must store that result rather than their input. A name of
// blanks alone cleans to length 0 and is refused.
QString validated_name(const QString& name) {
    const QString cleaned = clean_name(name);
    // QString::size() would count UTF-16 units. Sixty-four emoji outside the BMP take 128 units
    // but 64 code points, and pass.
    const auto length = cleaned.toUcs4().size();
    if (length < 1 || length > MAX_NAME_LENGTH)
        throw std::invalid_argument(
            "Stack profile names must contain between 1 and 64 characters.");
    return cleaned;
}

void validate_load_mode(const QString& mode) {
    if (!LOAD_MODES.contains(mode))
        throw std::invalid_argument("Invalid Stack profile load mode.");
}

// Create, duplicate and an update that brings items all go through this, so none of them can leave
// a profile without items.
void require_items(const QList<Record>& items) {
    if (items.isEmpty())
        throw std::invalid_argument("A Stack profile must contain at least one item.");
}

// json_safe prepares the values for JSON here, and stored_metadata and stored_formats pass them
// through json_restore on the way back. The two sides have to stay in step.
QByteArray compact_json(const QVariant& value) {
    return json::dump(json_safe(value), json::Layout::Compact);
}

// The columns and JSON shared by both kinds of row; `keep` decides which keys go to
// metadata_json.
template <class Keep>
EntryRow common_row(const Record& entry, qint64 position, const QString& type, Keep keep) {
    EntryRow row;
    row.position = position;
    row.content_type = type;
    row.content_text = record::text_or_null(entry.value(record::CONTENT_TEXT));
    const QVariant blob = entry.value(record::CONTENT_BLOB);
    // A missing blob stays an invalid QVariant. The isValid() checks in set_size and
    // profile_item_row depend on that to tell "no blob" from a byte array.
    row.content_blob = record::is_missing(blob) ? QVariant() : QVariant(blob.toByteArray());
    row.source_app = record::text_or_null(entry.value(record::SOURCE_APP));
    row.created_at = record::text_or_null(entry.value(record::CREATED_AT));
    QVariantMap metadata;
    for (auto it = entry.cbegin(); it != entry.cend(); ++it) {
        // What has a column of its own is left out, so a value is not stored twice. An entry with
        // content_text, an id and one extra key yields just the extra key for a profile, but the
        // id and the extra key for a session, because their `keep` filters differ.
        if (!COLUMN_KEYS.contains(it.key()) && it.key() != record::CLIPBOARD_FORMATS && keep(it.key()))
            metadata.insert(it.key(), it.value());
    }
    row.metadata_json = compact_json(metadata);
    const QVariant formats = entry.value(record::CLIPBOARD_FORMATS);
    // Anything but a list is written as an empty list, so the column holds a JSON array whatever
    // the entry carried.
    row.formats_json = compact_json(formats.typeId() == QMetaType::QVariantList ? formats.toList()
                                                                               : QVariantList());
    return row;
}

// Takes the size the record reports and falls back to the length of the row's blob when that is 0.
// It reads row.content_blob, so the blob has to be settled before this is called.
void set_size(EntryRow& row, const Record& entry) {
    row.size_bytes = record::size_bytes(entry);
    if (row.size_bytes == 0)
        row.size_bytes = row.content_blob.isValid() ? row.content_blob.toByteArray().size() : 0;
}

// The setting is in megabytes, with 0 as its lower bound; 0 turns off the embedding of new
// snapshots, see the limit > 0 test in profile_item_row.
qint64 snapshot_limit_bytes(const ConfigManager& settings) {
    const int mb = setting_int(settings, keys::FILE_SNAPSHOT_LIMIT_MB,
                               defaults::FILE_SNAPSHOT_LIMIT_MB, 0, MAX_SNAPSHOT_LIMIT_MB);
    // Widened before multiplying: 2048 MB is 2^31 bytes and would overflow an int. A setting of 25
    // gives 26,214,400.
    return qint64(mb) * 1024 * 1024;
}

// A file entry that was loaded from a stored snapshot and still carries its bytes.
bool holds_loaded_snapshot(const Record& entry) {
    return entry.value(record::FILE_STORAGE_MODE).toString() == QLatin1String("snapshot") &&
           !entry.value(record::CONTENT_BLOB).toByteArray().isEmpty();
}

// `keep_loaded` keeps the snapshot of entries that came with one: replacing a profile's
// items must not drop the only copy of files that may be gone.
EntryRow profile_item_row(const Record& entry, qint64 position, bool embed, qint64 limit,
                          bool keep_loaded) {
    // Throws instead of skipping, so a caller learns that the profile would have been incomplete.
    if (LOCKED_NOTE_ENTITIES.contains(entry.value(record::STACK_ENTITY).toString()))
        throw std::invalid_argument("Locked Notes cannot be stored in Stack profiles.");
    const QString type = content_type_of(entry);
    if (!CONTENT_TYPES.contains(type))
        throw std::invalid_argument("Unsupported Stack profile item type: " + type.toStdString());
    // A profile forgets the history row it came from and the Stack's own bookkeeping.
    EntryRow row = common_row(entry, position, type, [](const QString& key) {
        return key != record::ID && !key.startsWith(record::STACK_KEY_PREFIX);
    });
    // File entries alone have their blob reconsidered; image bytes are stored whatever the limit
    // or `embed` says.
    if (type == QLatin1String("filepath")) {
        const qint64 length = row.content_blob.isValid() ? row.content_blob.toByteArray().size() : 0;
        // With a 10 MB limit and `embed` set, a 4 MB blob is kept as a snapshot and a 12 MB blob
        // is dropped, leaving the path text. A blob of exactly the limit still fits. The
        // keep_loaded branch ignores both `embed` and the limit, so lowering the setting does not
        // strip a snapshot that was loaded earlier.
        if ((embed && length > 0 && limit > 0 && length <= limit) ||
            (keep_loaded && holds_loaded_snapshot(entry)))
            row.file_storage_mode = QStringLiteral("snapshot");
        else
            row.content_blob = QVariant();
    }
    // Has to follow the snapshot decision: the fallback counts the bytes that will be stored, not
    // those of a blob that was just dropped.
    set_size(row, entry);
    return row;
}

// Positions are the list indexes, 0 to n-1, and fix the order in which the items are read back.
// One refused item throws and no rows are returned.
QList<EntryRow> profile_item_rows(const QList<Record>& items, bool embed, qint64 limit,
                                  bool keep_loaded = false) {
    QList<EntryRow> rows;
    rows.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        rows.append(profile_item_row(items.at(i), i, embed, limit, keep_loaded));
    return rows;
}

// Nullopt for what the session does not keep: non-maps, Locked Notes, unknown types.
std::optional<EntryRow> session_item_row(const QVariant& value, qint64 position) {
    // The entries arrive as loose variants from the snapshot, so the kind is checked before
    // toMap(), which would turn anything else into an empty map and then into an empty text entry.
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const Record entry = value.toMap();
    const QString entity = entry.value(record::STACK_ENTITY).toString();
    const QString type = content_type_of(entry);
    if (LOCKED_NOTE_ENTITIES.contains(entity) || !CONTENT_TYPES.contains(type))
        return std::nullopt;
    // The session keeps `id`, so a restored entry still points at its history row or favorite.
    EntryRow row = common_row(entry, position, type, [](const QString& key) {
        // These two have columns of their own in the session table. Other Stack keys stay in the
        // metadata, unlike in a profile, so they survive a restart.
        return key != record::STACK_STATE && key != record::STACK_ENTITY;
    });
    const QString state = entry.value(record::STACK_STATE).toString();
    // Unknown and missing states both become pending, so an entry with a damaged state is offered
    // again instead of being lost.
    row.state = STATES.contains(state) ? state : QStringLiteral("pending");
    // An entry that names no entity counts as added by hand; load_stack_session applies the same
    // default.
    row.entity = entity.isEmpty() ? QStringLiteral("manual") : entity;
    set_size(row, entry);
    return row;
}

// Runs inside the caller's transaction and expects the profile row to exist already. It does not
// clear old items; update_stack_profile does that first.
void insert_profile_items(SqliteConnection& c, qint64 profile_id, const QList<EntryRow>& rows) {
    SqliteStatement s = c.prepare(
        "INSERT INTO stack_profile_items (profile_id, position, content_type, content_text, "
        "content_blob, source_app, created_at, size_bytes, metadata_json, formats_json, "
        "file_storage_mode) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const EntryRow& r : rows) {
        // The values follow the column list above by position, so a new column needs its place in
        // both. The JSON is bound as text because decode_entry reads it back with column_text.
        s.bind_all(profile_id, r.position, r.content_type, r.content_text, r.content_blob,
                   r.source_app, r.created_at, r.size_bytes, QString::fromUtf8(r.metadata_json),
                   QString::fromUtf8(r.formats_json), r.file_storage_mode);
        s.run();
        // The prepared statement is used again for the next row and must be reset before it can be
        // bound anew.
        s.reset();
    }
}

// A column that is not valid JSON, or not of the expected kind, reads as empty.
QVariantMap stored_metadata(const QString& text) {
    try {
        const QVariant parsed = json::parse(text.toUtf8());
        if (parsed.typeId() == QMetaType::QVariantMap)
            return json_restore(parsed).toMap();
    } catch (const JsonError&) {
    }
    return {};
}

QVariantList stored_formats(const QString& text) {
    try {
        const QVariant parsed = json::parse(text.toUtf8());
        if (parsed.typeId() == QMetaType::QVariantList)
            return json_restore(parsed).toList();
    } catch (const JsonError&) {
    }
    return {};
}

// Stored keys first, then the columns over them; the caller adds the Stack keys.
Record decode_entry(const SqliteStatement& s) {
    // Metadata goes in first, so a stored key that clashes with a column loses to the column's
    // value.
    Record entry = stored_metadata(s.column_text(7));
    // Column 0 is the row's own id, hence the offset of one. That id is not put into the entry
    // here: a profile read stores it under PROFILE_ITEM_ID, and a session entry gets its `id` from
    // the metadata.
    for (int i = 0; i < COLUMN_KEYS.size(); ++i)
        entry.insert(COLUMN_KEYS.at(i), s.column(i + 1));
    entry.insert(record::CLIPBOARD_FORMATS, stored_formats(s.column_text(8)));
    return entry;
}

// Returns entries ready to be put on the Stack, in profile order; the row id settles equal
// positions. An unknown profile gives an empty list, so callers check the profile itself with
// read_profile.
QList<Record> read_profile_items(SqliteConnection& c, qint64 profile_id) {
    SqliteStatement s = c.prepare("SELECT " + ENTRY_COLUMNS +
                                  ", file_storage_mode FROM stack_profile_items "
                                  "WHERE profile_id = ? ORDER BY position, id");
    s.bind_all(profile_id);
    QList<Record> items;
    while (s.step()) {
        Record entry = decode_entry(s);
        // Entity and state are not columns of this table. Items from a profile start as pending,
        // whatever state they had when the profile was saved.
        entry.insert(record::STACK_ENTITY, QStringLiteral("profile"));
        entry.insert(record::STACK_STATE, QStringLiteral("pending"));
        entry.insert(record::PROFILE_ITEM_ID, s.column_int(0));
        // Together with the blob this is what holds_loaded_snapshot looks for when the same
        // entries are later passed to update_stack_profile.
        entry.insert(record::FILE_STORAGE_MODE, s.column_text(9));
        items.append(entry);
    }
    return items;
}

// Reads the profile's own columns without its items. Updates and duplicates call it inside their
// transaction, so what they build on cannot change before they write.
std::optional<Record> read_profile(SqliteConnection& c, qint64 profile_id) {
    SqliteStatement s =
        c.prepare("SELECT " + PROFILE_COLUMNS + " FROM stack_profiles p WHERE p.id = ?");
    s.bind_all(profile_id);
    if (!s.step())
        return std::nullopt;
    return s.row();
}

// The values of a profile about to be inserted. Create and duplicate fill it by position, so
// reordering the fields would shift values between them without a compile error for the
// neighbouring strings.
struct NewProfile {
    QString name;
    QString description;
    QString color;
    QString load_mode;
    qint64 paste_delay_ms = 0;
    bool lock_on_load = false;
};

// Expects a validated name and load mode. The new profile goes to the end of the list with a use
// count of 0 and no last use. Returns the new id, which the item rows need.
qint64 insert_profile(SqliteConnection& c, const NewProfile& p, const QString& now) {
    // MAX over an empty table is NULL, and NULL + 1 stays NULL, so IFNULL gives the first profile
    // sort_order 0. With 0, 1 and 4 present the next one gets 5. ?7 fills both created_at and
    // updated_at.
    SqliteStatement s = c.prepare(
        "INSERT INTO stack_profiles (name, description, color, load_mode, paste_delay_ms, "
        "lock_on_load, sort_order, use_count, created_at, updated_at, last_used_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
        "(SELECT IFNULL(MAX(sort_order) + 1, 0) FROM stack_profiles), 0, ?7, ?7, NULL)");
    // Negative delays are stored as 0; the update does the same.
    s.bind_all(p.name, p.description, p.color.isEmpty() ? DEFAULT_COLOR : p.color, p.load_mode,
               std::max<qint64>(0, p.paste_delay_ms), p.lock_on_load ? 1 : 0, now);
    run_naming(s);
    // Read right after the insert on the same connection, before another insert can replace it.
    return c.last_insert_rowid();
}

}  // namespace

// Name, load mode and the presence of items are checked before the transaction starts, so those
// errors cost no write lock. Item contents are checked inside it.
qint64 Database::create_stack_profile(const QString& name, const QList<Record>& items,
                                      const StackProfileOptions& options) {
    NewProfile profile{validated_name(name), options.description.trimmed(), options.color,
                       options.load_mode, options.paste_delay_ms, options.lock_on_load};
    validate_load_mode(profile.load_mode);
    require_items(items);
    return transaction([&](SqliteConnection& c) {
        // The profile row comes first because its id goes into the item rows. An item refused
        // afterwards throws out of the callback, which leaves it to transaction() to undo this
        // insert.
        const qint64 id = insert_profile(c, profile, now_utc());
        const QList<EntryRow> rows =
            profile_item_rows(items, options.embed_file_snapshots, snapshot_limit_bytes(settings_));
        insert_profile_items(c, id, rows);
        return id;
    });
}

QList<Record> Database::list_stack_profiles() {
    return read([&](SqliteConnection& c) {
        // The LEFT JOIN keeps profiles without items. COUNT(i.id) is 0 for them, where COUNT(*)
        // would say 1, and ELSE 0 keeps the sums from being NULL. The counts are made in SQL, so
        // no item contents are returned for a list.
        SqliteStatement s = c.prepare(
            "SELECT " + PROFILE_COLUMNS +
            ", COUNT(i.id) AS item_count, "
            "SUM(CASE WHEN i.content_type = 'text' THEN 1 ELSE 0 END) AS text_count, "
            "SUM(CASE WHEN i.content_type = 'link' THEN 1 ELSE 0 END) AS link_count, "
            "SUM(CASE WHEN i.content_type = 'image' THEN 1 ELSE 0 END) AS image_count, "
            "SUM(CASE WHEN i.content_type = 'filepath' THEN 1 ELSE 0 END) AS file_count "
            "FROM stack_profiles p LEFT JOIN stack_profile_items i ON i.profile_id = p.id "
            "GROUP BY p.id ORDER BY p.sort_order, p.name COLLATE NOCASE, p.id");
        QList<Record> out;
        while (s.step())
            out.append(s.row());
        return out;
    });
}

std::optional<Record> Database::get_stack_profile(qint64 profile_id) {
    // Profile and items are fetched in one read() callback. An unknown id gives nullopt, and the
    // items are then not queried.
    return read([&](SqliteConnection& c) -> std::optional<Record> {
        std::optional<Record> profile = read_profile(c, profile_id);
        if (profile) {
            QVariantList items;
            for (const Record& item : read_profile_items(c, profile_id))
                items.append(item);
            profile->insert(record::PROFILE_ITEMS, items);
        }
        return profile;
    });
}

// Finds the file items that hold no bytes and so depend on the files still being on disk. A
// profile without such items has no key in the result.
QHash<qint64, QList<Record>> Database::list_stack_profile_path_files() {
    return read([&](SqliteConnection& c) {
        // length() of a blob reads its size, not its pages.
        SqliteStatement s = c.prepare(
            "SELECT profile_id, content_text FROM stack_profile_items "
            "WHERE content_type = 'filepath' AND (content_blob IS NULL OR length(content_blob) = 0) "
            "ORDER BY profile_id, position, id");
        QHash<qint64, QList<Record>> out;
        while (s.step()) {
            // The record carries the type and the path text and nothing else; it is not a full
            // entry to put on the Stack.
            out[s.column_int(0)].append(
                Record{{record::CONTENT_TYPE, QStringLiteral("filepath")},
                       {record::CONTENT_TEXT, s.column_text(1)}});
        }
        return out;
    });
}

// Fields left out of `update` keep their stored values: the current row is read first and then
// every editable column is written. False means that no such profile exists; bad values throw.
bool Database::update_stack_profile(qint64 profile_id, const StackProfileUpdate& update) {
    return transaction([&](SqliteConnection& c) {
        const std::optional<Record> current = read_profile(c, profile_id);
        if (!current)
            return false;
        const auto stored = [&](const QString& key) { return current->value(key); };
        // A stored name passes through the same check as a new one, so the cleaned form is what
        // gets written.
        const QString name = validated_name(update.name.value_or(stored(record::NAME).toString()));
        const QString mode = update.load_mode.value_or(stored(record::LOAD_MODE).toString());
        validate_load_mode(mode);
        const qint64 delay = update.paste_delay_ms ? qint64(*update.paste_delay_ms)
                                                   : stored(record::PASTE_DELAY_MS).toLongLong();
        const bool lock =
            update.lock_on_load.value_or(stored(record::LOCK_ON_LOAD).toLongLong() != 0);
        SqliteStatement s = c.prepare(
            "UPDATE stack_profiles SET name = ?, description = ?, color = ?, load_mode = ?, "
            "paste_delay_ms = ?, lock_on_load = ?, updated_at = ? WHERE id = ?");
        s.bind_all(name, update.description.value_or(stored(record::DESCRIPTION).toString()),
                   update.color.value_or(stored(record::COLOR).toString()), mode,
                   std::max<qint64>(0, delay), lock ? 1 : 0, now_utc(), profile_id);
        // Writing a profile's own name back does not break the unique constraint; just a name held
        // by another row does.
        run_naming(s);
        // No list leaves the items untouched, while an empty list is an error and not a way to
        // clear the profile.
        if (update.items) {
            require_items(*update.items);
            // Built before the delete, so a refused item throws while the old rows are still
            // there. The last argument keeps loaded snapshots.
            const QList<EntryRow> rows =
                profile_item_rows(*update.items, update.embed_file_snapshots,
                                  snapshot_limit_bytes(settings_), true);
            // The items are replaced as a whole and get new rows, so a PROFILE_ITEM_ID from an
            // earlier read must not be relied on after this.
            SqliteStatement clear = c.prepare("DELETE FROM stack_profile_items WHERE profile_id = ?");
            clear.bind_all(profile_id);
            clear.run();
            insert_profile_items(c, profile_id, rows);
        }
        return true;
    });
}

bool Database::delete_stack_profile(qint64 profile_id) {
    return transaction([&](SqliteConnection& c) {
        SqliteStatement items = c.prepare("DELETE FROM stack_profile_items WHERE profile_id = ?");
        items.bind_all(profile_id);
        items.run();
        SqliteStatement profile = c.prepare("DELETE FROM stack_profiles WHERE id = ?");
        profile.bind_all(profile_id);
        profile.run();
        // changes() reports the most recent statement, so the profile has to be deleted last. With
        // the order reversed, the result would tell whether there were items.
        return c.changes() > 0;
    });
}

// Returns the copy's id. A missing source throws here, where update_stack_profile returns false,
// because there is no id to give back.
qint64 Database::duplicate_stack_profile(qint64 profile_id, const QString& new_name) {
    const QString name = validated_name(new_name);
    return transaction([&](SqliteConnection& c) {
        const std::optional<Record> source = read_profile(c, profile_id);
        if (!source)
            throw std::out_of_range("Stack profile not found: " + std::to_string(profile_id));
        const auto stored = [&](const QString& key) { return source->value(key); };
        NewProfile copy{name,
                        stored(record::DESCRIPTION).toString(),
                        stored(record::COLOR).toString(),
                        stored(record::LOAD_MODE).toString(),
                        stored(record::PASTE_DELAY_MS).toLongLong(),
                        stored(record::LOCK_ON_LOAD).toLongLong() != 0};
        // A source row without a load mode is copied as "replace"; without this the validation
        // below would refuse it.
        if (copy.load_mode.isEmpty())
            copy.load_mode = QStringLiteral("replace");
        validate_load_mode(copy.load_mode);
        const QList<Record> items = read_profile_items(c, profile_id);
        require_items(items);
        const QList<EntryRow> rows = profile_item_rows(items, true, snapshot_limit_bytes(settings_));
        // Going through insert_profile gives the copy its own timestamps, a fresh use count and
        // the last place in the list. A name already in use is refused here.
        const qint64 id = insert_profile(c, copy, now_utc());
        insert_profile_items(c, id, rows);
        return id;
    });
}

// The place in the list becomes the sort_order, counted from 0. Profiles that are not listed keep
// their old value and may tie with a listed one; list_stack_profiles then falls back to the name.
void Database::reorder_stack_profiles(const QList<qint64>& profile_ids) {
    QList<qint64> order;
    QSet<qint64> seen;
    for (const qint64 id : profile_ids) {
        // The first mention of an id wins: 5, 3, 5 gives profile 5 place 0 and profile 3 place 1.
        // Without this, profile 5 would end up at 2.
        if (!seen.contains(id)) {
            seen.insert(id);
            order.append(id);
        }
    }
    transaction([&](SqliteConnection& c) {
        const QString now = now_utc();
        SqliteStatement s =
            c.prepare("UPDATE stack_profiles SET sort_order = ?, updated_at = ? WHERE id = ?");
        for (qsizetype place = 0; place < order.size(); ++place) {
            // An id that no longer exists matches no row, but still uses up its place.
            s.bind_all(qint64(place), now, order.at(place));
            s.run();
            s.reset();
        }
    });
}

void Database::mark_stack_profile_used(qint64 profile_id,
                                       const std::optional<QString>& load_mode) {
    // A mode outside LOAD_MODES is ignored rather than refused, so the use is still counted.
    const bool remember = load_mode && LOAD_MODES.contains(*load_mode);
    transaction([&](SqliteConnection& c) {
        const QString now = now_utc();
        // Numbered parameters let both statements share the bindings below: ?3 is the id in each,
        // and ?2 is simply absent from the shorter one. updated_at moves only when the load mode
        // is written, as plain use does not edit the profile.
        SqliteStatement s = c.prepare(
            remember ? "UPDATE stack_profiles SET use_count = use_count + 1, last_used_at = ?1, "
                       "load_mode = ?2, updated_at = ?1 WHERE id = ?3"
                     : "UPDATE stack_profiles SET use_count = use_count + 1, last_used_at = ?1 "
                       "WHERE id = ?3");
        s.bind(1, now);
        if (remember)
            s.bind(2, *load_mode);
        s.bind(3, profile_id);
        s.run();
    });
}

void Database::save_stack_session(const Record& snapshot) {
    // Encoded before the lock, so a large session holds it only for the writes.
    const QVariantList entries = snapshot.value(record::SESSION_ENTRIES).toList();
    QList<EntryRow> rows;
    rows.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The position is the index in the snapshot, so a skipped entry leaves a gap: with the
        // middle one of three dropped, 0 and 2 are stored. Loading uses positions for sorting
        // alone.
        if (std::optional<EntryRow> row = session_item_row(entries.at(i), i))
            rows.append(std::move(*row));
    }
    const qint64 index = std::max<qint64>(0, snapshot.value(record::SESSION_INDEX).toLongLong());
    const bool locked = variant_to_bool(snapshot.value(record::SESSION_LOCKED), false);
    // Kept as a variant so that a session without a profile can store NULL instead of an id of 0.
    const QVariant profile_id = snapshot.value(record::SESSION_PROFILE_ID);
    const QString profile_name = snapshot.value(record::SESSION_PROFILE_NAME).toString();
    const qint64 delay =
        std::max<qint64>(0, snapshot.value(record::SESSION_PASTE_DELAY_MS).toLongLong());
    transaction([&](SqliteConnection& c) {
        // The session is rewritten in full at every save. The delete, the inserts and the state
        // row share one transaction, so entries and index are stored together.
        c.exec("DELETE FROM stack_session_items");
        SqliteStatement insert = c.prepare(
            "INSERT INTO stack_session_items (position, state, entity, content_type, "
            "content_text, content_blob, source_app, created_at, size_bytes, metadata_json, "
            "formats_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const EntryRow& r : rows) {
            insert.bind_all(r.position, r.state, r.entity, r.content_type, r.content_text,
                            r.content_blob, r.source_app, r.created_at, r.size_bytes,
                            QString::fromUtf8(r.metadata_json), QString::fromUtf8(r.formats_json));
            insert.run();
            insert.reset();
        }
        // The state table holds one row for the session under the fixed id 1, which
        // load_stack_session looks up. The first save inserts it and later ones overwrite it.
        SqliteStatement state = c.prepare(
            "INSERT INTO stack_session_state (id, current_index, locked, active_profile_id, "
            "active_profile_name, profile_paste_delay_ms, updated_at) "
            "VALUES (1, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
            "current_index = excluded.current_index, locked = excluded.locked, "
            "active_profile_id = excluded.active_profile_id, "
            "active_profile_name = excluded.active_profile_name, "
            "profile_paste_delay_ms = excluded.profile_paste_delay_ms, "
            "updated_at = excluded.updated_at");
        state.bind_all(index, locked ? 1 : 0, profile_id, profile_name, delay, now_utc());
        state.run();
    });
}

std::optional<Record> Database::load_stack_session() {
    return read([&](SqliteConnection& c) -> std::optional<Record> {
        SqliteStatement state = c.prepare(
            "SELECT current_index, locked, active_profile_id, active_profile_name, "
            "profile_paste_delay_ms FROM stack_session_state WHERE id = 1");
        // No state row means that no session was ever saved. A saved but empty session is
        // different: it returns a snapshot with an empty entry list.
        if (!state.step())
            return std::nullopt;
        SqliteStatement s = c.prepare("SELECT " + ENTRY_COLUMNS +
                                      ", state, entity FROM stack_session_items "
                                      "ORDER BY position, id");
        QVariantList entries;
        while (s.step()) {
            Record entry = decode_entry(s);
            const QString stored_state = s.column_text(9);
            const QString entity = s.column_text(10);
            // Empty columns read as the same defaults session_item_row writes.
            entry.insert(record::STACK_ENTITY, entity.isEmpty() ? QStringLiteral("manual") : entity);
            entry.insert(record::STACK_STATE,
                         stored_state.isEmpty() ? QStringLiteral("pending") : stored_state);
            entries.append(entry);
        }
        // Uses the same keys that save_stack_session reads, so a loaded snapshot can be passed
        // back to it.
        Record snapshot;
        snapshot.insert(record::SESSION_ENTRIES, entries);
        // `state` is still on its row here, so it must not be stepped or reset while the entries
        // are read. Negative numbers are raised to 0 as on saving.
        snapshot.insert(record::SESSION_INDEX, std::max<qint64>(0, state.column_int(0)));
        snapshot.insert(record::SESSION_LOCKED, state.column_int(1) != 0);
        // Passed on as a variant, so a NULL profile id does not turn into 0.
        snapshot.insert(record::SESSION_PROFILE_ID, state.column(2));
        snapshot.insert(record::SESSION_PROFILE_NAME, state.column_text(3));
        snapshot.insert(record::SESSION_PASTE_DELAY_MS,
                        std::max<qint64>(0, state.column_int(4)));
        return snapshot;
    });
}

}  // namespace quarlo
