/*
 * Brings a database file to the current layout at each start and checks its word index later on.
 * init_db first copies the file aside if it lacks a marker of a newer layout, then creates the
 * missing base tables, and last runs migrate in a single transaction. Inside migrate the order
 * matters: columns come before the hashes that fill them, and outdated triggers are dropped before
 * the tracking step creates the current ones. Steps look at what the file holds rather than at its
 * version number alone, so a start on a current file changes little. check_full_text_index is a
 * separate entry that compares the index with the history, rebuilds it on a mismatch and reports
 * the damage.
 */
#include "core/store/char_signature.h"
#include "core/store/database.h"
#include "core/store/database_log.h"
#include "core/store/history_clear.h"
#include "core/store/long_text_words.h"
#include "core/store/sqlite_error.h"
#include "core/store/sqlite_file_check.h"
#include "core/store/store_routines.h"
#include "core/store/stored_hash.h"
#include "core/store/substring_index.h"
#include "utils/clock.h"
#include "utils/duplicate_normalizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace quarlo {
namespace {

// Limits how long the read-only probe of make_safety_copy waits on a locked file. The probe runs
// once for each family, so a lock that lasts can cost this wait several times in one start.
constexpr int MARKER_BUSY_TIMEOUT_MS = 2000;

// Each statement runs by itself outside a transaction: journal_mode cannot change inside one.
// The two hashes are declared TEXT and hold their 32 bytes (stored_hash.h); the list-order
// indexes come with the character signatures (char_signature.h).
constexpr char BASE_SCHEMA[] = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA foreign_keys = ON;
PRAGMA secure_delete = FAST;
CREATE TABLE IF NOT EXISTS clipboard_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    content_type TEXT NOT NULL CHECK (content_type IN ('text', 'image', 'link', 'filepath')),
    content_text TEXT,
    content_blob BLOB,
    source_app TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT,
    is_pinned INTEGER NOT NULL DEFAULT 0,
    size_bytes INTEGER NOT NULL DEFAULT 0,
    normalized_hash TEXT,
    content_hash TEXT,
    is_sensitive INTEGER NOT NULL DEFAULT 0
);
CREATE VIRTUAL TABLE IF NOT EXISTS clips_fts USING fts5(
    content_text, content='clipboard_items', content_rowid='id'
);
CREATE TABLE IF NOT EXISTS favorites (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    item_id INTEGER,
    category TEXT NOT NULL DEFAULT 'General',
    display_title TEXT,
    added_at TEXT NOT NULL,
    content_type TEXT NOT NULL CHECK (content_type IN ('text', 'image', 'link', 'filepath')),
    content_text TEXT,
    content_blob BLOB,
    source_app TEXT,
    created_at TEXT NOT NULL,
    size_bytes INTEGER NOT NULL DEFAULT 0,
    color TEXT,
    use_count INTEGER NOT NULL DEFAULT 0,
    last_used_at TEXT
);
CREATE INDEX IF NOT EXISTS idx_fav_category ON favorites(category);
CREATE INDEX IF NOT EXISTS idx_fav_item_id ON favorites(item_id);
CREATE TABLE IF NOT EXISTS vault_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    label TEXT NOT NULL DEFAULT '',
    content_enc BLOB NOT NULL,
    created_at TEXT NOT NULL,
    category TEXT NOT NULL DEFAULT 'Personal',
    updated_at TEXT,
    last_used_at TEXT
);
CREATE INDEX IF NOT EXISTS idx_vault_created ON vault_items(created_at);
CREATE TABLE IF NOT EXISTS tags (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL COLLATE NOCASE UNIQUE,
    color TEXT,
    sort_order INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS clipboard_item_tags (
    item_id INTEGER NOT NULL REFERENCES clipboard_items(id) ON DELETE CASCADE,
    tag_id INTEGER NOT NULL REFERENCES tags(id) ON DELETE CASCADE,
    created_at TEXT NOT NULL,
    PRIMARY KEY (item_id, tag_id)
);
CREATE TABLE IF NOT EXISTS favorite_tags (
    favorite_id INTEGER NOT NULL REFERENCES favorites(id) ON DELETE CASCADE,
    tag_id INTEGER NOT NULL REFERENCES tags(id) ON DELETE CASCADE,
    created_at TEXT NOT NULL,
    PRIMARY KEY (favorite_id, tag_id)
);
CREATE TABLE IF NOT EXISTS smart_collections (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL COLLATE NOCASE UNIQUE,
    color TEXT,
    scope TEXT NOT NULL DEFAULT 'history' CHECK (scope IN ('history', 'favorites', 'both')),
    match_mode TEXT NOT NULL DEFAULT 'all' CHECK (match_mode IN ('all', 'any')),
    rules_json TEXT NOT NULL DEFAULT '{}',
    query_text TEXT NOT NULL DEFAULT '',
    sort_order INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    updated_at TEXT
);
CREATE TABLE IF NOT EXISTS clipboard_formats (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    item_id INTEGER NOT NULL REFERENCES clipboard_items(id) ON DELETE CASCADE,
    format_name TEXT NOT NULL,
    mime_type TEXT,
    text_value TEXT,
    data_blob BLOB,
    size_bytes INTEGER NOT NULL DEFAULT 0,
    is_preferred INTEGER NOT NULL DEFAULT 0,
    UNIQUE (item_id, format_name)
);
CREATE TABLE IF NOT EXISTS privacy_stats (
    day TEXT NOT NULL,
    reason TEXT NOT NULL,
    count INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (day, reason)
);
CREATE TABLE IF NOT EXISTS app_metadata (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS history_state (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    revision INTEGER NOT NULL DEFAULT 0
);
INSERT OR IGNORE INTO history_state (id, revision) VALUES (1, 0);
CREATE INDEX IF NOT EXISTS idx_clipboard_item_tags_tag ON clipboard_item_tags(tag_id);
CREATE INDEX IF NOT EXISTS idx_favorite_tags_tag ON favorite_tags(tag_id);
CREATE INDEX IF NOT EXISTS idx_collections_sort ON smart_collections(sort_order, name);
CREATE INDEX IF NOT EXISTS idx_clipboard_formats_item ON clipboard_formats(item_id);
CREATE INDEX IF NOT EXISTS idx_privacy_stats_day ON privacy_stats(day);
CREATE INDEX IF NOT EXISTS idx_type_pinned_created
    ON clipboard_items(content_type, is_pinned, created_at);
)sql";

// Runs inside the migration transaction, after the copies are made, because its stack_profiles
// table is the marker of the pre-stack-profiles copy. Deleting a profile takes its items along.
// UNIQUE (profile_id, position) is checked row by row, so two items can only trade places by way
// of a position that is free.
constexpr char STACK_PROFILE_SCHEMA[] = R"sql(
CREATE TABLE IF NOT EXISTS stack_profiles (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL COLLATE NOCASE UNIQUE,
    description TEXT NOT NULL DEFAULT '',
    color TEXT NOT NULL DEFAULT '#6C63FF',
    load_mode TEXT NOT NULL DEFAULT 'replace' CHECK (load_mode IN ('replace', 'append', 'ask')),
    paste_delay_ms INTEGER NOT NULL DEFAULT 0,
    lock_on_load INTEGER NOT NULL DEFAULT 0,
    sort_order INTEGER NOT NULL DEFAULT 0,
    use_count INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    updated_at TEXT,
    last_used_at TEXT
);
CREATE TABLE IF NOT EXISTS stack_profile_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    profile_id INTEGER NOT NULL REFERENCES stack_profiles(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    content_type TEXT NOT NULL CHECK (content_type IN ('text', 'image', 'link', 'filepath')),
    content_text TEXT,
    content_blob BLOB,
    source_app TEXT,
    created_at TEXT,
    size_bytes INTEGER NOT NULL DEFAULT 0,
    metadata_json TEXT NOT NULL DEFAULT '{}',
    formats_json TEXT NOT NULL DEFAULT '[]',
    file_storage_mode TEXT NOT NULL DEFAULT 'path' CHECK (file_storage_mode IN ('path', 'snapshot')),
    UNIQUE (profile_id, position)
);
CREATE INDEX IF NOT EXISTS idx_stack_profiles_sort ON stack_profiles(sort_order, name);
CREATE INDEX IF NOT EXISTS idx_stack_profile_items_profile
    ON stack_profile_items(profile_id, position);
)sql";

