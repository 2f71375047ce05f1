/*
 * Empties the tables of the chosen kinds of data in an existing SQLite database, leaving the
 * tables themselves in place. empty_database_tables() opens a Connection, does all deletions in
 * one transaction and then compacts the file. Connection turns SQLite failures into CleanupError,
 * so an error on the way rolls everything back and reaches the caller. Tables that do not exist
 * are skipped, which lets databases with fewer tables pass.
 */
#include "core/uninstall/database_emptying.h"

#include "core/store/sqlite_open_guard.h"
#include "core/uninstall/cleanup_error.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QStringList>

namespace quarlo {
namespace {

// In milliseconds, so 30 seconds: how long a statement keeps retrying while another connection
// holds a lock.
constexpr int EMPTYING_BUSY_TIMEOUT_MS = 30000;

const QStringList HISTORY_TABLES = {
    QStringLiteral("clipboard_item_tags"), QStringLiteral("clipboard_formats"),
    QStringLiteral("clipboard_items"), QStringLiteral("privacy_stats")};
// The word index and the substring index: emptied whole, so no fragment of a text stays.
const QStringList FULL_TEXT_TABLES = {QStringLiteral("clips_fts"), QStringLiteral("clips_trigram")};
// "clipboard_item_tags" is in the history list too, since its rows link items to tags and lose
// their meaning when either side is emptied. Clearing it twice does no harm.
const QStringList SAVED_TABLES = {
    QStringLiteral("favorite_tags"),       QStringLiteral("favorites"),
    QStringLiteral("clipboard_item_tags"), QStringLiteral("tags"),
    QStringLiteral("smart_collections"),   QStringLiteral("stack_profile_items"),
    QStringLiteral("stack_profiles"),      QStringLiteral("stack_session_items"),
    QStringLiteral("stack_session_state")};
const QString VAULT_TABLE = QStringLiteral("vault_items");
const QString METADATA_TABLE = QStringLiteral("app_metadata");

class Connection {
public:
    explicit Connection(const QString& path) : path_(path) {
        install_sqlite_open_guard();
        // No SQLITE_OPEN_CREATE: a file that vanished meanwhile is not made anew.
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                                       SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK)
            fail();
        sqlite3_busy_timeout(db_, EMPTYING_BUSY_TIMEOUT_MS);
    }
    ~Connection() { sqlite3_close_v2(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const QString& sql) {
        if (!try_exec(sql))
            fail();
    }

    // Leaves the error on the connection, where fail() reads it; a caller that ignores the result
    // can simply go on.
    bool try_exec(const QString& sql) {
        return sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // Full-text tables are found as well, because sqlite_master lists virtual tables with the type
    // "table".
    bool has_table(const QString& name) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_,
                               "SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') "
                               "AND name = ?1",
                               -1, &stmt, nullptr) != SQLITE_OK)
            fail();
        const QByteArray utf8 = name.toUtf8();
        sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        // SQLITE_DONE means no such table; anything else but a row is an error and must not pass
        // for a missing table, or its data would be skipped silently.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail();
        return rc == SQLITE_ROW;
    }

    [[noreturn]] void fail() {
        // sqlite3_open_v2() leaves the handle null only when it cannot allocate one, so there is
        // no connection to ask for a message.
        const QString why = db_ != nullptr ? QString::fromUtf8(sqlite3_errmsg(db_))
                                           : QStringLiteral("out of memory");
        throw CleanupError(QStringLiteral("Could not clean the database: ") +
                           QDir::toNativeSeparators(path_) + QStringLiteral(" (") + why +
                           QLatin1Char(')'));
    }

private:
    QString path_;
    sqlite3* db_ = nullptr;
};

// Table names come from the lists above only; quoting keeps them identifiers.
QString quoted(const QString& table) {
    return QLatin1Char('"') + table + QLatin1Char('"');
}

void empty_table(Connection& db, const QString& table) {
    if (db.has_table(table))
        db.exec(QStringLiteral("DELETE FROM ") + quoted(table));
}

void empty_full_text_index(Connection& db, const QString& table) {
    if (!db.has_table(table))
        return;
    const QString name = quoted(table);
    // FTS5 accepts "delete-all" only for contentless and external-content tables. For other tables
    // the command fails, and a plain DELETE does the work.
    if (!db.try_exec(QStringLiteral("INSERT INTO ") + name + QLatin1Char('(') + name +
                     QStringLiteral(") VALUES('delete-all')")))
        db.exec(QStringLiteral("DELETE FROM ") + name);
}

}  // namespace

void empty_database_tables(const QString& db_path, const DatabaseKinds& kinds) {
    Connection db(db_path);
    // Must come before BEGIN, as SQLite ignores this setting inside a transaction. With it off, a
    // delete neither cascades into tables of a kind that was not chosen nor fails because they
    // still refer to the row.
    db.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // Makes SQLite overwrite deleted content with zeros instead of only marking its space as free.
    db.exec(QStringLiteral("PRAGMA secure_delete = ON"));
    // Takes the write lock at once, so waiting for another writer happens here and not halfway
    // through the deletions.
    db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (kinds.history) {
            for (const QString& table : HISTORY_TABLES)
                empty_table(db, table);
            for (const QString& table : FULL_TEXT_TABLES)
                empty_full_text_index(db, table);
        }
        if (kinds.saved) {
            for (const QString& table : SAVED_TABLES)
                empty_table(db, table);
        }
        if (kinds.vault) {
            empty_table(db, VAULT_TABLE);
            // Only the two vault keys go; other rows of this table are kept, so it cannot be
            // emptied like the rest.
            if (db.has_table(METADATA_TABLE))
                db.exec(QStringLiteral("DELETE FROM ") + quoted(METADATA_TABLE) +
                        QStringLiteral(" WHERE key IN ('vault_salt', 'vault_verifier')"));
        }
        // Inside the try block, so a commit that fails is rolled back as well.
        db.exec(QStringLiteral("COMMIT"));
    } catch (const CleanupError&) {
        // Uses try_exec() so that a failing rollback does not replace the error that led here.
        db.try_exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    // VACUUM cannot run inside a transaction, hence its place after the commit. It rebuilds the
    // file without the freed pages; if it throws, the deletions are already committed.
    db.exec(QStringLiteral("VACUUM"));
}

}  // namespace quarlo
