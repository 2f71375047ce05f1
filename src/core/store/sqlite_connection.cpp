/*
 * Owns one sqlite3 handle from opening to closing and turns SQLite's failure codes into
 * exceptions. The constructor opens the file and sets the busy timeout, and the other methods work
 * on that handle, so none of them may run after close().
 */
#include "core/store/sqlite_connection.h"

#include "core/store/sqlite_error.h"
#include "core/store/sqlite_open_guard.h"

#include <QFile>

#include <sqlite3.h>

#include <utility>

namespace quarlo {

SqliteConnection::SqliteConnection(const QString& path, Mode mode, int busy_timeout_ms)
    : path_(path) {
    install_sqlite_open_guard();
    take_refused_sqlite_file();
    // The owner serialises every use of the handle with its own lock.
    const int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE |
                      (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY
                                              : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. Its message must be copied
        // before the handle is closed; without a handle, only the general text for the code is
        // left.
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(std::exchange(db_, nullptr));
        throw_sqlite_error(rc, message);
    }
    sqlite3_busy_timeout(db_, busy_timeout_ms);
}

SqliteConnection::~SqliteConnection() {
    // Closing this way waits for statements not yet finalized, and does nothing on the null that
    // close() leaves.
    sqlite3_close_v2(db_);
}

void SqliteConnection::exec(const QByteArray& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw_sqlite_error(sqlite3_extended_errcode(db_), message);
    }
}

SqliteStatement SqliteConnection::prepare(const QByteArray& sql) {
    return SqliteStatement(db_, sql);
}

qint64 SqliteConnection::changes() const {
    return sqlite3_changes64(db_);
}

qint64 SqliteConnection::total_changes() const {
    return sqlite3_total_changes64(db_);
}

qint64 SqliteConnection::last_insert_rowid() const {
    return sqlite3_last_insert_rowid(db_);
}

bool SqliteConnection::in_transaction() const {
    // SQLite switches autocommit off at BEGIN and on again at COMMIT or ROLLBACK.
    return sqlite3_get_autocommit(db_) == 0;
}

void SqliteConnection::close() {
    // Unlike the destructor's call, this one fails with SQLITE_BUSY while a statement is
    // unfinalized; db_ then keeps the handle for the destructor to close.
    const int rc = sqlite3_close(db_);
    if (rc != SQLITE_OK)
        throw SqliteError(rc, sqlite3_errmsg(db_));
    db_ = nullptr;
}

}  // namespace quarlo