// The CHECK on id limits stack_session_state to one row, always numbered 1. active_profile_id has
// no foreign key, so deleting a profile leaves the session with the id and name it had. Items
// carry their own content and do not refer to history rows.
constexpr char STACK_SESSION_SCHEMA[] = R"sql(
CREATE TABLE IF NOT EXISTS stack_session_state (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    current_index INTEGER NOT NULL DEFAULT 0,
    locked INTEGER NOT NULL DEFAULT 0,
    active_profile_id INTEGER,
    active_profile_name TEXT NOT NULL DEFAULT '',
    profile_paste_delay_ms INTEGER NOT NULL DEFAULT 0,
    updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS stack_session_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    position INTEGER NOT NULL UNIQUE,
    state TEXT NOT NULL DEFAULT 'pending'
        CHECK (state IN ('pending', 'active', 'completed', 'skipped')),
    entity TEXT NOT NULL DEFAULT 'manual',
    content_type TEXT NOT NULL CHECK (content_type IN ('text', 'image', 'link', 'filepath')),
    content_text TEXT,
    content_blob BLOB,
    source_app TEXT,
    created_at TEXT,
    size_bytes INTEGER NOT NULL DEFAULT 0,
    metadata_json TEXT NOT NULL DEFAULT '{}',
    formats_json TEXT NOT NULL DEFAULT '[]'
);
CREATE INDEX IF NOT EXISTS idx_stack_session_items_position ON stack_session_items(position);
)sql";

