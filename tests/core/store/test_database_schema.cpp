/*
 * Puts a database file into a known state (absent, empty, old layout, altered, damaged or cut
 * short), opens it through init_db and compares the schema, rows, search index, safety copies and
 * log lines that result. A case with an altered file first builds a current one, lets go of it
 * with dropDb, changes it through a separate connection with rawExec and then opens it again. The
 * expected object names are shared constants, so a fresh, a migrated and a repaired file are held
 * to the same lists. LogCapture is created just before the call under test, which keeps messages
 * from the preparation out of the comparison. The later cases work on an open store and follow the
 * revision counter, rollback, the CASEFOLD function and the metadata table.
 */
#include "core/store/sqlite_error.h"
#include "core/store/store_routines.h"
#include "store_fixture.h"
#include "utils/duplicate_normalizer.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>
#include "support/test_suite.h"

namespace test_database_schema {

using namespace quarlo;
using quarlo::test::hex_of;
using quarlo::test::LogCapture;
using quarlo::test::StoreFixture;

namespace {

// Compared as a whole with the sorted result of names(), so a new table must be entered at its
// place in byte order: "clipboard_item_tags" stands before "clipboard_items" because '_' sorts
// before 's'. The helper tables of the two full-text indexes are filtered out before the
// comparison.
const QStringList TABLES = {
    QStringLiteral("app_metadata"),
    QStringLiteral("clipboard_formats"),
    QStringLiteral("clipboard_item_tags"),
    QStringLiteral("clipboard_items"),
    QStringLiteral("clips_fts"),
    QStringLiteral("clips_trigram"),
    QStringLiteral("clips_trigram_progress"),
    QStringLiteral("favorite_tags"),
    QStringLiteral("favorites"),
    QStringLiteral("history_state"),
    QStringLiteral("privacy_stats"),
    QStringLiteral("smart_collections"),
    QStringLiteral("stack_profile_items"),
    QStringLiteral("stack_profiles"),
    QStringLiteral("stack_session_items"),
    QStringLiteral("stack_session_state"),
    QStringLiteral("tags"),
    QStringLiteral("vault_items"),
};

// Equality is checked in both directions: a leftover index fails as surely as an absent one. The
// idx_created_at of OLD_LAYOUT is not listed here, so the migration has to drop it.
const QStringList INDEXES = {
    QStringLiteral("idx_clipboard_formats_item"),
    QStringLiteral("idx_clipboard_item_tags_tag"),
    QStringLiteral("idx_collections_sort"),
    QStringLiteral("idx_content_hash_prefix"),
    QStringLiteral("idx_created_signature"),
    QStringLiteral("idx_fav_category"),
    QStringLiteral("idx_fav_item_id"),
    QStringLiteral("idx_favorite_tags_tag"),
    QStringLiteral("idx_long_texts"),
    QStringLiteral("idx_normalized_hash_prefix"),
    QStringLiteral("idx_pinned_created_signature"),
    QStringLiteral("idx_privacy_stats_day"),
    QStringLiteral("idx_signature_pending"),
    QStringLiteral("idx_stack_profile_items_profile"),
    QStringLiteral("idx_stack_profiles_sort"),
    QStringLiteral("idx_stack_session_items_position"),
    QStringLiteral("idx_type_pinned_created"),
    QStringLiteral("idx_vault_created"),
};

// Compared without a filter, so one extra trigger of any name in the file fails the tests that use
// this list.
const QStringList TRIGGERS = {
    QStringLiteral("clipboard_items_revision_ad"),
    QStringLiteral("clipboard_items_revision_ai"),
    QStringLiteral("clipboard_items_revision_au"),
    QStringLiteral("clips_fts_ad"),
    QStringLiteral("clips_fts_ai"),
    QStringLiteral("clips_fts_au"),
    QStringLiteral("clips_signature_au"),
    QStringLiteral("clips_trigram_ad"),
    QStringLiteral("clips_trigram_ai"),
    QStringLiteral("clips_trigram_au"),
};

// Prefixes of the folder names that safety copies get. Migrating OLD_LAYOUT must leave exactly one
// folder for each of them, while a file that lacks only a trigger gets just the
// "pre-history-tracking" one.
const QStringList SAFETY_LABELS = {
    QStringLiteral("pre-expansion"),
    QStringLiteral("pre-history-tracking"),
    QStringLiteral("pre-stack-profiles"),
    QStringLiteral("pre-stack-session"),
};

// The layout of a file written before favorites kept their own copies and before the 1.2.0
// columns: no updated_at, no hashes, no sensitivity; favorites of four columns with tag links.
constexpr char OLD_LAYOUT[] = R"sql(
CREATE TABLE clipboard_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    content_type TEXT NOT NULL,
    content_text TEXT,
    content_blob BLOB,
    source_app TEXT,
    created_at TEXT NOT NULL,
    is_pinned INTEGER DEFAULT 0,
    size_bytes INTEGER DEFAULT 0
);
CREATE INDEX idx_created_at ON clipboard_items(created_at);
CREATE TABLE favorites (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    item_id INTEGER,
    category TEXT DEFAULT 'General',
    added_at TEXT NOT NULL
);
CREATE TABLE tags (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL COLLATE NOCASE UNIQUE,
    color TEXT,
    sort_order INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
);
CREATE TABLE favorite_tags (
    favorite_id INTEGER NOT NULL REFERENCES favorites(id) ON DELETE CASCADE,
    tag_id INTEGER NOT NULL REFERENCES tags(id) ON DELETE CASCADE,
    created_at TEXT NOT NULL,
    PRIMARY KEY (favorite_id, tag_id)
);
CREATE TABLE vault_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    label TEXT NOT NULL DEFAULT '',
    content_enc BLOB NOT NULL,
    created_at TEXT NOT NULL
);
PRAGMA user_version = 3;
)sql";

