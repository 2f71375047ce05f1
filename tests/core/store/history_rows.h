#pragma once
// History rows written straight into the table, with the times, pin states and sizes a test
// needs, and the favorites and tags that point at them.

#include "core/store/store_routines.h"
#include "store_fixture.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace quarlo::test {

struct HistoryRow {
    QString type = QStringLiteral("text");
    QVariant text = {};
    QVariant source = {};
    /// Seconds after START_TIME, unless created_at is given.
    qint64 seconds = 0;
    QString created_at = {};
    int pinned = 0;
    /// -1: the UTF-8 length of the text (0 without text).
    qint64 size = -1;
    QVariant blob = {};
};

inline QString time_at(qint64 seconds_after_start) {
    return utc_time_text(START_TIME.addSecs(seconds_after_start));
}

/// Inside a transaction the caller holds.
inline qint64 insert_row(SqliteConnection& c, const HistoryRow& row) {
    const qint64 size = row.size >= 0
                            ? row.size
                            : qint64(row.text.isValid() ? row.text.toString().toUtf8().size() : 0);
    SqliteStatement s = c.prepare(
        "INSERT INTO clipboard_items (content_type, content_text, content_blob, source_app, "
        "created_at, updated_at, is_pinned, size_bytes) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7)");
    s.bind_all(row.type, row.text, row.blob, row.source,
               row.created_at.isEmpty() ? time_at(row.seconds) : row.created_at, row.pinned, size);
    s.run();
    return c.last_insert_rowid();
}

inline qint64 insert_row(StoreFixture& f, const HistoryRow& row) {
    return f.db().transaction([&](SqliteConnection& c) { return insert_row(c, row); });
}

/// All in one transaction: the ids in order.
inline QList<qint64> insert_rows(StoreFixture& f, const QList<HistoryRow>& rows) {
    return f.db().transaction([&](SqliteConnection& c) {
        QList<qint64> ids;
        for (const HistoryRow& row : rows)
            ids.append(insert_row(c, row));
        return ids;
    });
}

inline void add_favorite_of(StoreFixture& f, const QVariant& item_id) {
    f.db().transaction([&](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            "INSERT INTO favorites (item_id, added_at, content_type, content_text, created_at) "
            "VALUES (?, 't', 'text', 'copy', 't')");
        s.bind_all(item_id);
        s.run();
    });
}

/// Links the item to the tag of that name, creating the tag.
inline void tag_item(StoreFixture& f, qint64 item_id, const QString& tag) {
    f.db().transaction([&](SqliteConnection& c) {
        SqliteStatement add =
            c.prepare("INSERT OR IGNORE INTO tags (name, created_at) VALUES (?, 't')");
        add.bind_all(tag);
        add.run();
        SqliteStatement link = c.prepare(
            "INSERT INTO clipboard_item_tags (item_id, tag_id, created_at) "
            "SELECT ?, id, 't' FROM tags WHERE name = ?");
        link.bind_all(item_id, tag);
        link.run();
    });
}

}  // namespace quarlo::test
