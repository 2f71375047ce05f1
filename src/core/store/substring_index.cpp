#include "core/store/substring_index.h"

#include "core/store/database_log.h"
#include "core/store/sqlite_connection.h"
#include "core/store/sqlite_error.h"
#include "core/store/sqlite_statement.h"
#include "core/store/store_routines.h"

#include <QStringList>

namespace quarlo {
namespace {

// detail=none keeps the index at about half the size of the texts it covers; it cannot match
// phrases, so a text is looked up as the AND of its three-character pieces and every candidate
// is then tested with the same LIKE the search always used. No search ranks by it, so it keeps
// no sizes of its rows (columnsize=0).
//
// Texts over 65 536 characters stay out of it: a megabyte's pieces took 20 ms of its copy,
// and so few rows are that long that a search reads them whole (idx_long_texts finds them).
// The view holds exactly the indexed rows, so FTS5's own checks and rebuild agree with it.
constexpr char INDEX_SCHEMA[] = R"sql(
CREATE VIEW clips_trigram_rows AS
    SELECT id, content_text, source_app FROM clipboard_items
    WHERE COALESCE(length(content_text), 0) <= 65536;
CREATE VIRTUAL TABLE clips_trigram USING fts5(
    content_text, source_app, content='clips_trigram_rows', content_rowid='id',
    tokenize='trigram', detail=none, columnsize=0
);
CREATE TABLE clips_trigram_progress (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    indexed_from INTEGER NOT NULL
);
CREATE INDEX idx_long_texts ON clipboard_items(id) WHERE length(content_text) > 65536;
)sql";

// What an index of an earlier version left; its triggers are replaced with the table.
constexpr char DROP_INDEX[] = R"sql(
DROP TRIGGER IF EXISTS clips_trigram_ai;
DROP TRIGGER IF EXISTS clips_trigram_ad;
DROP TRIGGER IF EXISTS clips_trigram_au;
DROP TABLE IF EXISTS clips_trigram;
DROP TABLE IF EXISTS clips_trigram_progress;
DROP VIEW IF EXISTS clips_trigram_rows;
DROP INDEX IF EXISTS idx_long_texts;
)sql";

// The rows with ids from indexed_from up and texts short enough are in the index (all such
// rows once it is 0); the triggers keep exactly those in step, the batches lower it. A clear
// that rebuilds the index at its end leaves the rows it deletes in it (history_clear.h).
constexpr char INDEX_TRIGGERS[] = R"sql(
CREATE TRIGGER IF NOT EXISTS clips_trigram_ai AFTER INSERT ON clipboard_items
WHEN new.id >= (SELECT indexed_from FROM clips_trigram_progress WHERE id = 1)
    AND COALESCE(length(new.content_text), 0) <= 65536
BEGIN
    INSERT INTO clips_trigram (rowid, content_text, source_app)
        VALUES (new.id, new.content_text, new.source_app);
END;
CREATE TRIGGER IF NOT EXISTS clips_trigram_ad AFTER DELETE ON clipboard_items
WHEN old.id >= (SELECT indexed_from FROM clips_trigram_progress WHERE id = 1)
    AND COALESCE(length(old.content_text), 0) <= 65536
    AND NOT EXISTS (SELECT 1 FROM app_metadata WHERE key = 'history_clear_reindex')
BEGIN
    INSERT INTO clips_trigram (clips_trigram, rowid, content_text, source_app)
        VALUES ('delete', old.id, old.content_text, old.source_app);
END;
CREATE TRIGGER IF NOT EXISTS clips_trigram_au
AFTER UPDATE OF id, content_text, source_app ON clipboard_items
WHEN old.id IS NOT new.id OR old.content_text IS NOT new.content_text
    OR old.source_app IS NOT new.source_app
BEGIN
    INSERT INTO clips_trigram (clips_trigram, rowid, content_text, source_app)
        SELECT 'delete', old.id, old.content_text, old.source_app
        WHERE old.id >= (SELECT indexed_from FROM clips_trigram_progress WHERE id = 1)
            AND COALESCE(length(old.content_text), 0) <= 65536;
    INSERT INTO clips_trigram (rowid, content_text, source_app)
        SELECT new.id, new.content_text, new.source_app
        WHERE new.id >= (SELECT indexed_from FROM clips_trigram_progress WHERE id = 1)
            AND COALESCE(length(new.content_text), 0) <= 65536;
END;
)sql";

// Looking a candidate up costs a few microseconds; above this many, the rows read in the
// list's order reach a page of matches sooner.
constexpr int MOST_CANDIDATES = 4000;
// Any subset of the pieces still gives a superset of the rows: a long pasted text needs no
// more than these.
constexpr int MOST_PIECES = 32;

