#pragma once
// Real damage for recovery tests: a database with many rows whose middle pages are then
// overwritten on disk, as a failing disk or a torn copy leaves it.

#include <QFile>
#include <QtTest>

#include "core/store/database.h"
#include "support/test_environment.h"

namespace quarlo::test {

/// Adds `rows` text items of a few hundred bytes each in one transaction, so the file spans
/// many pages.
inline void fill_rows(Database& db, int rows, const QString& prefix = QStringLiteral("row")) {
    db.transaction([&](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            "INSERT INTO clipboard_items (content_type, content_text, created_at, size_bytes) "
            "VALUES ('text', ?, '2024-05-01T11:00:00Z', 220)");
        for (int i = 0; i < rows; ++i) {
            s.bind_all(QStringLiteral("%1 %2 ").arg(prefix).arg(i) +
                       QString(200, QLatin1Char('x')));
            s.run();
            s.reset();
        }
    });
}

/// Overwrites `pages` pages from the middle of the (closed) database file with a pattern.
inline void overwrite_middle_pages(const QString& path, int pages = 8) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    constexpr qint64 PAGE = 4096;
    const qint64 count = file.size() / PAGE;
    QVERIFY2(count > 4 * pages, "the file is too small to damage in its middle");
    QVERIFY(file.seek((count / 2) * PAGE));
    QByteArray garbage(PAGE * pages, '\0');
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7 + 0xA5) & 0xFF);
    QCOMPARE(file.write(garbage), garbage.size());
}

}  // namespace quarlo::test
