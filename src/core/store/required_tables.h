#pragma once
// The tables that make an SQLite file a database of this program: a backup must hold them to
// count as a copy, and a restore candidate to be offered.

#include <QStringList>

namespace quarlo {

class SqliteConnection;

/// Alphabetical; tables or views.
inline const QStringList REQUIRED_TABLES = {
    QStringLiteral("clipboard_items"), QStringLiteral("clips_fts"), QStringLiteral("favorites"),
    QStringLiteral("vault_items")};

/// The required tables the connection's main database lacks, in alphabetical order. Throws
/// SqliteError when the schema cannot be read.
QStringList missing_required_tables(SqliteConnection& c);

}  // namespace quarlo
