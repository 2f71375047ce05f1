#pragma once
// A database over a private folder with its own settings store and a clock the test moves.

#include "core/store/database.h"
#include "support/test_environment.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace quarlo::test {

inline const QDateTime START_TIME = QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC);

class StoreFixture {
public:
    StoreFixture()
        : settings(env.path(QStringLiteral("app/config.json")),
                   env.path(QStringLiteral("app/install_defaults.json"))),
          clock(START_TIME) {}

    QString dbPath() const { return env.path(QStringLiteral("app/data/data.db")); }
    QString recoveryDir() const { return env.path(QStringLiteral("app/data/recovery")); }

    /// The database, created (not opened) on first use.
    Database& db() {
        if (!db_)
            db_ = std::make_unique<Database>(dbPath(), settings, clock);
        return *db_;
    }
    /// Closes and forgets the database, so the next db() starts like a new process.
    void dropDb() { db_.reset(); }

    template <class... Values>
    QVariant scalar(const QByteArray& sql, const Values&... values) {
        return db().transaction([&](SqliteConnection& c) { return c.scalar(sql, values...); });
    }
    template <class... Values>
    QList<QVariantMap> rows(const QByteArray& sql, const Values&... values) {
        return db().transaction([&](SqliteConnection& c) {
            SqliteStatement s = c.prepare(sql);
            s.bind_all(values...);
            QList<QVariantMap> out;
            while (s.step())
                out.append(s.row());
            return out;
        });
    }
    QVariantMap item(qint64 id) {
        const QList<QVariantMap> found = rows("SELECT * FROM clipboard_items WHERE id = ?", id);
        return found.isEmpty() ? QVariantMap() : found.first();
    }
    qint64 revision() {
        return scalar("SELECT revision FROM history_state WHERE id = 1").toLongLong();
    }
    qint64 itemCount() { return scalar("SELECT COUNT(*) FROM clipboard_items").toLongLong(); }
    qint64 addText(const QString& text) {
        AddItemOptions o;
        o.content_text = text;
        return db().add_item(QStringLiteral("text"), text.toUtf8().size(), o).value_or(0);
    }

    TestEnvironment env;
    ConfigManager settings;
    ManualClock clock;

private:
    std::unique_ptr<Database> db_;
};

/// A hash column as read straight from the table: its bytes as hex, or its text.
inline QString hex_of(const QVariant& stored) {
    return stored.typeId() == QMetaType::QByteArray ? QString::fromLatin1(stored.toByteArray().toHex())
                                                   : stored.toString();
}

/// Collects the log lines of one category for the lifetime of the object.
class LogCapture {
public:
    explicit LogCapture(const char* category = "database");
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    bool contains(const QString& text) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QByteArray category_;
    QStringList lines_;
    QtMessageHandler previous_;
};

}  // namespace quarlo::test
