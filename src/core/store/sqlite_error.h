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

}  // namespace quarlo
