#include "core/store/sqlite_transaction.h"

#include "core/store/sqlite_connection.h"

namespace quarlo {

SqliteTransaction::SqliteTransaction(SqliteConnection& connection, Kind kind)
    : connection_(connection) {
    connection_.exec(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

SqliteTransaction::~SqliteTransaction() {
    if (open_)
        rollback_quietly();
}

void SqliteTransaction::commit() {
    open_ = false;
    try {
        connection_.exec("COMMIT");
    } catch (...) {
        rollback_quietly();
        throw;
    }
}

void SqliteTransaction::rollback_quietly() {
    // SQLite may already have rolled back by itself (a full disk, an I/O error).
    if (!connection_.in_transaction())
        return;
    try {
        connection_.exec("ROLLBACK");
    } catch (...) {
        // The error that brought us here is the one the caller needs to see.
    }
}

}  // namespace quarlo
