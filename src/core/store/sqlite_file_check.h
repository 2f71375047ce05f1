#pragma once

#include <QString>

namespace quarlo {

/// Throws SqliteError (SQLITE_NOTADB) when `path` holds something SQLite must not open for
/// writing: a file that is not an SQLite database, or one cut short inside its first page
/// (SQLite would take such a file for an empty database and write a new one over it).
/// A missing or empty file passes: it becomes a new database.
void check_sqlite_file(const QString& path);

}  // namespace quarlo
