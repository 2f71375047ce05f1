/*
 * Gathers the schema's table and view names in a set and lists the required ones not in it.
 * Lower-casing matters because SQLite ignores case in names while QSet does not.
 */
#include "core/store/required_tables.h"

#include <QSet>

#include "core/store/sqlite_connection.h"

namespace quarlo {

QStringList missing_required_tables(SqliteConnection& c) {
    QSet<QString> present;
    SqliteStatement s =
        c.prepare("SELECT lower(name) FROM sqlite_master WHERE type IN ('table', 'view')");
    while (s.step())
        present.insert(s.column_text(0));
    QStringList missing;
    for (const QString& name : REQUIRED_TABLES) {
        if (!present.contains(name))
            missing.append(name);
    }
    return missing;
}

}  // namespace quarlo
