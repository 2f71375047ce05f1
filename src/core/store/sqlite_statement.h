#pragma once
// One prepared SQLite statement with Qt-typed binding and reading. Finalised on destruction.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace quarlo {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const QByteArray& sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    /// Binds parameter `index` (1-based). An invalid QVariant binds NULL; QByteArray binds a
    /// blob (empty bytes an empty blob, not NULL); QString binds text (a null QString binds
    /// empty text); bool and integers bind integers; double binds a real.
    SqliteStatement& bind(int index, const QVariant& value);
    /// Binds text that is UTF-8 already, without decoding and encoding it again.
    SqliteStatement& bind_utf8(int index, const QByteArray& utf8);
    /// Binds each value in order from parameter 1; std::nullopt binds NULL.
    template <class... Values>
    SqliteStatement& bind_all(const Values&... values) {
        int index = 1;
        (bind(index++, as_variant(values)), ...);
        return *this;
    }

    /// Steps once: true when a row is ready, false when the statement is done.
    bool step();
    /// Steps to completion, ignoring rows.
    void run();
    /// Makes the statement ready to run again; bindings stay.
    void reset();

    int column_count() const;
    QString column_name(int index) const;
    bool column_is_null(int index) const;
    /// The value by its storage class: NULL an invalid QVariant, INTEGER qint64, REAL double,
    /// TEXT QString, BLOB QByteArray.
    QVariant column(int index) const;
    qint64 column_int(int index) const;
    QString column_text(int index) const;
    QByteArray column_blob(int index) const;
    /// The current row as a map from column name to column().
    QVariantMap row() const;

private:
    template <class T>
    static QVariant as_variant(const std::optional<T>& value) {
        return value ? QVariant::fromValue(*value) : QVariant();
    }
    static QVariant as_variant(std::nullopt_t) { return {}; }
    static QVariant as_variant(const QVariant& value) { return value; }
    template <class T>
    static QVariant as_variant(const T& value) {
        return QVariant::fromValue(value);
    }

    [[noreturn]] void fail(int rc) const;

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace quarlo
