#pragma once
// What a failure of the store comes from, in the terms the user is told: a full disk, a
// damaged file, or anything else.

#include <exception>

namespace quarlo {

enum class StoreFailureKind { DiskFull, Damaged, Other };

StoreFailureKind store_failure_kind(const std::exception& error);
/// SQLite's (extended) result code names a damaged file: SQLITE_CORRUPT or SQLITE_NOTADB.
bool is_damage_code(int code);

}  // namespace quarlo