qint64 indexed_from(SqliteConnection& c) {
    return c.scalar("SELECT indexed_from FROM clips_trigram_progress WHERE id = 1").toLongLong();
}

// The text's three-character pieces as FTS5 strings, each one token of the trigram tokenizer.
QStringList pieces_of(const QList<uint>& points) {
    QStringList pieces;
    for (qsizetype i = 0; i + 3 <= points.size() && pieces.size() < MOST_PIECES; ++i) {
        QString piece = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + i), 3);
        piece.replace(QLatin1Char('"'), QLatin1String("\"\""));
        piece = QLatin1Char('"') + piece + QLatin1Char('"');
        if (!pieces.contains(piece))
            pieces.append(piece);
    }
    return pieces;
}

// Whether a piece is in few enough rows: the rows holding them all are then fewer still. Each
// count stops at the bound, so common pieces cost little; the AND of many common pieces, which
// may be rare or not, is left to the row reads as before.
bool has_rare_piece(SqliteConnection& c, const QStringList& pieces) {
    SqliteStatement count = c.prepare(
        "SELECT COUNT(*) FROM (SELECT 1 FROM clips_trigram WHERE clips_trigram MATCH ? LIMIT ?)");
    for (const QString& piece : pieces) {
        count.bind_all(piece, MOST_CANDIDATES + 1);
        count.step();
        const qint64 rows = count.column_int(0);
        count.reset();
        if (rows <= MOST_CANDIDATES)
            return true;
    }
    return false;
}

}  // namespace

void install_substring_index(SqliteConnection& c) {
    // An index of an earlier version, which held every text or the sizes of its rows, is made
    // again.
    const bool complete = schema_entry_exists(c, "table", "clips_trigram") &&
                          c.scalar("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'clips_trigram'")
                              .toString()
                              .contains(QLatin1String("columnsize=0")) &&
                          schema_entry_exists(c, "table", "clips_trigram_progress") &&
                          schema_entry_exists(c, "view", "clips_trigram_rows") &&
                          schema_entry_exists(c, "index", "idx_long_texts") &&
                          c.scalar("SELECT COUNT(*) FROM clips_trigram_progress").toInt() == 1;
    if (!complete) {
        c.exec(DROP_INDEX);
        c.exec(INDEX_SCHEMA);
        c.exec(
            "INSERT INTO clips_trigram_progress (id, indexed_from) "
            "SELECT 1, COALESCE(MAX(id) + 1, 0) FROM clipboard_items");
        if (const qint64 waiting = c.scalar("SELECT COUNT(*) FROM clipboard_items").toLongLong())
            qCInfo(lcDatabase, "Substring index created; %lld stored row(s) to index.", waiting);
    }
    c.exec(INDEX_TRIGGERS);
}

bool fill_substring_index_batch(SqliteConnection& c, int rows) {
    const qint64 from = indexed_from(c);
    if (from == 0)
        return false;
    SqliteStatement batch = c.prepare(
        "SELECT MIN(id), COUNT(*) FROM "
        "(SELECT id FROM clipboard_items WHERE id < ?1 ORDER BY id DESC LIMIT ?2)");
    batch.bind_all(from, rows);
    batch.step();
    const qint64 lowest = batch.column_int(0);
    const qint64 count = batch.column_int(1);
    if (count > 0) {
        SqliteStatement add = c.prepare(
            "INSERT INTO clips_trigram (rowid, content_text, source_app) "
            "SELECT id, content_text, source_app FROM clips_trigram_rows WHERE id >= ?1 AND id < ?2");
        add.bind_all(lowest, from);
        add.run();
    }
    const qint64 next = count < rows ? 0 : lowest;
    SqliteStatement progress =
        c.prepare("UPDATE clips_trigram_progress SET indexed_from = ? WHERE id = 1");
    progress.bind_all(next);
    progress.run();
    return next != 0;
}

std::optional<QString> substring_candidates(SqliteConnection& c, const QString& text) {
    const QList<uint> points = text.toUcs4();
    if (points.size() < 3 || !text.isValidUtf16() || text.contains(QChar(0)))
        return std::nullopt;
    try {
        if (indexed_from(c) != 0)
            return std::nullopt;
        const QStringList pieces = pieces_of(points);
        if (!has_rare_piece(c, pieces))
            return std::nullopt;
        return pieces.join(QLatin1String(" AND "));
    } catch (const SqliteError& e) {
        // An error that ended the transaction is not the index's alone.
        if (!c.in_transaction())
            throw;
        qCWarning(lcDatabase, "Substring index unusable; reading the rows: %s", e.what());
        return std::nullopt;
    }
}

}  // namespace quarlo
