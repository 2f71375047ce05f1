/*
 * Sorts exceptions by SQLite result code; anything that is not a SqliteError is Other.
 */
#include "core/store/store_failure_kind.h"

#include "core/store/sqlite_error.h"

#include <sqlite3.h>

namespace quarlo {

bool is_damage_code(int code) {
    // Extended codes keep the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and 267
    // & 0xff is 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

StoreFailureKind store_failure_kind(const std::exception& error) {
    const auto* sqlite = dynamic_cast<const SqliteError*>(&error);
    if (!sqlite)
        return StoreFailureKind::Other;
    if (is_damage_code(sqlite->code()))
        return StoreFailureKind::Damaged;
    if ((sqlite->code() & 0xff) == SQLITE_FULL)
        return StoreFailureKind::DiskFull;
    return StoreFailureKind::Other;
}

}  // namespace quarlo
