/*
 * Builds a populated database for the clean-up tests and counts rows in one afterwards. The schema
 * and the two history items go through the store's own Database class, while the remaining rows
 * are inserted as plain SQL in one transaction. A caller can also ask for a copy taken while the
 * store is still open; the store is closed before the function returns. Counting then uses a
 * separate read-only connection and needs nothing from the store.
 */
#include "uninstall_fixture.h"

#include "core/store/database.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace quarlo::test {

void createOwnDatabase(const QString& path, const QString& copy_to) {
    // The settings folder, the settings and the clock are declared before the database, so they
    // outlive it when the function returns.
    QTemporaryDir settings_dir;
    ConfigManager settings(settings_dir.filePath(QStringLiteral("config.json")),
                           settings_dir.filePath(QStringLiteral("defaults.json")));
    ManualClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
    Database db(path, settings, clock);
    db.init_db();
    const QString big = QString(300000, QLatin1Char('x'));
    for (const QString& text : {QStringLiteral("hello world"), big}) {
        AddItemOptions options;
        options.content_text = text;
        QVERIFY(db.add_item(QStringLiteral("text"), text.size(), options).has_value());
    }
    // Rows follow the ones they point to: the tag before its links, the profile before its item.
    // The literal ids of 1 count on empty tables, so path should name a new file.
    db.transaction([](SqliteConnection& c) {
        c.exec(R"(
INSERT INTO tags (name, created_at) VALUES ('work', 't');
INSERT INTO clipboard_item_tags (item_id, tag_id, created_at) VALUES (1, 1, 't');
INSERT INTO clipboard_formats (item_id, format_name, text_value) VALUES (1, 'html', '<b>hi</b>');
INSERT INTO privacy_stats (day, reason, count) VALUES ('2024-05-01', 'excluded_app', 3);
INSERT INTO favorites (item_id, added_at, content_type, content_text, created_at)
    VALUES (1, 't', 'text', 'kept text', 't');
INSERT INTO favorite_tags (favorite_id, tag_id, created_at) VALUES (1, 1, 't');
INSERT INTO smart_collections (name, created_at) VALUES ('recent', 't');
INSERT INTO stack_profiles (name, created_at) VALUES ('daily', 't');
INSERT INTO stack_profile_items (profile_id, position, content_type) VALUES (1, 0, 'text');
INSERT INTO stack_session_state (id, updated_at) VALUES (1, 't');
INSERT INTO stack_session_items (position, content_type) VALUES (0, 'text');
INSERT INTO vault_items (label, content_enc, created_at) VALUES ('pin', x'00', 't');
INSERT INTO app_metadata (key, value, updated_at)
    VALUES ('vault_salt', 's', 't'), ('vault_verifier', 'v', 't'), ('install_id', 'i', 't');
)");
    });
    // The copy has to come before close(), because SQLite normally folds the "-wal" file into the
    // database and deletes it when the last connection closes. QFile::copy does not overwrite, so
    // neither copy may exist yet.
    if (!copy_to.isEmpty()) {
        QVERIFY(QFile::copy(path, copy_to));
        QVERIFY(QFile::copy(path + QStringLiteral("-wal"), copy_to + QStringLiteral("-wal")));
    }
    db.close();
}

qint64 countRows(const QString& path, const QByteArray& sql) {
    SqliteConnection c(path, SqliteConnection::Mode::ReadOnly, 1000);
    return c.scalar(sql).toLongLong();
}

}  // namespace quarlo::test
