/*
 * Turns a failed SQLite call into an exception, first taking any file name the open guard left on
 * this thread.
 */
#include "core/store/sqlite_error.h"

#include "core/store/sqlite_open_guard.h"
#include "utils/foreign_file_error.h"

namespace quarlo {

void throw_sqlite_error(int code, const std::string& message) {
    if (const QString refused = take_refused_sqlite_file(); !refused.isEmpty())
        throw ForeignFileError(refused);
    throw SqliteError(code, message);
}

}  // namespace quarlo
