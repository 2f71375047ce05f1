#include "core/store/stored_hash.h"

#include <QList>

#include "core/store/sqlite_connection.h"
#include "core/store/sqlite_statement.h"

namespace quarlo {
namespace {

constexpr qsizetype HEX_DIGITS = 64;

bool is_hex_digest(const QString& text) {
    if (text.size() != HEX_DIGITS)
        return false;
    for (const QChar ch : text) {
        if (!((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f')))
            return false;
    }
    return true;
}

// Text sorts before every blob, so the rows still holding text are one range of each index.
constexpr const char* HASH_COLUMNS[] = {"content_hash", "normalized_hash"};

// The indexes of the whole hashes go; under their names an earlier version finds them again
// as it expects them.
struct HashIndex {
    const char* name;
    const char* column;
    const char* whole;
};
constexpr HashIndex HASH_INDEXES[] = {
    {"idx_normalized_hash_prefix", "normalized_hash", "idx_normalized_hash"},
    {"idx_content_hash_prefix", "content_hash", "idx_content_hash"}};

// Four bytes tell 100 000 hashes apart but for a pair or so; a lookup then reads both rows.
QByteArray head_of(const QByteArray& value) {
    return "substr(" + value + ", 1, 4)";
}

QByteArray parameter(int number) {
    return "?" + QByteArray::number(number);
}

QByteArray heads_of_parameters(int first) {
    return head_of(parameter(first)) + ", " + head_of(parameter(first + 1));
}

QByteArray parameters(int first) {
    return parameter(first) + ", " + parameter(first + 1);
}

}  // namespace

QVariant stored_hash(const std::optional<QString>& hash) {
    if (!hash || hash->isNull())
        return {};
    return is_hex_digest(*hash) ? QVariant(QByteArray::fromHex(hash->toLatin1())) : QVariant(*hash);
}

QVariant stored_hash(const QVariant& hash) {
    if (!hash.isValid() || hash.isNull())
        return {};
    // A row read straight from the table already holds the bytes.
    if (hash.typeId() == QMetaType::QByteArray)
        return hash;
    return stored_hash(std::optional(hash.toString()));
}

QByteArray hash_as_text(const QByteArray& column, const QByteArray& name) {
    return "CASE WHEN typeof(" + column + ") = 'blob' THEN lower(hex(" + column + ")) ELSE " +
           column + " END AS " + name;
}

QByteArray hash_matches(const QByteArray& column, int first) {
    return head_of(column) + " IN (" + heads_of_parameters(first) + ") AND " + column + " IN (" +
           parameters(first) + ")";
}

QByteArray hash_matches_or_null(const QByteArray& column, int first) {
    return "(" + head_of(column) + " IN (" + heads_of_parameters(first) + ") OR " +
           hash_missing(column) + ") AND (" + column + " IN (" + parameters(first) + ") OR " +
           column + " IS NULL)";
}

// The first bytes of a value are NULL exactly when the value is.
QByteArray hash_missing(const QByteArray& column) {
    return head_of(column) + " IS NULL";
}

void install_hash_indexes(SqliteConnection& c) {
    for (const HashIndex& index : HASH_INDEXES) {
        c.exec("DROP INDEX IF EXISTS " + QByteArray(index.whole));
        c.exec("CREATE INDEX IF NOT EXISTS " + QByteArray(index.name) + " ON clipboard_items(" +
               head_of(index.column) + ")");
    }
}

bool store_hashes_as_bytes_batch(SqliteConnection& c, int rows) {
    bool more = false;
    for (const char* column : HASH_COLUMNS) {
        const QByteArray name(column);
        QList<std::pair<qint64, QVariant>> found;
        {
            SqliteStatement s =
                c.prepare("SELECT id, " + name + " FROM clipboard_items WHERE " + head_of(name) +
                          " < x'' AND length(" + name + ") = 64 LIMIT ?");
            s.bind_all(rows);
            while (s.step())
                found.append({s.column_int(0), stored_hash(s.column(1))});
        }
        SqliteStatement update =
            c.prepare("UPDATE clipboard_items SET " + name + " = ? WHERE id = ?");
        int converted = 0;
        for (const auto& [id, bytes] : std::as_const(found)) {
            if (bytes.typeId() != QMetaType::QByteArray)
                continue;  // 64 characters but no digest: it stays text
            update.bind_all(bytes, id);
            update.run();
            update.reset();
            ++converted;
        }
        // A batch of texts that are no digests ends the walk rather than meet them again.
        more = more || (converted > 0 && found.size() == rows);
    }
    return more;
}

}  // namespace quarlo