// With batches of 200 this gives 200 + 200 + 50, so the back-fill has to go on after a full batch
// and also finish a partial one.
constexpr int OLD_ROWS = 450;  // more than two back-fill batches of 200

// The outer spaces, the CRLF and the run of three spaces give normalisation something to change,
// so the normalised hash is tested on more than tidy text. "entry" is shared by all these texts,
// while the id is a word of its own that finds a single row.
QString oldText(int id) {
    return QStringLiteral("  entry %1\r\nsecond   line  ").arg(id);
}

// The 'P' ends the hex escape, since it is not a hex digit. A lone 0x89 is not valid UTF-8, so a
// migration that passed the blob through text would change it. The id makes each image, and so
// each digest, different.
QByteArray oldImage(int id) {
    return QByteArray("\x89PNG-") + QByteArray::number(id);
}

// Of the 450 rows this picks 50, 100, ... 450: 9 images, leaving 441 texts.
bool isImageRow(int id) {
    return id % 50 == 0;
}

// Virtual tables and their helper tables are both of type "table" in sqlite_master, so callers
// that ask for tables must filter the result. The NOT LIKE leaves out SQLite's own objects, such
// as the automatic indexes behind UNIQUE constraints and sqlite_sequence.
QStringList names(StoreFixture& f, const char* type) {
    QStringList out;
    for (const QVariantMap& row :
         f.rows("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' "
                "ORDER BY name",
                QString::fromLatin1(type)))
        out.append(row.value(QStringLiteral("name")).toString());
    return out;
}

// Sorted by name. A folder that does not exist gives an empty list, so callers check the size
// before they use first().
QStringList folderEntries(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// Schema, rows and counters of the file: what "changes nothing" compares.
QByteArray fingerprint(StoreFixture& f) {
    QByteArray out;
    // Automatic indexes have a NULL sql and add only an empty line; their count still shows in the
    // result.
    for (const QVariantMap& row : f.rows("SELECT type, name, sql FROM sqlite_master ORDER BY name"))
        out += row.value(QStringLiteral("sql")).toString().toUtf8() + '\n';
    // Of the tables with content, only the history rows are included. A QVariantMap iterates in
    // key order, so equal rows give equal bytes whatever order the columns were declared in.
    for (const QVariantMap& row : f.rows("SELECT * FROM clipboard_items ORDER BY id")) {
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            out += it.key().toUtf8() + '=' + it.value().toString().toUtf8() + ';';
    }
    out += f.scalar("PRAGMA user_version").toString().toUtf8();
    out += ':' + QByteArray::number(f.revision());
    // The raw index blocks are included because a rewritten index can still answer searches in the
    // same way.
    out += ':' + f.scalar("SELECT group_concat(id || '/' || hex(block)) FROM clips_fts_data")
                     .toString()
                     .toUtf8();
    return out;
}

// Two equal results mean that nothing was written to the stored index in between, which is
// stricter than comparing what a search finds.
QByteArray ftsIndexState(StoreFixture& f) {
    return f.scalar("SELECT group_concat(id || '/' || hex(block)) FROM clips_fts_data")
        .toByteArray();
}

// The word is read as an FTS5 query, so callers pass plain words without operators or quotes. Only
// rowid is selected, so an index entry that has no history row behind it is returned too; the
// damaged index test relies on this.
QList<qint64> ftsMatch(StoreFixture& f, const QString& word) {
    QList<qint64> out;
    for (const QVariantMap& row :
         f.rows("SELECT rowid FROM clips_fts WHERE clips_fts MATCH ? ORDER BY rowid", word))
        out.append(row.value(QStringLiteral("rowid")).toLongLong());
    return out;
}

// Rows as "value|value|..." in the given column order.
QStringList flat(const QList<QVariantMap>& rows, const QStringList& columns) {
    QStringList out;
    for (const QVariantMap& row : rows) {
        QStringList values;
        // A NULL and a column that is absent from the row both become an empty field, so a
        // misspelt column name shows up as "||" and not as an error.
        for (const QString& column : columns)
            values.append(row.value(column).toString());
        out.append(values.join(QLatin1Char('|')));
    }
    return out;
}

// Works on the file without going through Database, so none of its opening steps run. Callers
// release their Database with dropDb first, and the connection here ends with the function, before
// the file is opened again.
void rawExec(const QString& path, const QByteArray& sql) {
    SqliteConnection c(path, SqliteConnection::Mode::ReadWriteCreate, 1000);
    c.exec(sql);
}

}  // namespace

