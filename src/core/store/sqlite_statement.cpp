/*
 * Wraps one prepared statement: parameters go in by their Qt type, step() moves from row to row,
 * and the column readers look at the row it stopped on. Failed prepare, bind and step calls end in
 * fail(), which adds the SQL to SQLite's message and throws. The connection is only borrowed and
 * must outlive the statement, while the statement handle is owned and finalised here.
 */
#include "core/store/sqlite_statement.h"

#include "core/store/sqlite_error.h"
#include "utils/utf8_text.h"

#include <sqlite3.h>

#include <utility>

namespace quarlo {

// If preparing fails the destructor does not run, but SQLite has then set stmt_ to null, so
// nothing is left to finalise.
SqliteStatement::SqliteStatement(sqlite3* db, const QByteArray& sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

// The source keeps a null handle, which sqlite3_finalize ignores, so the statement is finalised
// once.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

SqliteStatement& SqliteStatement::bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(stmt_, index);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; this local array is
            // gone before the statement runs.
            const QByteArray bytes = value.toByteArray();
            // A null pointer would bind NULL; empty bytes are an empty blob.
            rc = bytes.isEmpty()
                     ? sqlite3_bind_zeroblob(stmt_, index, 0)
                     : sqlite3_bind_blob64(stmt_, index, bytes.constData(),
                                           sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        // QString lands here, as does any type without a case above, by way of its text form.
        default:
            return bind_utf8(index, value.toString().toUtf8());
    }
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

SqliteStatement& SqliteStatement::bind_utf8(int index, const QByteArray& utf8) {
    // The "" keeps the pointer from being null, which would bind NULL instead of empty text.
    const int rc = sqlite3_bind_text64(stmt_, index, utf8.isEmpty() ? "" : utf8.constData(),
                                       sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // fail() does not return, so no value is needed after it.
    fail(rc);
}

void SqliteStatement::run() {
    while (step()) {
    }
}

void SqliteStatement::reset() {
    // The result is ignored because sqlite3_reset repeats the error of the last step, which step()
    // has already thrown.
    sqlite3_reset(stmt_);
}

int SqliteStatement::column_count() const {
    return sqlite3_column_count(stmt_);
}

QString SqliteStatement::column_name(int index) const {
    return QString::fromUtf8(sqlite3_column_name(stmt_, index));
}

bool SqliteStatement::column_is_null(int index) const {
    return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

QVariant SqliteStatement::column(int index) const {
    switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(stmt_, index));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt_, index);
        case SQLITE_TEXT:
            return column_text(index);
        case SQLITE_BLOB:
            return column_blob(index);
        default:
            return {};
    }
}

qint64 SqliteStatement::column_int(int index) const {
    return sqlite3_column_int64(stmt_, index);
}

QString SqliteStatement::column_text(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    // The length is asked for after sqlite3_column_text, since that call may convert the value to
    // UTF-8 and change its size. A NULL column arrives as a null pointer with length 0.
    return text_from_utf8(QByteArrayView(text, sqlite3_column_bytes(stmt_, index)));
}

QByteArray SqliteStatement::column_blob(int index) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, index));
    const int size = sqlite3_column_bytes(stmt_, index);
    // SQLite returns a null pointer for an empty blob; QByteArray("") is empty but not null.
    return size > 0 ? QByteArray(data, size) : QByteArray("");
}

QVariantMap SqliteStatement::row() const {
    QVariantMap out;
    const int n = column_count();
    for (int i = 0; i < n; ++i)
        out.insert(column_name(i), column(i));
    return out;
}

void SqliteStatement::fail(int rc) const {
    // sqlite3_errmsg describes the latest call on the connection, so fail() must run before any
    // other call on it. sqlite3_sql gives the text with its placeholders, not the bound values.
    std::string message = sqlite3_errmsg(db_);
    if (const char* sql = stmt_ ? sqlite3_sql(stmt_) : nullptr)
        message += std::string(" (in: ") + sql + ")";
    throw_sqlite_error(rc, message);
}

}  // namespace quarlo