// The favorites layout of the snapshot step; color, use_count and last_used_at follow in the
// 1.2.0 step like on any other file that lacks them.
constexpr char FAVORITES_SNAPSHOT_TABLE[] = R"sql(
CREATE TABLE favorites_snapshot (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    item_id INTEGER,
    category TEXT NOT NULL DEFAULT 'General',
    display_title TEXT,
    added_at TEXT NOT NULL,
    content_type TEXT NOT NULL CHECK (content_type IN ('text', 'image', 'link', 'filepath')),
    content_text TEXT,
    content_blob BLOB,
    source_app TEXT,
    created_at TEXT NOT NULL,
    size_bytes INTEGER NOT NULL DEFAULT 0
)
)sql";

// clips_fts stores no text of its own, so a 'delete' must hand back exactly the text that was
// indexed, and only for a row that was indexed. Hence the tests: a text of 70000 characters is
// passed over on insert, and deleting it touches the index only if clips_fts_docsize shows that
// its words were added since. The hash columns are absent from the revision trigger's list, so
// filling them does not count as a change. IF NOT EXISTS keeps an existing trigger whatever its
// body, so a changed body also needs a drop_trigger_without call in migrate.
constexpr char HISTORY_TRACKING_STEP[] = R"sql(
INSERT OR IGNORE INTO history_state (id, revision) VALUES (1, 0);
CREATE TRIGGER IF NOT EXISTS clipboard_items_revision_ai AFTER INSERT ON clipboard_items
BEGIN
    UPDATE history_state SET revision = revision + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS clipboard_items_revision_ad AFTER DELETE ON clipboard_items
BEGIN
    UPDATE history_state SET revision = revision + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS clipboard_items_revision_au
AFTER UPDATE OF id, content_type, content_text, content_blob, source_app, created_at, updated_at,
    is_pinned, size_bytes, is_sensitive ON clipboard_items
BEGIN
    UPDATE history_state SET revision = revision + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS clips_fts_ai AFTER INSERT ON clipboard_items
WHEN COALESCE(length(new.content_text), 0) <= 65536
BEGIN
    INSERT INTO clips_fts (rowid, content_text) VALUES (new.id, COALESCE(new.content_text, ''));
END;
CREATE TRIGGER IF NOT EXISTS clips_fts_ad AFTER DELETE ON clipboard_items
WHEN (COALESCE(length(old.content_text), 0) <= 65536
        OR EXISTS (SELECT 1 FROM clips_fts_docsize WHERE id = old.id))
    AND NOT EXISTS (SELECT 1 FROM app_metadata WHERE key = 'history_clear_reindex')
BEGIN
    INSERT INTO clips_fts (clips_fts, rowid, content_text)
        VALUES ('delete', old.id, COALESCE(old.content_text, ''));
END;
CREATE TRIGGER IF NOT EXISTS clips_fts_au AFTER UPDATE OF content_text ON clipboard_items
WHEN old.content_text IS NOT new.content_text
BEGIN
    INSERT INTO clips_fts (clips_fts, rowid, content_text)
        SELECT 'delete', old.id, COALESCE(old.content_text, '')
        WHERE COALESCE(length(old.content_text), 0) <= 65536
            OR EXISTS (SELECT 1 FROM clips_fts_docsize WHERE id = old.id);
    INSERT INTO clips_fts (rowid, content_text) VALUES (new.id, COALESCE(new.content_text, ''));
END;
)sql";

// These names must match the triggers that HISTORY_TRACKING_STEP creates. migrate rebuilds the
// word index when one is missing, since rows may have changed without the index following. A name
// listed here that no step creates would cause that rebuild at every start.
constexpr const char* HISTORY_TRIGGERS[] = {
    "clipboard_items_revision_ai",
    "clipboard_items_revision_ad",
    "clipboard_items_revision_au",
    "clips_fts_ai",
    "clips_fts_ad",
    "clips_fts_au",
};