// QtTest runs the private slots one after another; a slot ending in _data fills the rows for the
// slot of the same name. Each test makes its own StoreFixture, so no file or counter carries over
// and the expected ids can start at 1.
class TestDatabaseSchema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // SQLite accepts a file of zero bytes as a new database, so both rows must end in the same
    // schema with no safety copy.
    void missingOrEmptyFileGetsTheWholeSchema_data() {
        QTest::addColumn<bool>("emptyFile");
        QTest::newRow("missing file") << false;
        QTest::newRow("empty file") << true;
    }
    void missingOrEmptyFileGetsTheWholeSchema() {
        QFETCH(bool, emptyFile);
        StoreFixture f;
        if (emptyFile)
            test::writeFile(f.dbPath(), QByteArray());
        LogCapture log;
        f.db().init_db();

        // FTS5 keeps its index in tables with these four suffixes. The lookahead drops exactly
        // those and leaves clips_trigram_progress in the list. The suffix _content is not excused:
        // an index that stored its own copy of the text would fail here.
        QCOMPARE(names(f, "table").filter(QRegularExpression(QStringLiteral("^(?!clips_(fts|trigram)_(config|data|docsize|idx)$)"))),
                 TABLES);
        QCOMPARE(names(f, "index").filter(QRegularExpression(QStringLiteral("^idx_"))), INDEXES);
        QCOMPARE(names(f, "trigger"), TRIGGERS);
        QCOMPARE(f.scalar("PRAGMA user_version").toInt(), Database::SCHEMA_VERSION);
        // The counter table needs its single row from the start, and creating the schema must not
        // count as a change.
        QCOMPARE(f.rows("SELECT id, revision FROM history_state"),
                 QList<QVariantMap>({{{QStringLiteral("id"), qint64(1)},
                                      {QStringLiteral("revision"), qint64(0)}}}));
        // WAL mode is recorded in the file, but foreign_keys and secure_delete are settings of a
        // connection, so these lines also show that the connection was set up, not just the file.
        QCOMPARE(f.scalar("PRAGMA journal_mode").toString(), QStringLiteral("wal"));
        QCOMPARE(f.scalar("PRAGMA foreign_keys").toInt(), 1);
        QCOMPARE(f.scalar("PRAGMA secure_delete").toInt(), 2);  // FAST
        QVERIFY(!QFileInfo::exists(f.recoveryDir()));
        QVERIFY(log.contains(QStringLiteral("INFO Database initialised: ") + f.dbPath()));
        QVERIFY(!log.contains(QStringLiteral("backup")));
    }

    // Opening must be idempotent: dropDb forces a real second opening, and the fingerprints from
    // before and after have to be the same bytes.
    void secondInitOnACurrentFileChangesNothing() {
        StoreFixture f;
        f.db().init_db();
        f.addText(QStringLiteral("alpha beta"));
        f.addText(QStringLiteral("gamma"));
        const QByteArray before = fingerprint(f);
        f.dropDb();

        LogCapture log;
        f.db().init_db();
        QCOMPARE(fingerprint(f), before);
        QVERIFY(!QFileInfo::exists(f.recoveryDir()));
        // Comparing the complete list, and not just searching it, means that one message about a
        // migration, a backup or a rebuild is enough to fail.
        QCOMPARE(log.lines(),
                 QStringList{QStringLiteral("INFO Database initialised: ") + f.dbPath()});
    }

    // Builds a complete file in the old layout by hand, notes its bytes, opens it once and then
    // follows the history rows, the favorites, the tag links, the schema and the safety copies in
    // turn.
    void oldLayoutMigratesEveryRowAndKeepsFavoriteTags() {
        StoreFixture f;
        {
            test::writeFile(f.dbPath(), QByteArray());
            // The block ends this connection before the file's time and bytes are read below; a
            // connection still open could write to the file afterwards.
            SqliteConnection old(f.dbPath(), SqliteConnection::Mode::ReadWriteCreate, 1000);
            old.exec(OLD_LAYOUT);
            SqliteTransaction tx(old);
            SqliteStatement add = old.prepare(
                "INSERT INTO clipboard_items (id, content_type, content_text, content_blob, "
                "source_app, created_at, is_pinned, size_bytes) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            // Ids run from 1 to 450 without gaps, which lets the checks find row id at index id -
            // 1. Times rise by one second per row, every seventh row is pinned and the size is ten
            // times the id, so values mixed up between rows would show.
            for (int id = 1; id <= OLD_ROWS; ++id) {
                const bool image = isImageRow(id);
                // An image has a NULL text and a text has a NULL blob, so each row has one kind of
                // content to hash.
                add.bind_all(id, image ? QStringLiteral("image") : QStringLiteral("text"),
                             image ? QVariant() : QVariant(oldText(id)),
                             image ? QVariant(oldImage(id)) : QVariant(), QStringLiteral("editor"),
                             utc_time_text(test::START_TIME.addSecs(-100000 + id)), id % 7 == 0,
                             id * 10);
                add.run();
                add.reset();
            }
            // Old favorite ids 1..5; 2 and 4 lost their history rows, so the survivors get
            // the new ids 1, 2, 3 and every link must follow its favorite.
            old.exec(
                "INSERT INTO favorites (id, item_id, category, added_at) VALUES "
                "(1, 3, 'Work', '2023-01-01T00:00:00Z'), (2, 9999, 'Work', "
                "'2023-01-02T00:00:00Z'), "
                "(3, 10, 'Personal', '2023-01-03T00:00:00Z'), (4, NULL, 'General', "
                "'2023-01-04T00:00:00Z'), "
                "(5, 50, NULL, '2023-01-05T00:00:00Z');"
                "INSERT INTO tags (id, name, created_at) VALUES (1, 'red', 't'), (2, 'blue', 't'), "
                "(3, 'green', 't');"
                "INSERT INTO favorite_tags (favorite_id, tag_id, created_at) VALUES "
                "(1, 1, 'l1'), (2, 1, 'l2'), (2, 2, 'l3'), (3, 2, 'l4'), (3, 3, 'l5'), (5, 3, "
                "'l6');"
                "INSERT INTO vault_items (label, content_enc, created_at) VALUES ('v', x'00', "
                "'t');");
            tx.commit();
        }
        // A time far in the past tells a copy that kept the file's time from one stamped when it
        // was made.
        const QDateTime oldTime(QDate(2020, 6, 1), QTime(8, 0), Qt::UTC);
        {
            // QFile can set a time only on an open file. The block closes it again before init_db
            // needs it.
            QFile file(f.dbPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(oldTime, QFileDevice::FileModificationTime));
        }
        // Read after the last preparation and before the first opening; this is the reference that
        // each safety copy is compared with.
        const QByteArray oldBytes = test::readFile(f.dbPath());

        LogCapture log;
        f.db().init_db();

        // Every history row survives with its content; both hashes are filled.
        QCOMPARE(f.itemCount(), qint64(OLD_ROWS));
        const QList<QVariantMap> items = f.rows("SELECT * FROM clipboard_items ORDER BY id");
        for (int id = 1; id <= OLD_ROWS; ++id) {
            const QVariantMap& row = items.at(id - 1);
            QCOMPARE(row.value(QStringLiteral("id")).toInt(), id);
            if (isImageRow(id)) {
                QCOMPARE(row.value(QStringLiteral("content_blob")).toByteArray(), oldImage(id));
                // No normalised hash is expected for an image, since there is no text to
                // normalise: the column stays NULL, which reads as an invalid QVariant.
                QVERIFY(!row.value(QStringLiteral("normalized_hash")).isValid());
                // The expected values come from the program's own hash functions, so this shows
                // that back-filled rows carry the hashes those functions give, which finding a
                // duplicate of an old entry depends on.
                QCOMPARE(hex_of(row.value(QStringLiteral("content_hash"))),
                         *content_digest(std::nullopt, oldImage(id)));
            } else {
                QCOMPARE(row.value(QStringLiteral("content_text")).toString(), oldText(id));
                QCOMPARE(hex_of(row.value(QStringLiteral("normalized_hash"))),
                         normalized_hash(oldText(id)));
                QCOMPARE(hex_of(row.value(QStringLiteral("content_hash"))),
                         *content_digest(oldText(id), std::nullopt));
            }
            QCOMPARE(row.value(QStringLiteral("is_sensitive")).toInt(), 0);
            // Filling in hashes is not an edit, so updated_at stays NULL for migrated rows.
            QVERIFY(!row.value(QStringLiteral("updated_at")).isValid());
        }

        // Favorites whose history row exists survive as copies, in order, with new ids.
        const QList<QVariantMap> favorites = f.rows(
            "SELECT id, item_id, category, content_type, content_text, content_blob, "
            "source_app, created_at, size_bytes, use_count, color FROM favorites ORDER BY id");
        // Of the five old favorites, number 2 points to the absent row 9999 and number 4 to NULL.
        // Neither has content to copy, so three remain.
        QCOMPARE(favorites.size(), 3);
        // Old favorites 1, 3 and 5 in order. The last had a NULL category, which becomes
        // "General", and it belongs to row 50, an image, so copying a blob is covered as well as
        // copying text.
        const QList<qint64> itemIds{3, 10, 50};
        const QStringList categories{QStringLiteral("Work"), QStringLiteral("Personal"),
                                     QStringLiteral("General")};
        for (int i = 0; i < 3; ++i) {
            const QVariantMap& fav = favorites.at(i);
            const qint64 itemId = itemIds.at(i);
            QCOMPARE(fav.value(QStringLiteral("id")).toInt(), i + 1);
            QCOMPARE(fav.value(QStringLiteral("item_id")).toLongLong(), itemId);
            QCOMPARE(fav.value(QStringLiteral("category")).toString(), categories.at(i));
            const QVariantMap& source = items.at(itemId - 1);
            for (const char* column : {"content_type", "content_text", "content_blob", "source_app",
                                       "created_at", "size_bytes"})
                QCOMPARE(fav.value(QLatin1String(column)), source.value(QLatin1String(column)));
            QCOMPARE(fav.value(QStringLiteral("use_count")).toInt(), 0);
        }
        // Links moved with their favorites (old 3 -> new 2, old 5 -> new 3); old 2's are gone.
        QCOMPARE(flat(f.rows("SELECT * FROM favorite_tags ORDER BY favorite_id, tag_id"),
                      {QStringLiteral("favorite_id"), QStringLiteral("tag_id"),
                       QStringLiteral("created_at")}),
                 (QStringList{QStringLiteral("1|1|l1"), QStringLiteral("2|2|l4"),
                              QStringLiteral("2|3|l5"), QStringLiteral("3|3|l6")}));
        // Renaming a table in SQLite can also rewrite the references other tables hold to it.
        // After favorites has been rebuilt, the links must name the final table and not a
        // temporary one.
        QCOMPARE(f.scalar("SELECT \"table\" FROM pragma_foreign_key_list('favorite_tags') "
                          "WHERE \"from\" = 'favorite_id'")
                     .toString(),
                 QStringLiteral("favorites"));
        QVERIFY(!f.scalar("PRAGMA foreign_key_check").isValid());
        // Proves that the cascade works and is not just declared: deleting favorite 2 has to take
        // its links to tags 2 and 3 with it.
        f.db().transaction(
            [](SqliteConnection& c) { c.exec("DELETE FROM favorites WHERE id = 2"); });
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM favorite_tags WHERE favorite_id = 2").toInt(), 0);

        // The rest of the schema is current, the index works and the counter moves.
        QCOMPARE(names(f, "trigger"), TRIGGERS);
        QCOMPARE(names(f, "index").filter(QRegularExpression(QStringLiteral("^idx_"))), INDEXES);
        QCOMPARE(f.scalar("PRAGMA user_version").toInt(), Database::SCHEMA_VERSION);
        // 450 - 450 / 50 = 441: the nine images have no text and must not be found.
        QCOMPARE(ftsMatch(f, QStringLiteral("entry")).size(), OLD_ROWS - OLD_ROWS / 50);
        QCOMPARE(ftsMatch(f, QStringLiteral("449")), QList<qint64>{449});
        // The old vault table had no category column, so its row takes the default.
        QCOMPARE(f.scalar("SELECT category FROM vault_items").toString(),
                 QStringLiteral("Personal"));
        // Hashes were filled in for 450 rows, yet the counter stands at 0: the migration's own
        // writes are not counted as changes to the history.
        QCOMPARE(f.revision(), 0);

        // One safety copy per family, each the untouched old file with its time.
        const QStringList copies = folderEntries(f.recoveryDir());
        QCOMPARE(copies.size(), SAFETY_LABELS.size());
        for (const QString& label : SAFETY_LABELS) {
            // The anchors and fixed digit counts accept only label, eight digits and six digits.
            // QCOMPARE leaves the function when it fails, so first() below is never called on an
            // empty list.
            const QStringList matching =
                copies.filter(QRegularExpression(QStringLiteral("^%1-\\d{8}-\\d{6}$").arg(label)));
            QCOMPARE(matching.size(), 1);
            const QString copy =
                QDir(f.recoveryDir()).filePath(matching.first() + QStringLiteral("/data.db"));
            // All four copies must equal the file as it was before the opening, so each has to be
            // taken before any migration step writes to it.
            QCOMPARE(test::readFile(copy), oldBytes);
            QCOMPARE(QFileInfo(copy).lastModified().toUTC(), oldTime);
        }
        QVERIFY(log.contains(QStringLiteral("INFO Pre-expansion database backup created: ")));
        QVERIFY(log.contains(QStringLiteral("INFO Pre-Stack-session database backup created: ")));
        QVERIFY(log.contains(
            QStringLiteral("INFO Migrating favorites table to persistent snapshot schema...")));
        QVERIFY(log.contains(
            QStringLiteral("INFO Favorites snapshot migration complete: 3 row(s) preserved.")));
        QVERIFY(log.contains(
            QStringLiteral("INFO Migrated clipboard_items: added updated_at column.")));
        // The rebuilt table has display_title already.
        QVERIFY(!log.contains(QStringLiteral("display_title")));
    }

    // The row is inserted while the two insert triggers are gone, so it is neither indexed nor
    // counted. Creating the triggers again would cover later rows only; the index has to be
    // rebuilt for this one.
    void removedTriggersAreRecreatedAndTheIndexRebuilt() {
        StoreFixture f;
        f.db().init_db();
        f.addText(QStringLiteral("kept words"));
        f.dropDb();
        rawExec(f.dbPath(),
                "DROP TRIGGER clipboard_items_revision_ai; DROP TRIGGER clips_fts_ai;"
                "INSERT INTO clipboard_items (content_type, content_text, created_at) "
                "VALUES ('text', 'unindexed words', '2024-01-01T00:00:00Z');");

        LogCapture log;
        f.db().init_db();
        QCOMPARE(names(f, "trigger"), TRIGGERS);
        // Row 2 is the one added behind the triggers' back, and only a rebuild can make it
        // searchable.
        QCOMPARE(ftsMatch(f, QStringLiteral("words")), (QList<qint64>{1, 2}));
        // Only the step that repairs the triggers has work to do, so only its own safety copy is
        // made.
        QCOMPARE(folderEntries(f.recoveryDir()).size(), 1);
        QVERIFY(folderEntries(f.recoveryDir())
                    .first()
                    .startsWith(QStringLiteral("pre-history-tracking-")));
        // The rebuild belongs to restoring the triggers; it does not come from a failed integrity
        // check, which would log a line with "FTS".
        QVERIFY(!log.contains(QStringLiteral("FTS")));
    }

    // A file whose delete triggers took every deleted row's words out at once gets the ones
    // that leave them to a clear rebuilding the indexes; such a clear then leaves both whole.
    void earlierDeleteTriggersAreReplaced() {
        StoreFixture f;
        f.db().init_db();
        for (int i = 0; i < 50; ++i)
            f.addText(QStringLiteral("old words %1").arg(i));
        f.dropDb();
        // The old triggers have the same names as the current ones, so init_db cannot tell them
        // apart by name and has to look at their SQL.
        rawExec(f.dbPath(),
                "DROP TRIGGER clips_fts_ad; DROP TRIGGER clips_trigram_ad;"
                "CREATE TRIGGER clips_fts_ad AFTER DELETE ON clipboard_items "
                "WHEN COALESCE(length(old.content_text), 0) <= 65536 "
                "OR EXISTS (SELECT 1 FROM clips_fts_docsize WHERE id = old.id) BEGIN "
                "INSERT INTO clips_fts (clips_fts, rowid, content_text) "
                "VALUES ('delete', old.id, COALESCE(old.content_text, '')); END;"
                "CREATE TRIGGER clips_trigram_ad AFTER DELETE ON clipboard_items "
                "WHEN old.id >= (SELECT indexed_from FROM clips_trigram_progress WHERE id = 1) "
                "AND COALESCE(length(old.content_text), 0) <= 65536 BEGIN "
                "INSERT INTO clips_trigram (clips_trigram, rowid, content_text, source_app) "
                "VALUES ('delete', old.id, old.content_text, old.source_app); END;");

        f.db().init_db();
        QCOMPARE(names(f, "trigger"), TRIGGERS);
        // The names matched even before the opening, so the bodies are searched for a word that
        // the old ones lack.
        for (const QString& name : {QStringLiteral("clips_fts_ad"), QStringLiteral("clips_trigram_ad")})
            QVERIFY(f.scalar("SELECT sql FROM sqlite_master WHERE name = ?", name)
                        .toString()
                        .contains(QStringLiteral("history_clear_reindex")));
        // One pinned row, so the clear removes 49 of the 50 and something is left for the indexes
        // to hold.
        f.db().set_pin_states({{7, true}});
        QCOMPARE(f.db().clear_unpinned_detailed().count, 49);
        f.db().transaction([](SqliteConnection& c) {
            // With rank 1, FTS5 also compares the index with the table its text comes from. A
            // difference is an SQL error, which throws and fails the test, so no result has to be
            // read.
            c.exec("INSERT INTO clips_fts (clips_fts, rank) VALUES ('integrity-check', 1)");
            c.exec("INSERT INTO clips_trigram (clips_trigram, rank) VALUES ('integrity-check', 1)");
        });
        QCOMPARE(ftsMatch(f, QStringLiteral("words")), QList<qint64>{7});
    }

    // Hash indexes that held the whole hashes are made again on their first bytes, in a
    // fraction of the room, and still find a copy again and a near duplicate.
    void hashIndexesOfWholeHashesAreMadeAgain() {
        constexpr int ROWS = 1000;  // the history limit
        StoreFixture f;
        f.db().init_db();
        for (int i = 0; i < ROWS; ++i)
            f.addText(QStringLiteral("entry %1 of the old file").arg(i));
        f.dropDb();
        rawExec(f.dbPath(),
                "DROP INDEX idx_content_hash_prefix; DROP INDEX idx_normalized_hash_prefix;"
                "CREATE INDEX idx_content_hash ON clipboard_items(content_hash);"
                "CREATE INDEX idx_normalized_hash ON clipboard_items(normalized_hash);");

        f.db().init_db();
        QCOMPARE(names(f, "index").filter(QRegularExpression(QStringLiteral("^idx_"))), INDEXES);
        // dbstat lists the pages of each index, and their sizes add up to the room it takes. The
        // bound of 24 bytes a row allows 24,000 bytes for the 1000 rows.
        for (const QString& index : {QStringLiteral("idx_content_hash_prefix"), QStringLiteral("idx_normalized_hash_prefix")}) {
            const qint64 bytes = f.scalar("SELECT SUM(pgsize) FROM dbstat WHERE name = ?", index).toLongLong();
            QVERIFY2(bytes < 24 * ROWS, qPrintable(index + QStringLiteral(": %1 bytes").arg(bytes)));
        }
        // Also compares each index with its table, so a rebuilt index with missing or surplus
        // entries is found here.
        QCOMPARE(f.scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        const qint64 kept = f.scalar("SELECT id FROM clipboard_items WHERE content_text = ?",
                                     QStringLiteral("entry 567 of the old file"))
                                .toLongLong();
        // Adding the same text again must return the id of the existing row, which is the lookup
        // by exact content hash.
        QCOMPARE(f.addText(QStringLiteral("entry 567 of the old file")), kept);
        AddItemOptions near;
        // Differs from the stored text only in whitespace. The exact hash does not match, so the
        // row can be found only through the normalised one, which use_normalized_duplicate turns
        // on.
        near.content_text = QStringLiteral("  entry 567   of the old file\n");
        near.use_normalized_duplicate = true;
        QCOMPARE(f.db().add_item(QStringLiteral("text"), 30, near), kept);
        QCOMPARE(f.itemCount(), qint64(ROWS));
    }

    // The opening of a current file leaves the check to check_full_text_index, which the
    // start runs once the program is up.
    void damagedFullTextIndexIsRebuilt() {
        StoreFixture f;
        f.db().init_db();
        f.addText(QStringLiteral("real words"));
        f.dropDb();
        // Writes to the index alone: entry 77 has no history row behind it, so index and table
        // disagree.
        rawExec(f.dbPath(), "INSERT INTO clips_fts (rowid, content_text) VALUES (77, 'ghost')");

        LogCapture log;
        f.db().init_db();
        QStringList damage;
        f.db().set_damage_handler([&damage](const QString& error) { damage.append(error); });
        // Opening neither notices nor mends the entry; the next line still finds it. That keeps
        // the cost of a full check out of the opening.
        QVERIFY(!log.contains(QStringLiteral("FTS")));
        QCOMPARE(ftsMatch(f, QStringLiteral("ghost")), QList<qint64>{77});
        f.db().check_full_text_index();
        QVERIFY(log.contains(QStringLiteral("WARNING FTS integrity check failed; rebuilding: ")));
        // The rest of the file is checked as well.
        QCOMPARE(damage, QStringList{QStringLiteral("FTS integrity check failed")});
        // The second check finds the rebuilt index in order, so the handler is not told again and
        // the count stays at 1.
        f.db().check_full_text_index();
        QCOMPARE(damage.size(), 1);
        QVERIFY(ftsMatch(f, QStringLiteral("ghost")).isEmpty());
        // The rebuild takes its words from the history table, so the real row is found again and
        // the ghost is gone.
        QCOMPARE(ftsMatch(f, QStringLiteral("real")), QList<qint64>{1});
        f.db().transaction([](SqliteConnection& c) {
            c.exec("INSERT INTO clips_fts (clips_fts, rank) VALUES ('integrity-check', 1)");
        });
        QVERIFY(!QFileInfo::exists(f.recoveryDir()));
    }

    // Reads and writes that find the file damaged tell the damage handler; other errors do
    // not.
    void damageIsToldToTheHandler() {
        StoreFixture f;
        f.db().init_db();
        f.addText(QStringLiteral("words"));
        QStringList damage;
        f.db().set_damage_handler([&damage](const QString& error) { damage.append(error); });
        // A NULL in a NOT NULL column is an error in the statement, not in the file, so it throws
        // without reaching the handler.
        QVERIFY_THROWS_EXCEPTION(SqliteError, f.db().transaction([](SqliteConnection& c) {
            c.exec("INSERT INTO clipboard_items (content_type) VALUES (NULL)");
        }));
        QVERIFY(damage.isEmpty());

        // Closing first matters: an open connection could go on answering from pages it has
        // already read.
        f.db().close();
        {
            QFile file(f.dbPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // An SQLite file begins with a header of 100 bytes, so this overwrites exactly that
            // and the file is no longer recognised as a database.
            QCOMPARE(file.write(QByteArray(100, 'x')), qint64(100));
        }
        // The store opens the file again by itself on the next call. The read here and the write
        // below must each throw and each add one message.
        QVERIFY_THROWS_EXCEPTION(SqliteError, f.db().item_count());
        QCOMPARE(damage.size(), 1);
        AddItemOptions copy;
        copy.content_text = QStringLiteral("lost?");
        QVERIFY_THROWS_EXCEPTION(SqliteError, f.db().add_item(QStringLiteral("text"), 5, copy));
        QCOMPARE(damage.size(), 2);
        QVERIFY2(damage.last().contains(QStringLiteral("not an SQLite database")), qPrintable(damage.last()));
    }

    // The check reads the whole index into the writing connection's cache; what no statement
    // uses afterwards is freed, and the store reads on as before.
    void cachedPagesAreFreedAfterTheCheck() {
        StoreFixture f;
        f.db().init_db();
        // One recursive statement makes 3000 rows, and the insert triggers index them. The 80
        // random hex digits give each row a word of its own, which makes the index large enough to
        // fill the cache noticeably.
        f.db().transaction([](SqliteConnection& c) {
            c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                   "INSERT INTO clipboard_items (content_type, content_text, created_at, size_bytes) "
                   "SELECT 'text', 'words to index ' || i || ' ' || hex(randomblob(40)), "
                   "'2024-05-01T12:00:00Z', 100 FROM n");
        });
        // Asks through transaction() because the cache belongs to a single connection and the
        // writing one is meant. SQLite reports the memory held by its page cache in bytes.
        const auto cache_used = [&f] {
            return f.db().transaction([](SqliteConnection& c) {
                int used = 0;
                int highest = 0;
                sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
                return used;
            });
        };
        f.db().check_full_text_index();
        const int filled = cache_used();
        // Without this lower bound the test could pass on a cache that was never filled.
        QVERIFY2(filled > 512 * 1024, qPrintable(QString::number(filled)));
        f.db().release_cached_pages();
        // The measurement opens a transaction of its own, which may read pages back in, so the
        // limit is a quarter of the earlier amount and not zero.
        QVERIFY2(cache_used() < filled / 4, qPrintable(QString::number(cache_used())));
        QCOMPARE(ftsMatch(f, QStringLiteral("index")).size(), 3000);
    }

    void unusableFileIsRefusedAndLeftUntouched_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("keep");  // bytes of a real database file to keep, or -1
        // 32 bytes repeated 200 times are 6400 bytes, far more than a header, so this file must be
        // refused for what it says and not for its length.
        QTest::newRow("not sqlite")
            << QByteArray("just some notes, not a database\n").repeated(200) << -1;
        // 60 bytes end within the 100-byte header, while 2000 keep the header whole and valid but
        // cut the page it describes.
        QTest::newRow("cut inside the header") << QByteArray() << 60;
        QTest::newRow("cut inside the first page") << QByteArray() << 2000;
    }
    void unusableFileIsRefusedAndLeftUntouched() {
        QFETCH(QByteArray, content);
        QFETCH(int, keep);
        StoreFixture f;
        if (keep >= 0) {
            // The cut files start as a real database; compacting and dropping it come before the
            // read, so that the start of the main file can be taken as it is.
            f.db().init_db();
            f.addText(QStringLiteral("some text"));
            f.db().compact_storage();
            f.dropDb();
            content = test::readFile(f.dbPath()).left(keep);
            // A log file left beside the shortened database could supply the pages that were cut
            // off. Removing both also means that any found at the end were made by init_db.
            QFile::remove(f.dbPath() + QStringLiteral("-wal"));
            QFile::remove(f.dbPath() + QStringLiteral("-shm"));
        }
        test::writeFile(f.dbPath(), content);

        LogCapture log;
        // Caught by hand because both the error code and the start of the message are checked.
        try {
            f.db().init_db();
            QFAIL("init_db accepted an unusable file");
        } catch (const SqliteError& e) {
            QCOMPARE(e.code(), SQLITE_NOTADB);
            QVERIFY2(
                QString::fromUtf8(e.what()).startsWith(QStringLiteral("Cannot open database ")),
                e.what());
        }
        // Releases the file before its bytes and neighbours are examined. The content must be
        // unchanged, with no log files and no recovery folder left behind.
        f.dropDb();
        QCOMPARE(test::readFile(f.dbPath()), content);
        QVERIFY(!QFileInfo::exists(f.dbPath() + QStringLiteral("-wal")));
        QVERIFY(!QFileInfo::exists(f.dbPath() + QStringLiteral("-shm")));
        QVERIFY(!QFileInfo::exists(f.recoveryDir()));
        // A safety copy that cannot be made is only logged as skipped; the caller learns of the
        // bad file from the exception.
        QVERIFY(log.contains(
            QStringLiteral("WARNING Pre-expansion backup skipped: Cannot open database")));
    }

    // Follows one counter through the whole test: 4 after four inserts, 5 after a pin, 6 and 7
    // after two text updates, 10 after three deletions.
    void revisionCountsRowsInTheirTransaction() {
        StoreFixture f;
        f.db().init_db();
        const qint64 a = f.addText(QStringLiteral("first words"));
        const qint64 b = f.addText(QStringLiteral("second words"));
        const qint64 c = f.addText(QStringLiteral("third words"));
        f.addText(QStringLiteral("fourth words"));
        QCOMPARE(f.revision(), 4);

        // A pin change and an unchanged text count once each and leave the index alone.
        const QByteArray index = ftsIndexState(f);
        f.db().set_pin_states({{a, true}});
        QCOMPARE(f.revision(), 5);
        QVERIFY(f.db().update_text(b, QStringLiteral("second words")));
        QCOMPARE(f.revision(), 6);
        // Rewriting the index for a pin change or an identical text would be wasted work, so the
        // stored blocks must be the same bytes.
        QCOMPARE(ftsIndexState(f), index);

        QVERIFY(f.db().update_text(b, QStringLiteral("changed text")));
        QCOMPARE(f.revision(), 7);
        QCOMPARE(ftsMatch(f, QStringLiteral("changed")), QList<qint64>{b});
        // An update has to take the old words out of the index as well as put the new ones in.
        QVERIFY(!ftsMatch(f, QStringLiteral("second")).contains(b));

        QCOMPARE(f.db().delete_items({a, b, c}), 3);
        // One call deleted three rows and the counter went from 7 to 10, so it counts rows and not
        // statements or calls.
        QCOMPARE(f.revision(), 10);
        // Only the fourth row is left with "words".
        QCOMPARE(ftsMatch(f, QStringLiteral("words")).size(), 1);

        // Rolled back with the rows it counted.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.db().transaction([](SqliteConnection& conn) {
            conn.exec(
                "INSERT INTO clipboard_items (content_type, created_at) VALUES ('text', 'x')");
            // The insert has already raised the counter inside the transaction. The exception
            // leaves the callback, and both the row and the count must be undone.
            throw std::runtime_error("abandon");
        }));
        QCOMPARE(f.revision(), 10);
        QCOMPARE(f.itemCount(), 1);
    }

    void failedScopeRollsBackAndTheConnectionStaysUsable() {
        StoreFixture f;
        f.db().init_db();
        AddItemOptions o;
        o.content_text = QStringLiteral("x");
        // The type "html" is refused with an SQL error; neither a row nor a counted change may
        // remain.
        QVERIFY_THROWS_EXCEPTION(SqliteError, f.db().add_item(QStringLiteral("html"), 1, o));
        QCOMPARE(f.itemCount(), 0);
        QCOMPARE(f.revision(), 0);
        // Shows that no transaction was left open by the failure. After close(), the next call
        // likewise opens the file again without another init_db.
        QVERIFY(f.addText(QStringLiteral("after")) > 0);
        f.db().close();
        QVERIFY(f.addText(QStringLiteral("after close")) > 0);
        QCOMPARE(f.itemCount(), 2);
    }

    void casefoldIsAvailableInSql() {
        StoreFixture f;
        f.db().init_db();
        // More than lower case: the sharp s becomes "ss" and the accents are dropped, so a search
        // typed without them can match.
        QCOMPARE(f.scalar("SELECT CASEFOLD(?)", QString::fromUtf16(u"Straße ÉTÉ")).toString(),
                 QStringLiteral("strasse ete"));
        // A NULL argument gives an empty text; the second check tells that from having no value at
        // all.
        QCOMPARE(f.scalar("SELECT CASEFOLD(NULL)").toString(), QString());
        QVERIFY(f.scalar("SELECT CASEFOLD(NULL)").isValid());
        QCOMPARE(f.scalar("SELECT CASEFOLD(12)").toString(), QStringLiteral("12"));
        // Both sides are folded, so "b" is found in "ABC". The C++ literal '\\' is a single
        // backslash in SQL, the character that escapes wildcards in the pattern.
        QCOMPARE(f.scalar("SELECT CASEFOLD('ABC') LIKE ? ESCAPE '\\'",
                          like_pattern(search_fold(QStringLiteral("b"))))
                     .toInt(),
                 1);
    }

    void appMetadata() {
        StoreFixture f;
        f.db().init_db();
        // An invalid value and an empty key are both passed over silently, so no row is written.
        f.db().set_app_metadata(
            {{QStringLiteral("a"), QVariant()}, {QString(), QStringLiteral("x")}});
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM app_metadata").toInt(), 0);
        const qint64 revision = f.revision();

        f.db().set_app_metadata({{QStringLiteral("vault_salt"), QStringLiteral("s1")},
                                 {QStringLiteral("n"), 5},
                                 {QStringLiteral("skip"), QVariant()}});
        // A minute later only vault_salt is written again. It gets 12:01:00 while n keeps
        // 12:00:00, which shows that a call touches just the keys it is given.
        f.clock.advance_secs(60);
        f.db().set_app_metadata({{QStringLiteral("vault_salt"), QStringLiteral("s2")}});
        // Values come back as text: the number 5 was stored and "5" is read.
        QCOMPARE(f.db().get_app_metadata(),
                 (QMap<QString, QString>{{QStringLiteral("vault_salt"), QStringLiteral("s2")},
                                         {QStringLiteral("n"), QStringLiteral("5")}}));
        // A key that was asked for but does not exist is left out of the result, not returned
        // empty.
        QCOMPARE(f.db().get_app_metadata({QStringLiteral("n"), QStringLiteral("absent")}),
                 (QMap<QString, QString>{{QStringLiteral("n"), QStringLiteral("5")}}));
        QCOMPARE(flat(f.rows("SELECT key, updated_at FROM app_metadata ORDER BY key"),
                      {QStringLiteral("key"), QStringLiteral("updated_at")}),
                 (QStringList{QStringLiteral("n|2024-05-01T12:00:00Z"),
                              QStringLiteral("vault_salt|2024-05-01T12:01:00Z")}));
        // The counter tracks history rows, so writing metadata must not move it.
        QCOMPARE(f.revision(), revision);
    }
};

}  // namespace test_database_schema

// The class is declared in a .cpp file, so the .moc file with the code that Q_OBJECT needs has to
// be included here, after the class.
QUARLO_TEST_GUILESS_MAIN(test_database_schema::TestDatabaseSchema)
#include "test_database_schema.moc"
