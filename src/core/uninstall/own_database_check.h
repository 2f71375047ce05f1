#pragma once

#include <QString>

namespace quarlo {

/// True when `path` is an SQLite file that holds this program's history tables. The file is
/// only read, never opened as a database, and the test looks at the raw schema rows (in the
/// file and in its "-wal" companion), so a damaged history database is still recognised.
bool is_own_database_file(const QString& path);

}  // namespace quarlo
