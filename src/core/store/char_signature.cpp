/*
 * Condenses the characters of a row's text and source into a 64-bit mask stored beside it, so a
 * search can rule out a row by its mask alone. Rows and search terms go through the same
 * character-to-bit mapping, which is what makes their masks comparable. A NULL signature means
 * "not yet signed": the added column starts that way, and the trigger brings a row back to it when
 * its text or source changes. Installation must therefore come first; after it, single rows are
 * signed by id and the backlog in batches.
 */
#include "core/store/char_signature.h"

#include <QList>

#include "core/store/database_log.h"
#include "core/store/sqlite_connection.h"
#include "core/store/sqlite_statement.h"

namespace quarlo {
namespace {

// Letters take bits 0 to 25, digits 26 to 35, and the other characters share the remaining 28,
// bits 36 to 63.
constexpr int LETTER_BITS = 26;
constexpr int DIGIT_BITS = 10;
constexpr int OTHER_BITS = 64 - LETTER_BITS - DIGIT_BITS;
constexpr qint64 ALL_BITS = -1;

// The list-order indexes end in the id, so the order needs no sort, then in the signature,
// which the scan tests before it reads the row.
constexpr char SIGNATURE_INDEXES[] = R"sql(
CREATE INDEX IF NOT EXISTS idx_created_signature
    ON clipboard_items(created_at, id, char_signature);
CREATE INDEX IF NOT EXISTS idx_pinned_created_signature
    ON clipboard_items(is_pinned, created_at, id, char_signature);
DROP INDEX IF EXISTS idx_created_at;
DROP INDEX IF EXISTS idx_pinned_created;
CREATE INDEX IF NOT EXISTS idx_signature_pending
    ON clipboard_items(id) WHERE char_signature IS NULL;
)sql";

// A changed text or source may no longer be covered by the old signature, whoever changed
// it (another program too): it goes, and our own writes sign the row again at once.
constexpr char SIGNATURE_TRIGGER[] = R"sql(
CREATE TRIGGER IF NOT EXISTS clips_signature_au
AFTER UPDATE OF content_text, source_app ON clipboard_items
WHEN old.content_text IS NOT new.content_text OR old.source_app IS NOT new.source_app
BEGIN
    UPDATE clipboard_items SET char_signature = NULL WHERE id = new.id;
END;
)sql";

// 'C' folds to 'c' and gives bit 2; '7' gives 26 + 7 = 33. A space is hashed: the product wraps at
// 32 bits, its upper half is 50927, and 50927 % 28 = 23 gives bit 59. Stored signatures depend on
// this mapping, and only NULL ones are computed again, so changing it would leave old rows
// disagreeing with new terms.
int bit_of(char32_t point) {
    if (point >= U'A' && point <= U'Z')
        point += U'a' - U'A';
    if (point >= U'a' && point <= U'z')
        return int(point - U'a');
    if (point >= U'0' && point <= U'9')
        return LETTER_BITS + int(point - U'0');
    return LETTER_BITS + DIGIT_BITS + int(((point * 2654435761u) >> 16) % OTHER_BITS);
}

// The signature of `text`, or nullopt when it holds a NUL or half of a surrogate pair: the
// stored text and LIKE's view of it may then differ from the characters seen here.
std::optional<qint64> plain_signature(const QString& text) {
    quint64 bits = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text.at(i).unicode();
        char32_t point = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < size &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            point = QChar::surrogateToUcs4(unit, text.at(++i).unicode());
        } else if (unit == 0 || QChar::isSurrogate(unit)) {
            return std::nullopt;
        }
        bits |= quint64(1) << bit_of(point);
    }
    // Bit 63 may be set, so a signature can be negative; it is a bit mask, not a quantity to
    // compare by size.
    return qint64(bits);
}

std::optional<QString> column_text_or_null(const SqliteStatement& s, int column) {
    return s.column_is_null(column) ? std::nullopt : std::optional(s.column_text(column));
}

bool has_column(SqliteConnection& c) {
    return c.scalar(
                "SELECT COUNT(*) FROM pragma_table_info('clipboard_items') "
                "WHERE name = 'char_signature'")
               .toInt() > 0;
}

}  // namespace

// Where the characters can't be relied on, a row claims every bit, so the mask never rules it out.
qint64 char_signature(const QString& text) {
    return plain_signature(text).value_or(ALL_BITS);
}

qint64 row_char_signature(const std::optional<QString>& text,
                          const std::optional<QString>& source_app) {
    // With both parts null the result is 0, not NULL, so the row still counts as signed.
    return (text ? char_signature(*text) : 0) | (source_app ? char_signature(*source_app) : 0);
}

std::optional<qint64> term_char_signature(const QString& term) {
    return plain_signature(term);
}

void install_char_signatures(SqliteConnection& c) {
    // SQLite's ADD COLUMN has no IF NOT EXISTS and fails on a second run, hence the check. The
    // indexes and the trigger name the column, so they come after it.
    if (!has_column(c)) {
        c.exec("ALTER TABLE clipboard_items ADD COLUMN char_signature INTEGER");
        if (const qint64 waiting = c.scalar("SELECT COUNT(*) FROM clipboard_items").toLongLong())
            qCInfo(lcDatabase, "Character signatures added; %lld stored row(s) to sign.", waiting);
    }
    c.exec(SIGNATURE_INDEXES);
    c.exec(SIGNATURE_TRIGGER);
}

void sign_pending_row(SqliteConnection& c, qint64 id) {
    SqliteStatement pending = c.prepare(
        "SELECT content_text, source_app FROM clipboard_items "
        "WHERE id = ? AND char_signature IS NULL");
    pending.bind_all(id);
    if (!pending.step())
        return;
    // Writing the signature doesn't fire the trigger, which watches only the text and source
    // columns.
    const qint64 signature =
        row_char_signature(column_text_or_null(pending, 0), column_text_or_null(pending, 1));
    SqliteStatement update =
        c.prepare("UPDATE clipboard_items SET char_signature = ? WHERE id = ?");
    update.bind_all(signature, id);
    update.run();
}

// Works from the highest id down. The select ends with its block, before the updates take rows out
// of the partial index it may be reading. A full batch returns true even if it was the last: with
// 500 rows waiting and a batch of 500, the next call finds none and returns false. The batch size
// must be above 0.
bool fill_char_signatures_batch(SqliteConnection& c, int rows) {
    struct Row {
        qint64 id;
        qint64 signature;
    };
    QList<Row> signed_rows;
    {
        SqliteStatement pending = c.prepare(
            "SELECT id, content_text, source_app FROM clipboard_items "
            "WHERE char_signature IS NULL ORDER BY id DESC LIMIT ?");
        pending.bind_all(rows);
        while (pending.step())
            signed_rows.append(
                {pending.column_int(0), row_char_signature(column_text_or_null(pending, 1),
                                                           column_text_or_null(pending, 2))});
    }
    SqliteStatement update =
        c.prepare("UPDATE clipboard_items SET char_signature = ? WHERE id = ?");
    for (const Row& row : std::as_const(signed_rows)) {
        update.bind_all(row.signature, row.id);
        update.run();
        update.reset();
    }
    return signed_rows.size() == rows;
}

}  // namespace quarlo
