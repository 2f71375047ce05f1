#pragma once
// An error reported by SQLite, with its extended result code.

#include <stdexcept>
#include <string>

namespace quarlo {

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    /// SQLite's extended result code (SQLITE_BUSY, SQLITE_CONSTRAINT_CHECK, ...).
    int code() const { return code_; }

private:
    int code_;
};

/// Throws SqliteError, or ForeignFileError when SQLite failed because the open guard refused
/// a file on this thread (sqlite_open_guard.h).
[[noreturn]] void throw_sqlite_error(int code, const std::string& message);

}  // namespace quarlo