// One column that an older file may lack: sql runs only when columns_of does not find column in
// table. SQLite adds a NOT NULL column only with a default that is not null, so such an entry
// needs one.
struct ColumnAdd {
    const char* table;
    const char* column;
    const char* sql;
};

// The 1.2.0 step, in its order.
constexpr ColumnAdd COLUMNS_1_2_0[] = {
    {"clipboard_items", "normalized_hash",
     "ALTER TABLE clipboard_items ADD COLUMN normalized_hash TEXT"},
    {"clipboard_items", "is_sensitive",
     "ALTER TABLE clipboard_items ADD COLUMN is_sensitive INTEGER NOT NULL DEFAULT 0"},
    {"clipboard_items", "content_hash", "ALTER TABLE clipboard_items ADD COLUMN content_hash TEXT"},
    {"favorites", "color", "ALTER TABLE favorites ADD COLUMN color TEXT"},
    {"favorites", "use_count",
     "ALTER TABLE favorites ADD COLUMN use_count INTEGER NOT NULL DEFAULT 0"},
    {"favorites", "last_used_at", "ALTER TABLE favorites ADD COLUMN last_used_at TEXT"},
    {"vault_items", "category",
     "ALTER TABLE vault_items ADD COLUMN category TEXT NOT NULL DEFAULT 'Personal'"},
    {"vault_items", "updated_at", "ALTER TABLE vault_items ADD COLUMN updated_at TEXT"},
    {"vault_items", "last_used_at", "ALTER TABLE vault_items ADD COLUMN last_used_at TEXT"},
};

// Indexes no query needs: the first two are the leading columns of wider ones, and no query
// looks a source application up by its whole name.
constexpr char UNUSED_INDEXES[] = R"sql(
DROP INDEX IF EXISTS idx_is_pinned;
DROP INDEX IF EXISTS idx_content_type;
DROP INDEX IF EXISTS idx_source_app;
)sql";

// One family of copies, made before a particular layout step. The marker is a schema entry that
// the step creates, given by its sqlite_master type and name: once the file has it, the step has
// run and no copy is made. The label becomes the start of the folder name.
struct SafetyCopy {
    const char* label;
    const char* marker_type;
    const char* marker_name;
    const char* created;  // log prefixes: the folder or the error follows
    const char* skipped;
};

// Each family is tested by itself, so a file that lacks all four markers gets four copies in one
// start. The markers are created further on in init_db, which ends the copying once a start has
// succeeded. A marker must stay in the schema: dropping one would bring its copies back.
constexpr SafetyCopy SAFETY_COPIES[] = {
    {"pre-expansion", "table", "smart_collections",
     "Pre-expansion database backup created: ", "Pre-expansion backup skipped: "},
    {"pre-history-tracking", "trigger", "clipboard_items_revision_ai",
     "Pre-history-tracking database backup created: ", "Pre-history-tracking backup skipped: "},
    {"pre-stack-profiles", "table", "stack_profiles",
     "Pre-Stack-profile database backup created: ", "Pre-Stack-profile backup skipped: "},
    {"pre-stack-session", "table", "stack_session_state",
     "Pre-Stack-session database backup created: ", "Pre-Stack-session backup skipped: "},
};

// Drops the trigger when its SQL lacks `marker`, the mark of its current form: the tracking
// step then creates it as it is now.
void drop_trigger_without(SqliteConnection& c, const char* name, const char* marker) {
    // The comparison is case-sensitive and looks at the SQL as it was stored, so the marker has to
    // be a piece of text found in the current form only. The name is joined into the DROP
    // statement and must therefore come from a fixed list.
    if (!c.scalar("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?",
                  QString::fromLatin1(name))
             .toString()
             .contains(QLatin1String(marker)))
        c.exec("DROP TRIGGER IF EXISTS " + QByteArray(name));
}

QStringList columns_of(SqliteConnection& c, const char* table) {
    SqliteStatement s = c.prepare("SELECT name FROM pragma_table_info(?)");
    s.bind_all(QString::fromLatin1(table));
    QStringList out;
    while (s.step())
        out.append(s.column_text(0));
    return out;
}

