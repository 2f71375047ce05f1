/*
 * Manages the connections behind the store, passes on damage errors and keeps the key/value rows
 * of app_metadata. The writing connection is opened by the first transaction that needs it and
 * kept until close(), while reads borrow read-only connections that the pool makes through a
 * factory given by the constructor. mutex_ guards the writing connection and the cached
 * unprotected count; the damage handler has a mutex of its own, so damage can be reported without
 * the store's lock.
 */
#include "core/store/database.h"

#include "core/store/database_log.h"
#include "core/store/sqlite_error.h"
#include "core/store/sqlite_file_check.h"
#include "core/store/store_failure_kind.h"
#include "core/store/store_routines.h"
#include "utils/clock.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcDatabase, "database")

namespace quarlo {
namespace {

constexpr int BUSY_TIMEOUT_MS = 10000;

// SQL NULL is folded as empty text. An empty result needs the non-null u"" pointer, because
// sqlite3_result_text16 turns a null pointer into SQL NULL.
void casefold_sql(sqlite3_context* context, int, sqlite3_value** args) {
    QString text;
    if (sqlite3_value_type(args[0]) != SQLITE_NULL) {
        const auto* data = static_cast<const char16_t*>(sqlite3_value_text16(args[0]));
        // Asked after the text16 call, so the size is that of the UTF-16 form: "abc" gives 6
        // bytes, hence 3 code units.
        text = QString::fromUtf16(data, sqlite3_value_bytes16(args[0]) / 2);
    }
    const QString folded = search_fold(text);
    sqlite3_result_text16(context,
                          folded.isEmpty() ? static_cast<const void*>(u"") : folded.utf16(),
                          int(folded.size() * 2), SQLITE_TRANSIENT);
}

// SQLite keeps functions per connection, so both open functions call this; a statement using
// CASEFOLD would not prepare without it.
void add_casefold(SqliteConnection& c) {
    const int rc =
        sqlite3_create_function_v2(c.handle(), "CASEFOLD", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC,
                                   nullptr, casefold_sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw SqliteError(rc, sqlite3_errmsg(c.handle()));
}

std::unique_ptr<SqliteConnection> open_store_connection(const QString& path) {
    check_sqlite_file(path);
    auto c = std::make_unique<SqliteConnection>(path, SqliteConnection::Mode::ReadWriteCreate,
                                                BUSY_TIMEOUT_MS);
    add_casefold(*c);
    // WAL mode stays with the file, but foreign_keys belongs to the connection and must be set at
    // each opening.
    c->exec("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; PRAGMA secure_delete = FAST;");
    return c;
}

// No check_sqlite_file here: closing a descriptor of our own on the file would drop the
// locks SQLite holds on it for the other connections of this process, and a program that
// then closes the store believes it is the last one and takes the write-ahead log away. A
// read-only connection cannot harm a foreign file; SQLite refuses to read one.
std::unique_ptr<SqliteConnection> open_read_connection(const QString& path) {
    auto c = std::make_unique<SqliteConnection>(path, SqliteConnection::Mode::ReadOnly,
                                                BUSY_TIMEOUT_MS);
    add_casefold(*c);
    return c;
}

}  // namespace

// The factory reads path_ through this; path_ is declared before readers_, so it is built first
// and destroyed last.
Database::Database(QString db_path, ConfigManager& settings, const Clock& clock)
    : path_(std::move(db_path)),
      settings_(settings),
      clock_(clock),
      readers_([this] { return open_read_connection(path_); }) {
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Cannot create the database folder: " + folder.toStdString());
}

Database::~Database() {
    close();
}

SqliteConnection& Database::connection() {
    // When opening throws, connection_ stays null and the next operation tries again.
    if (!connection_)
        connection_ = open_store_connection(path_);
    return *connection_;
}

QString Database::now_utc() const {
    return utc_time_text(clock_.now_utc());
}

void Database::release_cached_pages() {
    std::lock_guard lock(mutex_);
    if (connection_)
        sqlite3_db_release_memory(connection_->handle());
}

void Database::close() {
    // Readers go first so that the writing connection can be the last to close: SQLite then
    // checkpoints the write-ahead log, which a read-only connection cannot do.
    readers_.close_all();
    std::lock_guard lock(mutex_);
    // The count is compared with change counters that mean nothing on another connection, so it
    // must not outlive this one.
    unprotected_.reset();
    if (!connection_)
        return;
    // The destructor also comes through here, so a failed close is logged and the connection
    // dropped all the same.
    try {
        connection_->close();
    } catch (const SqliteError& e) {
        qCDebug(lcDatabase, "Database close failed: %s", e.what());
    }
    connection_.reset();
    qCDebug(lcDatabase, "Database connection closed: %s", qUtf8Printable(path_));
}

void Database::set_damage_handler(DamageHandler handler) {
    std::lock_guard lock(damage_mutex_);
    on_damage_ = std::move(handler);
}

// Called from the catch blocks of transaction() and read(), where the lock or lease is already
// released by unwinding.
void Database::note_failure(const SqliteError& error) {
    if (is_damage_code(error.code()))
        report_damage(QString::fromUtf8(error.what()));
}

void Database::report_damage(const QString& error) {
    DamageHandler handler;
    {
        std::lock_guard lock(damage_mutex_);
        // Called from a copy after unlocking, so a handler that calls set_damage_handler does not
        // deadlock.
        handler = on_damage_;
    }
    if (!handler)
        return;
    // An exception escaping here would replace the SqliteError that the caller is about to
    // rethrow.
    try {
        handler(error);
    } catch (const std::exception& e) {
        qCCritical(lcDatabase, "The damage handler raised: %s", e.what());
    }
}

QMap<QString, QString> Database::get_app_metadata(const QStringList& keys) {
    return read([&](SqliteConnection& c) {
        QMap<QString, QString> out;
        const auto collect = [&out](SqliteStatement& s) {
            while (s.step())
                out.insert(s.column_text(0), s.column_text(1));
        };
        if (keys.isEmpty()) {
            SqliteStatement s = c.prepare("SELECT key, value FROM app_metadata");
            collect(s);
            return out;
        }
        SqliteStatement s = c.prepare("SELECT key, value FROM app_metadata WHERE key = ?");
        for (const QString& key : keys) {
            s.bind_all(key);
            collect(s);
            // SQLite refuses new bindings on a stepped statement until it is reset.
            s.reset();
        }
        return out;
    });
}

void Database::set_app_metadata(const QVariantMap& values) {
    QList<std::pair<QString, QString>> rows;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // {"a": 1, "": 2, "b": null} leaves only ("a", "1"); with no row left, no lock is taken
        // and no connection opened.
        if (!it.key().isEmpty() && it.value().isValid() && !it.value().isNull())
            rows.append({it.key(), it.value().toString()});
    }
    if (rows.isEmpty())
        return;
    transaction([&](SqliteConnection& c) {
        const QString now = now_utc();
        SqliteStatement s = c.prepare(
            "INSERT INTO app_metadata (key, value, updated_at) VALUES (?, ?, ?) "
            "ON CONFLICT(key) DO UPDATE SET value = excluded.value, "
            "updated_at = excluded.updated_at");
        for (const auto& [key, value] : rows) {
            s.bind_all(key, value, now);
            s.run();
            s.reset();
        }
    });
}

}  // namespace quarlo
