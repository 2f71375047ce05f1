#pragma once
// A history row's two hashes are SHA-256 in hex for everyone who reads the row, and stored as
// their 32 bytes: half the room in the table. Rows written by an earlier version or by another
// program may still hold the hex text; every lookup matches both forms, and the store's filler
// turns the text into bytes. Their indexes hold only the first bytes of each hash, a quarter
// of the room of the whole ones; the rare rows sharing those are told apart by the hash itself.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace quarlo {

class SqliteConnection;

/// What to store for `hash`: its bytes when it is 64 hex digits, the text as given otherwise,
/// NULL for none; bytes stay bytes.
QVariant stored_hash(const std::optional<QString>& hash);
QVariant stored_hash(const QVariant& hash);

/// The SELECT expression that reads `column` (such as "c.content_hash") as hex text, named
/// `name`.
QByteArray hash_as_text(const QByteArray& column, const QByteArray& name);

/// The condition that `column` holds the hash bound as parameter ?`first` (its stored_hash())
/// or ?`first` + 1 (its text), looked up on the column's index.
QByteArray hash_matches(const QByteArray& column, int first);

/// hash_matches(), or `column` is NULL.
QByteArray hash_matches_or_null(const QByteArray& column, int first);

/// The condition that `column` is NULL, looked up on the column's index.
QByteArray hash_missing(const QByteArray& column);

/// Creates both hash indexes in place of those of an earlier version, which held the whole
/// hashes.
void install_hash_indexes(SqliteConnection& c);

/// Stores the hashes of up to `rows` rows that still hold them as text as bytes. False once
/// none are left.
bool store_hashes_as_bytes_batch(SqliteConnection& c, int rows);

}  // namespace quarlo
