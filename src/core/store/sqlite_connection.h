#pragma once
// One SQLite connection (the raw handle behind the store, and the short-lived connections of
// checks and tests). Closed on destruction.

#include "core/store/sqlite_statement.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3;

namespace quarlo {

class SqliteConnection {
public:
    enum class Mode { ReadWriteCreate, ReadOnly };

    /// Opens `path`; throws SqliteError when SQLite refuses it.
    SqliteConnection(const QString& path, Mode mode, int busy_timeout_ms);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    /// Runs one or more statements, each committing by itself outside a transaction.
    void exec(const QByteArray& sql);
    SqliteStatement prepare(const QByteArray& sql);
    /// The first column of the first row; an invalid QVariant when there is no row.
    template <class... Values>
    QVariant scalar(const QByteArray& sql, const Values&... values) {
        SqliteStatement statement = prepare(sql);
        statement.bind_all(values...);
        return statement.step() ? statement.column(0) : QVariant();
    }

    /// Rows changed by the latest INSERT, UPDATE or DELETE (triggers not counted).
    qint64 changes() const;
    /// Rows changed since the connection opened, triggers included.
    qint64 total_changes() const;
    qint64 last_insert_rowid() const;
    bool in_transaction() const;
    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }

    /// Closes the handle; throws SqliteError when SQLite refuses. The object is unusable after.
    void close();

private:
    QString path_;
    sqlite3* db_ = nullptr;
};

}  // namespace quarlo
