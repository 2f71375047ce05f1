#pragma once

#include <QString>

namespace quarlo {

/// Which kinds of rows to remove from the database.
struct DatabaseKinds {
    bool history = false;
    bool saved = false;
    bool vault = false;
};

/// Empties the tables of the chosen kinds in one transaction (each table only when it
/// exists), with secure deletion on, then compacts the file. Throws CleanupError naming the
/// file when SQLite fails, for example while another program holds the database.
void empty_database_tables(const QString& db_path, const DatabaseKinds& kinds);

}  // namespace quarlo