void safety_copy_file(const QString& from, const QString& to) {
    // QFile::copy does not overwrite, so a file left at the target has to go first.
    QFile::remove(to);
    QFile source(from);
    if (!source.copy(to))
        throw std::runtime_error(QStringLiteral("cannot copy %1 to %2: %3")
                                     .arg(from, to, source.errorString())
                                     .toStdString());
    QFile target(to);
    // The copy keeps the modification time of its source. ReadWrite opens it without truncating,
    // and a failure here is ignored because the content is already in place.
    if (target.open(QIODevice::ReadWrite))
        target.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
}

// Copies the database into a recovery folder unless the family's marker is already in it. Errors
// thrown on the way, from the file check to the last copy, end in a warning and init_db goes on
// without this copy. It runs before init_db opens its connection, so the file is taken as the
// previous run left it.
void make_safety_copy(const QString& db_path, const SafetyCopy& family, const QDateTime& now) {
    const QFileInfo info(db_path);
    // A file that is new or empty has nothing to keep.
    if (!info.exists() || info.size() == 0)
        return;
    try {
        check_sqlite_file(db_path);
        {
            // The block ends the probe before the copying starts, so this function holds no
            // connection of its own to the file while it reads it.
            SqliteConnection probe(db_path, SqliteConnection::Mode::ReadOnly,
                                   MARKER_BUSY_TIMEOUT_MS);
            if (schema_entry_exists(probe, family.marker_type, family.marker_name))
                return;
        }
        // The folder lies next to the database and joins the label to the local time, as in
        // recovery/pre-expansion-yyyyMMdd-HHmmss. init_db passes one time for all families, so
        // copies of the same start carry the same stamp.
        const QString folder = info.absoluteDir().filePath(
            QStringLiteral("recovery/%1-%2")
                .arg(QString::fromLatin1(family.label),
                     now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot create " + folder.toStdString());
        const QString name = info.fileName();
        safety_copy_file(db_path, QDir(folder).filePath(name));
        // Committed changes may still be only in the -wal file, so the main file alone could miss
        // the latest ones. The companions must keep the main file's name plus the suffix, or
        // SQLite would not find them beside the copy.
        for (const char* suffix : {"-wal", "-shm"}) {
            const QString companion = db_path + QString::fromLatin1(suffix);
            if (QFileInfo::exists(companion))
                safety_copy_file(companion,
                                  QDir(folder).filePath(name + QString::fromLatin1(suffix)));
        }
        qCInfo(lcDatabase, "%s%s", family.created, qUtf8Printable(folder));
    } catch (const std::exception& e) {
        qCWarning(lcDatabase, "%s%s", family.skipped, e.what());
    }
}

// Turns a favorites table that pointed at history rows into self-contained copies. The table
// is rebuilt with new ids, so the tag links are saved first and put back on the new ids: the
// drop of the old table takes them with it (cascading key), and a rename-based rebuild would
// leave favorite_tags pointing at the renamed old table.
void migrate_favorites_snapshot(SqliteConnection& c, const QStringList& old_columns,
                                const QString& now) {
    qCInfo(lcDatabase, "Migrating favorites table to persistent snapshot schema...");
    // Builds the SQL for one column: the favorite's own value first and the history row's as a
    // fallback, or the history row's alone when the old table lacks the column. For content_text
    // that is COALESCE(f.content_text, c.content_text) or c.content_text.
    const auto from_either = [&old_columns](const char* column) {
        const QString name = QString::fromLatin1(column);
        return old_columns.contains(name) ? QStringLiteral("COALESCE(f.%1, c.%1)").arg(name)
                                          : QStringLiteral("c.%1").arg(name);
    };
    // A content_type column is the sign that favorites held content of their own. Without it the
    // content, created_at and size_bytes come from the history row, even if the old table happens
    // to have a column of that name.
    const bool has = old_columns.contains(QStringLiteral("content_type"));
    const QString created_at =
        old_columns.contains(QStringLiteral("created_at")) && has
            ? QStringLiteral("COALESCE(f.created_at, c.created_at, f.added_at, :now)")
            : QStringLiteral("COALESCE(c.created_at, f.added_at, :now)");
    const QString size_bytes = old_columns.contains(QStringLiteral("size_bytes")) && has
                                   ? QStringLiteral("COALESCE(f.size_bytes, c.size_bytes, 0)")
                                   : QStringLiteral("COALESCE(c.size_bytes, 0)");
    const auto content = [&](const char* column) {
        return has ? from_either(column) : QStringLiteral("c.%1").arg(QString::fromLatin1(column));
    };
    const QString display_title = old_columns.contains(QStringLiteral("display_title"))
                                      ? QStringLiteral("f.display_title")
                                      : QStringLiteral("NULL");
    // Column names only come from the fixed lists above, never from the file's content.
    const QString select =
        QStringLiteral(
            "SELECT f.id, f.item_id, COALESCE(f.category, 'General'), %1, "
            "COALESCE(f.added_at, :now), %2, %3, %4, %5, %6, %7 "
            "FROM favorites f LEFT JOIN clipboard_items c ON c.id = f.item_id ORDER BY f.id")
            .arg(display_title, content("content_type"), content("content_text"),
                 content("content_blob"), content("source_app"), created_at, size_bytes);

    struct Link {
        qint64 favorite_id;
        QVariant tag_id;
        QVariant created_at;
    };
    // Must be filled before the old table is dropped, since the cascade empties favorite_tags.
    QList<Link> links;
    {
        SqliteStatement s = c.prepare("SELECT favorite_id, tag_id, created_at FROM favorite_tags");
        while (s.step())
            links.append({s.column_int(0), s.column(1), s.column(2)});
    }

    c.exec(FAVORITES_SNAPSHOT_TABLE);
    QHash<qint64, qint64> new_ids;
    {
        SqliteStatement read = c.prepare(select.toUtf8());
        // :now occurs twice in the select, but SQLite gives equal names one parameter number, so a
        // single bind sets both.
        read.bind(1, now);
        SqliteStatement write = c.prepare(
            "INSERT INTO favorites_snapshot (item_id, category, display_title, added_at, "
            "content_type, content_text, content_blob, source_app, created_at, size_bytes) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        while (read.step()) {
            if (read.column_is_null(5))
                continue;  // its history row is gone: nothing to keep
            // Column 0 is the old id and is not written. The other ten columns stand in the order
            // of the insert's parameters, so column i goes to parameter i; a column added to one
            // list must take the same place in the other.
            for (int i = 1; i <= 10; ++i)
                write.bind(i, read.column(i));
            write.run();
            write.reset();
            // The new table numbers its rows from 1. Old ids 3, 7 and 9, where 7 has lost its
            // content, become 3 to 1 and 9 to 2, and 7 gets no entry.
            new_ids.insert(read.column_int(0), c.last_insert_rowid());
        }
    }
    // Both statements above have ended with their block; SQLite refuses to drop a table that an
    // open statement still reads.
    c.exec("DROP TABLE favorites");
    c.exec("ALTER TABLE favorites_snapshot RENAME TO favorites");
    // Dropping the old table took its indexes with it, so they are made again under the same
    // names.
    c.exec(
        "CREATE INDEX IF NOT EXISTS idx_fav_category ON favorites(category);"
        "CREATE INDEX IF NOT EXISTS idx_fav_item_id ON favorites(item_id);");

    // OR IGNORE passes over duplicate links but not foreign key violations, so the EXISTS test
    // leaves out links whose tag is gone. Without it one such link would fail the whole migration.
    SqliteStatement relink = c.prepare(
        "INSERT OR IGNORE INTO favorite_tags (favorite_id, tag_id, created_at) "
        "SELECT ?1, ?2, ?3 WHERE EXISTS (SELECT 1 FROM tags WHERE id = ?2)");
    for (const Link& link : links) {
        const auto it = new_ids.constFind(link.favorite_id);
        // The favorite was not carried over, so its tag links are left behind too.
        if (it == new_ids.cend())
            continue;
        relink.bind_all(it.value(), link.tag_id, link.created_at);
        relink.run();
        relink.reset();
    }
    qCInfo(lcDatabase, "Favorites snapshot migration complete: %d row(s) preserved.",
           int(new_ids.size()));
}

// Walks the rows by id, MIGRATION_BATCH_SIZE at a time, so no statement holds the history.
template <class Update>
void back_fill(SqliteConnection& c, const QByteArray& select, Update&& update) {
    // The select must return id, sort by it and take two parameters in this order: the id to start
    // after, and the row limit. With a limit of 2 and ids 4, 9 and 12, the first pass handles 4
    // and 9, the second 12, and the third finds nothing and ends the loop.
    SqliteStatement s = c.prepare(select);
    qint64 last_id = 0;
    for (;;) {
        s.bind_all(last_id, Database::MIGRATION_BATCH_SIZE);
        QList<QVariantMap> rows;
        while (s.step())
            rows.append(s.row());
        // The batch is in memory by now. Resetting before the updates means no read is open on the
        // table while they change the very column that the select filters on.
        s.reset();
        if (rows.isEmpty())
            return;
        for (const QVariantMap& row : rows) {
            update(row);
            // Moves on past each row even if its update left it matching the filter, so the loop
            // ends in any case.
            last_id = row.value(record::ID).toLongLong();
        }
    }
}

// Adds the columns an older file lacks and fills both hashes where they are missing. The columns
// come first because the back fills read and write them. A file that already has everything only
// pays for the lookups.
void migrate_1_2_0(SqliteConnection& c) {
    for (const ColumnAdd& add : COLUMNS_1_2_0) {
        if (!columns_of(c, add.table).contains(QString::fromLatin1(add.column)))
            c.exec(add.sql);
    }
    install_hash_indexes(c);

    SqliteStatement set_normalized =
        c.prepare("UPDATE clipboard_items SET normalized_hash = ? WHERE id = ?");
    // Rows without text are left out by the filter and keep no normalized hash. A start that was
    // cut short needs no bookkeeping: the next one again selects whatever still lacks a hash.
    back_fill(c,
              "SELECT id, content_text FROM clipboard_items WHERE " + hash_missing("normalized_hash") +
                  " AND content_text IS NOT NULL AND id > ? ORDER BY id LIMIT ?",
              [&](const QVariantMap& row) {
                  set_normalized.bind_all(
                      stored_hash(std::optional(
                          normalized_hash(row.value(record::CONTENT_TEXT).toString()))),
                      row.value(record::ID));
                  set_normalized.run();
                  set_normalized.reset();
              });

    SqliteStatement set_content =
        c.prepare("UPDATE clipboard_items SET content_hash = ? WHERE id = ?");
    back_fill(
        c,
        "SELECT id, content_text, content_blob FROM clipboard_items WHERE " +
            hash_missing("content_hash") +
            " AND (content_text IS NOT NULL OR content_blob IS NOT NULL) AND id > ? ORDER BY id LIMIT ?",
        [&](const QVariantMap& row) {
            const QVariant text = row.value(record::CONTENT_TEXT);
            const QVariant blob = row.value(record::CONTENT_BLOB);
            // An absent text or blob is passed as nullopt rather than as an empty value, so that
            // content_digest can tell the two apart.
            set_content.bind_all(
                stored_hash(content_digest(
                    text.isValid() ? std::optional(text.toString()) : std::nullopt,
                    blob.isValid() ? std::optional(blob.toByteArray()) : std::nullopt)),
                row.value(record::ID));
            set_content.run();
            set_content.reset();
        });
}

// Discards the index and reads every text again from clipboard_items, long ones included. After it
// a long text has its row in clips_fts_docsize, which is why the triggers test that table and not
// just the length.
void rebuild_fts(SqliteConnection& c) {
    c.exec("INSERT INTO clips_fts (clips_fts) VALUES ('rebuild')");
}

// False when the check (or the rebuild asked for) failed.
bool check_fts(SqliteConnection& c, bool rebuild) {
    // Rank 1 makes the check compare the index with the texts in clipboard_items, not just with
    // itself. A failure leads to one rebuild, and a second failure is only logged, so a broken
    // word index does not stop the start. The result stays false even when the rebuild worked,
    // because the caller wants to know that damage was found. Errors other than SqliteError pass
    // through.
    try {
        if (rebuild)
            rebuild_fts(c);
        else
            c.exec("INSERT INTO clips_fts (clips_fts, rank) VALUES ('integrity-check', 1)");
        return true;
    } catch (const SqliteError& e) {
        qCWarning(lcDatabase, "FTS integrity check failed; rebuilding: %s", e.what());
        try {
            rebuild_fts(c);
        } catch (const SqliteError& again) {
            qCWarning(lcDatabase, "FTS migration failed (non-fatal): %s", again.what());
        }
        return false;
    }
}

// Needs the caller's transaction and the tables of BASE_SCHEMA. previous_version and had_fts must
// describe the file as it was before that schema ran, since BASE_SCHEMA creates clips_fts and
// would make had_fts true for every file.
void migrate(SqliteConnection& c, int previous_version, bool had_fts, const QString& now) {
    c.exec(STACK_PROFILE_SCHEMA);
    c.exec(STACK_SESSION_SCHEMA);

    const QStringList favorite_columns = columns_of(c, "favorites");
    for (const char* column : {"content_type", "content_text", "content_blob", "source_app",
                               "created_at", "size_bytes"}) {
        if (!favorite_columns.contains(QString::fromLatin1(column))) {
            migrate_favorites_snapshot(c, favorite_columns, now);
            // One rebuild supplies all six columns, so the first one missing settles it.
            break;
        }
    }
    // The columns are read again because the snapshot step may just have replaced the table with
    // one that has display_title.
    if (!columns_of(c, "favorites").contains(QStringLiteral("display_title"))) {
        c.exec("ALTER TABLE favorites ADD COLUMN display_title TEXT");
        qCInfo(lcDatabase, "Migrated favorites: added display_title column.");
    }
    if (!columns_of(c, "clipboard_items").contains(QStringLiteral("updated_at"))) {
        c.exec("ALTER TABLE clipboard_items ADD COLUMN updated_at TEXT");
        qCInfo(lcDatabase, "Migrated clipboard_items: added updated_at column.");
    }
    migrate_1_2_0(c);

    // Looked up before the drops below, so a trigger that is only replaced by its newer form does
    // not count as missing and costs no rebuild.
    bool triggers_installed = true;
    for (const char* name : HISTORY_TRIGGERS)
        triggers_installed = triggers_installed && schema_entry_exists(c, "trigger", name);
    // A current index is checked later, off the start (check_full_text_index).
    if (previous_version < Database::SCHEMA_VERSION || !had_fts || !triggers_installed)
        check_fts(c, true);
    // The delete triggers leave the words to a clear that rebuilds the indexes at its end.
    for (const char* name : {"clips_fts_ad", "clips_trigram_ad"})
        drop_trigger_without(c, name, "history_clear_reindex");
    install_substring_index(c);
    c.exec(UNUSED_INDEXES);
    install_char_signatures(c);
    // The revision counted every update, a row's new signature too, which changes nothing the
    // views show; its trigger now names the columns that do.
    drop_trigger_without(c, "clipboard_items_revision_au", "UPDATE OF");
    // The word index took every text in the row's own transaction; a long one now waits for
    // index_long_text_words(), and a 'delete' of words never indexed would damage the index.
    for (const char* name : {"clips_fts_ai", "clips_fts_ad", "clips_fts_au"})
        drop_trigger_without(c, name, "65536");

    // Comes after the drops, as it would otherwise keep the outdated triggers. On a file that had
    // no triggers yet, the back fills above therefore ran without raising the revision.
    c.exec(HISTORY_TRACKING_STEP);
    if (previous_version != Database::SCHEMA_VERSION)
        c.exec("PRAGMA user_version = 200");
}

}  // namespace

void Database::init_db() {
    const QDateTime started = clock_.now_utc();
    // Done before the connection is opened and the schema is touched, since the markers would
    // exist afterwards.
    for (const SafetyCopy& family : SAFETY_COPIES)
        make_safety_copy(path_, family, started);

    std::lock_guard lock(mutex_);
    unprotected_.reset();
    SqliteConnection& c = connection();
    // This and had_fts are read before BASE_SCHEMA runs, while they still tell the file's earlier
    // state. A new file reports version 0.
    const int previous_version = c.scalar("PRAGMA user_version").toInt();
    const bool had_fts = schema_entry_exists(c, "table", "clips_fts");
    // Runs outside the transaction, so its tables stay even if the migration fails. The next start
    // still finds the old version number then, and so rebuilds the word index although clips_fts
    // already exists.
    c.exec(BASE_SCHEMA);
    SqliteTransaction scope(c);
    migrate(c, previous_version, had_fts, now_utc());
    scope.commit();
    qCInfo(lcDatabase, "Database initialised: %s", qUtf8Printable(path_));
}

void Database::check_full_text_index() {
    // Stays true when the check is put off for a running clear or cannot run at all, so only a
    // check that really failed is reported as damage.
    bool passed = true;
    try {
        transaction([&passed](SqliteConnection& c) {
            // The words of the rows such a clear deleted are still there until it ends, and
            // it rebuilds the indexes then.
            const std::optional<HistoryClear> clear = HistoryClear::recorded(c);
            if (clear && clear->reindex)
                return;
            // Words a stop left unindexed would fail the comparison and cost a rebuild.
            try {
                quarlo::index_long_text_words(c);
            } catch (const SqliteError&) {
                // A damaged index: the check finds it and rebuilds.
            }
            // check_fts handles its own SqliteErrors and returns normally, so a rebuild it made is
            // kept when the transaction ends.
            passed = check_fts(c, false);
        });
    } catch (const std::exception& e) {
        // Reached by errors from outside the check itself, such as a transaction that cannot
        // start; they are logged and not taken for damage.
        qCWarning(lcDatabase, "FTS integrity check could not run: %s", e.what());
    }
    // A damaged index often comes with damage elsewhere in the file: the file is checked too.
    if (!passed)
        report_damage(QStringLiteral("FTS integrity check failed"));
}

}  // namespace quarlo
