/*
 * Runs the store's upkeep calls against a real database file and checks the result: storage
 * figures, quota preview and apply, snapshot clearing, rule cleanup, full wipe and change
 * tracking. A fresh fixture is built before a test function or data row runs, so row ids start at
 * 1 and expectations can name them outright. Several tests share one ten-row history, whose ages,
 * sizes, pins and favorite decide which ids an operation may touch. Operations are judged by the
 * ids and byte counts they return and then by reading the rows back, so a summary that disagrees
 * with the table is noticed.
 */
#include "core/store/database.h"
#include "core/store/history_rows.h"
#include "core/store/store_fixture.h"

#include <QFileInfo>
#include <QtTest>

#include <algorithm>
#include "support/test_suite.h"

namespace test_database_upkeep {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Ids = QList<qint64>;

// Seconds in a day. Row times below are offsets in seconds, with negative values in the past, so
// -30 * DAY is a row thirty days old.
constexpr qint64 DAY = 86400;

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Takes the list by value, so the caller's order is untouched. It is used where a test checks
// which rows went but not in which order.
Ids sorted(Ids ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Copies only the keys that are present, so an absent key leaves the rule's own default in place.
// That difference matters: an empty map and a map holding a false keep flag are separate cases
// below.
CleanupRule rule_from(const QVariantMap& map) {
    CleanupRule rule;
    if (map.contains(QStringLiteral("type")))
        rule.content_type = map.value(QStringLiteral("type")).toString();
    if (map.contains(QStringLiteral("days")))
        rule.older_than_days = map.value(QStringLiteral("days")).toInt();
    if (map.contains(QStringLiteral("min")))
        rule.min_size_bytes = map.value(QStringLiteral("min")).toLongLong();
    if (map.contains(QStringLiteral("keep_pinned")))
        rule.keep_pinned = map.value(QStringLiteral("keep_pinned")).toBool();
    if (map.contains(QStringLiteral("keep_favorites")))
        rule.keep_favorites = map.value(QStringLiteral("keep_favorites")).toBool();
    return rule;
}

// A file that does not exist counts as 0, because the side files of the database may be absent.
// The QFileInfo is built anew on each call, so no size cached by an earlier one is returned.
qint64 file_bytes(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

}  // namespace

class TestDatabaseUpkeep : public QObject {
    Q_OBJECT

private:
    // Owns the store for the length of one test. The two accessors dereference it unchecked, so
    // they may be used only between init() and cleanup().
    std::unique_ptr<StoreFixture> f_;
    StoreFixture& f() { return *f_; }
    Database& db() { return f_->db(); }

    // Ten rows, oldest first by id except the last. Protected: 2 and 10 (pinned), 4 (the
    // source of a favorite).
    void fillStorage() {
        // The file rows that hold bytes have ten times their stated size, 50 against 500 for row
        // 4, so a figure summed from the wrong column gives a visibly different number. Changing
        // an age, size or pin here shifts the expected ids and totals in the tests that call this
        // method.
        const QList<HistoryRow> rows = {
            {.text = s(u"old text"), .seconds = -30 * DAY, .size = 10},
            {.type = s(u"image"),
             .seconds = -20 * DAY,
             .pinned = 1,
             .size = 1000,
             .blob = QByteArray(1000, 'a')},
            {.type = s(u"image"),
             .seconds = -10 * DAY,
             .size = 2000,
             .blob = QByteArray(2000, 'b')},
            {.type = s(u"filepath"),
             .text = s(u"/a"),
             .seconds = -9 * DAY,
             .size = 50,
             .blob = QByteArray(500, 'z')},
            {.type = s(u"filepath"),
             .text = s(u"/b"),
             .seconds = -8 * DAY,
             .size = 30,
             .blob = QByteArray(300, 'z')},
            {.type = s(u"filepath"), .text = s(u"/c"), .seconds = -7 * DAY - 1, .size = 0},
            {.type = s(u"link"), .text = s(u"https://x.org"), .seconds = -DAY},
            {.text = s(u""), .seconds = -2 * DAY},
            {.type = s(u"image"), .seconds = -3 * DAY, .size = 100, .blob = QByteArray(100, 'c')},
            {.type = s(u"filepath"),
             .text = s(u"/d"),
             .seconds = -12 * DAY,
             .pinned = 1,
             .size = 40,
             .blob = QByteArray(400, 'z')},
        };
        // Pins down the numbering the tests rely on. A failed comparison returns from this helper
        // only, so the calling test would go on without the favorite.
        QCOMPARE(insert_rows(f(), rows), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        add_favorite_of(f(), 4);
    }

    // In write-ahead mode SQLite keeps data in the -wal and -shm files beside the main one, so the
    // space in use is the sum of the three.
    qint64 databaseBytes() {
        const QString path = f().dbPath();
        return file_bytes(path) + file_bytes(path + u"-wal"_s) + file_bytes(path + u"-shm"_s);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. The schema has to exist
    // before any row is inserted.
    void init() {
        f_ = std::make_unique<StoreFixture>();
        db().init_db();
    }
    void cleanup() { f_.reset(); }

    void storageFigures() {
        fillStorage();
        const StorageStats stats = db().storage_stats();
        QCOMPARE(stats.payload_bytes, qint64(10 + 1000 + 2000 + 50 + 30 + 0 + 13 + 0 + 100 + 40));
        // Images are rows 2, 3 and 9: 1000 + 2000 + 100. Snapshots are the bytes held by file rows
        // 4, 5 and 10: 500 + 300 + 400. Text is row 1 with 10 and the link with 13.
        QCOMPARE(stats.image_bytes, qint64(3100));
        QCOMPARE(stats.file_snapshot_bytes, qint64(1200));
        QCOMPARE(stats.text_bytes, qint64(23));
        QCOMPARE(stats.blob_bytes, qint64(4300));
        QCOMPARE(stats.database_bytes, databaseBytes());
        // Strictly greater, which shows that the side files really hold something at this point
        // and that the total includes them.
        QVERIFY(stats.database_bytes > file_bytes(f().dbPath()));
        QVERIFY(stats.reclaimable_estimate_bytes >= file_bytes(f().dbPath() + u"-wal"_s));
    }

    void reclaimableSpace() {
        const qint64 big =
            insert_row(f(), {.type = s(u"image"), .size = 200000, .blob = QByteArray(200000, 'x')});
        // Deleted pages are free pages, and the write-ahead log holds the change, until a
        // compaction gives them back.
        db().delete_items({big});
        const StorageStats deleted = db().storage_stats();
        QVERIFY(deleted.reclaimable_estimate_bytes >= file_bytes(f().dbPath() + u"-wal"_s));
        db().compact_storage();
        // The plain compaction leaves most of the 200000 deleted bytes as free pages inside the
        // file. Only the call with true, next, brings the estimate down to 0.
        QVERIFY(db().storage_stats().reclaimable_estimate_bytes >= 150000);
        db().compact_storage(true);
        QCOMPARE(db().storage_stats().reclaimable_estimate_bytes, qint64(0));
    }

    void quotaPreview() {
        fillStorage();
        const qint64 size = db().storage_stats().database_bytes;
        QCOMPARE(size, databaseBytes());

        // One byte over the quota. The oldest row alone covers it, and its 10 bytes may exceed
        // what was needed because rows are taken whole.
        QuotaPreview one = db().quota_cleanup_preview(size - 1);
        QCOMPARE(one.item_ids, Ids{1});
        QCOMPARE(one.count, qint64(1));
        QCOMPARE(one.estimated_bytes, qint64(10));
        QCOMPARE(one.excess_bytes, qint64(1));

        // Protected rows are passed over; a row counts the larger of its size and its bytes.
        const QuotaPreview two = db().quota_cleanup_preview(size - 11);
        // The excess is 11 and row 1 gives only 10, so the next oldest unprotected row is added.
        // Rows 2, 10 and 4 lie between them in age and are skipped: 10 + 2000 = 2010.
        QCOMPARE(two.item_ids, (Ids{1, 3}));
        QCOMPARE(two.estimated_bytes, qint64(2010));
        const QuotaPreview more = db().quota_cleanup_preview(size - 2011);
        // With an excess of 2011 the first two rows fall one byte short. Row 5 then adds 300, its
        // stored bytes, and not its stated size of 30.
        QCOMPARE(more.item_ids, (Ids{1, 3, 5}));
        QCOMPARE(more.estimated_bytes, qint64(2310));

        // Short of the excess: every unprotected row, a row without size or bytes as 1 byte.
        const QuotaPreview all = db().quota_cleanup_preview(-5);
        // Order is by age, not by id: row 9 is three days old, row 8 two and row 7 one. A negative
        // quota acts as 0, so the excess checked below equals the whole database size.
        QCOMPARE(all.item_ids, (Ids{1, 3, 5, 6, 9, 8, 7}));
        QCOMPARE(all.estimated_bytes, qint64(10 + 2000 + 300 + 1 + 100 + 1 + 13));
        QCOMPARE(all.excess_bytes, size);
        QCOMPARE(all.count, qint64(7));

        // A database exactly at its quota is not over it, so the boundary value gives an empty
        // preview just as a larger quota does.
        for (const qint64 quota : {size, size + 1000}) {
            const QuotaPreview none = db().quota_cleanup_preview(quota);
            QVERIFY(none.item_ids.isEmpty());
            QCOMPARE(none.count, qint64(0));
            QCOMPARE(none.estimated_bytes, qint64(0));
            QCOMPARE(none.excess_bytes, qint64(0));
        }
    }

    void quotaApplyRechecksEveryRow() {
        fillStorage();
        const QuotaPreview preview = db().quota_cleanup_preview(-1);
        QCOMPARE(preview.item_ids, (Ids{1, 3, 5, 6, 9, 8, 7}));
        // Between preview and apply the user pins one row and favors another.
        db().set_pin_states({{3, true}});
        add_favorite_of(f(), 5);
        QList<qint64> ids = preview.item_ids;
        // Adds an id that is already in the list and one that no row has. Neither may fail the
        // call or be counted in the summary.
        ids += {1, 999};
        const DeletionSummary removed = db().apply_quota_cleanup(ids);
        // Rows 3 and 5 became protected after the preview and stay. Of the five removed only row 9
        // had stored bytes, which gives the 100 below; rows 2, 3, 4, 5 and 10 are left.
        QCOMPARE(sorted(removed.item_ids), (Ids{1, 6, 7, 8, 9}));
        QCOMPARE(removed.count, qint64(5));
        QCOMPARE(removed.blob_bytes, qint64(100));
        QCOMPARE(f().itemCount(), qint64(5));
        QVERIFY(f().item(3).value(record::CONTENT_BLOB).isValid());
        QVERIFY(f().item(5).value(record::CONTENT_BLOB).isValid());

        const qint64 revision = f().revision();
        // An empty list and a list of protected rows alone both give a summary that tests as
        // false. The revision must not move either, since nothing in the history changed.
        QVERIFY(!db().apply_quota_cleanup({}));
        QVERIFY(!db().apply_quota_cleanup({2, 4, 10}));
        QCOMPARE(f().revision(), revision);
    }

    void fileSnapshots() {
        fillStorage();
        // Moves the clock on so that the updated_at written by the clearing can be told from the
        // insertion time.
        f().clock.advance_secs(60);
        const DeletionSummary cleared = db().clear_file_snapshots();
        // With default arguments pinned rows and sources of favorites are kept, and row 6 has no
        // bytes to clear. Clearing removes the stored bytes but leaves the row and its path.
        QCOMPARE(cleared.item_ids, Ids{5});
        QCOMPARE(cleared.count, qint64(1));
        QCOMPARE(cleared.blob_bytes, qint64(300));
        const QVariantMap row = f().item(5);
        QVERIFY(!row.value(record::CONTENT_BLOB).isValid());
        QCOMPARE(row.value(record::CONTENT_TEXT).toString(), s(u"/b"));
        QCOMPARE(row.value(record::UPDATED_AT).toString(), time_at(60));
        QCOMPARE(f().itemCount(), qint64(10));
        QVERIFY(f().item(4).value(record::CONTENT_BLOB).isValid());
        QVERIFY(f().item(10).value(record::CONTENT_BLOB).isValid());

        // Older than ten days, protection off: only the pinned one of twelve days.
        const DeletionSummary old = db().clear_file_snapshots(10, false, false);
        QCOMPARE(old.item_ids, Ids{10});
        QCOMPARE(old.blob_bytes, qint64(400));
        // Without an age limit row 4, nine days old, is reached as well. A second identical call
        // finds no bytes left and reports nothing done, and the image in row 9 is never touched.
        const DeletionSummary rest = db().clear_file_snapshots(std::nullopt, false, false);
        QCOMPARE(rest.item_ids, Ids{4});
        QVERIFY(!db().clear_file_snapshots(std::nullopt, false, false));
        QVERIFY(f().item(9).value(record::CONTENT_BLOB).isValid());
    }

    void cleanupByRule_data() {
        QTest::addColumn<QVariantMap>("rule");
        QTest::addColumn<Ids>("deleted");
        // The seven rows left once the pinned 2 and 10 and the favorite's source 4 are taken out.
        // Expected lists are written in ascending order because the test sorts the result before
        // comparing.
        const Ids unprotected = {1, 3, 5, 6, 7, 8, 9};
        // A rule without any condition deletes nothing, and a false keep flag is not a condition.
        // A keep flag set to true does count as one, so it selects every unprotected row.
        QTest::newRow("nothing given: nothing deleted") << QVariantMap() << Ids{};
        QTest::newRow("only a false keep flag") << QVariantMap{{u"keep_pinned"_s, false}} << Ids{};
        QTest::newRow("only false keep flags")
            << QVariantMap{{u"keep_pinned"_s, false}, {u"keep_favorites"_s, false}} << Ids{};
        QTest::newRow("only keep pinned: every unprotected row")
            << QVariantMap{{u"keep_pinned"_s, true}} << unprotected;
        QTest::newRow("both keep flags: every unprotected row")
            << QVariantMap{{u"keep_pinned"_s, true}, {u"keep_favorites"_s, true}} << unprotected;
        QTest::newRow("images older than 7 days")
            << QVariantMap{{u"type"_s, u"image"_s}, {u"days"_s, 7}} << Ids{3};
        QTest::newRow("images older than 7 days, pinned too")
            << QVariantMap{{u"type"_s, u"image"_s}, {u"days"_s, 7}, {u"keep_pinned"_s, false}}
            << Ids{2, 3};
        // Turning off one protection leaves the other in force: row 4 goes, while the pinned file
        // row 10 stays.
        QTest::newRow("file rows, favorites' sources too")
            << QVariantMap{{u"type"_s, u"filepath"_s}, {u"keep_favorites"_s, false}}
            << Ids{4, 5, 6};
        QTest::newRow("at least 1000 bytes") << QVariantMap{{u"min"_s, 1000}} << Ids{3};
        QTest::newRow("negative size counts as 0") << QVariantMap{{u"min"_s, -5}} << unprotected;
        QTest::newRow("negative age counts as 0") << QVariantMap{{u"days"_s, -1}} << unprotected;
        // The limit is strict: row 5 is exactly eight days old and stays. Row 4, at nine days, is
        // old enough but protected.
        QTest::newRow("older than 8 days") << QVariantMap{{u"days"_s, 8}} << Ids{1, 3};
        QTest::newRow("a type no row has") << QVariantMap{{u"type"_s, QString()}} << Ids{};
    }

    void cleanupByRule() {
        QFETCH(QVariantMap, rule);
        QFETCH(Ids, deleted);
        fillStorage();
        const qint64 before = f().itemCount();
        // Added up before the cleanup, because the rows can no longer be read afterwards.
        qint64 blob_bytes = 0;
        for (const qint64 id : deleted)
            blob_bytes += f().item(id).value(record::CONTENT_BLOB).toByteArray().size();
        const DeletionSummary summary = db().cleanup_by_rule(rule_from(rule));
        QCOMPARE(sorted(summary.item_ids), deleted);
        QCOMPARE(summary.count, qint64(deleted.size()));
        QCOMPARE(summary.blob_bytes, blob_bytes);
        QCOMPARE(f().itemCount(), before - qint64(deleted.size()));
    }

    void clearAllUserData() {
        const qint64 first = f().addText(s(u"alpha beta"));
        f().addText(s(u"gamma"));
        db().replace_clipboard_formats(first, {{{record::FORMAT_NAME, s(u"html")}}});
        tag_item(f(), first, s(u"Work"));
        add_favorite_of(f(), first);
        db().add_vault_item("secret");
        db().record_privacy_stat(s(u"filtered"));
        db().set_app_metadata({{s(u"vault_salt"), s(u"salt")}});
        db().transaction([](SqliteConnection& c) {
            // The literal ids of 1 depend on this being a fresh database, where the first
            // favorite, tag and profile are numbered 1.
            c.exec(
                "INSERT INTO favorite_tags (favorite_id, tag_id, created_at) VALUES (1, 1, 't');"
                "INSERT INTO smart_collections (name, created_at) VALUES ('c', 't');"
                "INSERT INTO stack_profiles (name, created_at) VALUES ('p', 't');"
                "INSERT INTO stack_profile_items (profile_id, position, content_type) "
                "VALUES (1, 0, 'text');"
                "INSERT INTO stack_session_state (id, updated_at) VALUES (1, 't');"
                "INSERT INTO stack_session_items (position, content_type, content_text) "
                "VALUES (0, 'text', 'queued'), (1, 'text', 'next');");
        });
        const qint64 revision = f().revision();

        db().clear_all_user_data();

        for (const char* table :
             {"clipboard_items", "favorites", "vault_items", "smart_collections", "tags",
              "privacy_stats", "stack_profiles", "stack_profile_items", "clipboard_formats",
              "clipboard_item_tags", "favorite_tags"}) {
            QCOMPARE(f().scalar("SELECT COUNT(*) FROM " + QByteArray(table)).toLongLong(), 0);
        }
        // The stack session and the app metadata outlive the wipe, unlike the stack profiles,
        // which are among the emptied tables.
        QCOMPARE(f().scalar("SELECT COUNT(*) FROM stack_session_state").toLongLong(), 1);
        QCOMPARE(f().scalar("SELECT COUNT(*) FROM stack_session_items").toLongLong(), 2);
        QCOMPARE(db().get_app_metadata({s(u"vault_salt")}).value(s(u"vault_salt")), s(u"salt"));
        QVERIFY(f().revision() > revision);
        // The index holds nothing of the old rows, and new rows are numbered from 1.
        db().transaction([](SqliteConnection& c) {
            // FTS5 runs its self-check through this special insert. The rank of 1 makes it also
            // compare an external content table with the index, and a mismatch fails the
            // statement.
            c.exec("INSERT INTO clips_fts (clips_fts, rank) VALUES ('integrity-check', 1)");
        });
        QCOMPARE(f().addText(s(u"alpha")), qint64(1));
        QCOMPARE(db().add_vault_item("new"), qint64(1));
        db().replace_clipboard_formats(1, {{{record::FORMAT_NAME, s(u"rtf")}}});
        QCOMPARE(db().get_clipboard_formats(1).first().value(record::ID).toLongLong(), qint64(1));
        // Because ids start again at 1, an index entry left from the old row 1 would now point at
        // the new row, and "beta" would find it.
        QCOMPARE(db().advanced_search_items(s(u"alpha")).size(), 1);
        QVERIFY(db().advanced_search_items(s(u"beta")).isEmpty());
    }

    void changeDetection() {
        QCOMPARE(db().get_history_revision(), qint64(0));
        QCOMPARE(db().get_change_hash(), ChangeHash{});
        QCOMPARE(db().item_count(), qint64(0));

        // Rows written without updated_at: the latest created_at stands in.
        insert_rows(f(), {{.text = s(u"a"), .seconds = 5}, {.text = s(u"b"), .seconds = 1}});
        db().transaction(
            [](SqliteConnection& c) { c.exec("UPDATE clipboard_items SET updated_at = NULL"); });
        // The values are highest id, row count, pinned count and latest change, as the steps below
        // show. Row 1, created at second 5, is the later of the two.
        QCOMPARE(db().get_change_hash(), (ChangeHash{2, 2, 0, time_at(5)}));
        QCOMPARE(db().item_count(), qint64(2));

        // Read after the raw UPDATE, so whatever that statement did to the revision does not enter
        // the counts that follow.
        qint64 revision = db().get_history_revision();
        QVERIFY(revision > 0);
        f().clock.advance_secs(100);
        db().set_pin_states({{2, true}});
        QCOMPARE(db().get_history_revision(), revision + 1);
        QCOMPARE(db().get_change_hash(), (ChangeHash{2, 2, 1, time_at(100)}));

        f().clock.advance_secs(100);
        revision = db().get_history_revision();
        QVERIFY(db().update_text(1, s(u"edited")));
        QCOMPARE(db().get_history_revision(), revision + 1);
        QCOMPARE(db().get_change_hash().latest_change, time_at(200));

        db().delete_items({1});
        // Two more than the value read before the edit: one for update_text and one for this
        // deletion.
        QCOMPARE(db().get_history_revision(), revision + 2);
        // The highest id stays 2 while the count drops to 1. The latest change goes back from 200
        // to 100, since the row edited at 200 is gone, so a reader must compare for difference and
        // not for a larger time.
        QCOMPARE(db().get_change_hash(), (ChangeHash{2, 1, 1, time_at(100)}));
        QCOMPARE(db().item_count(), qint64(1));

        db().transaction([](SqliteConnection& c) { c.exec("DELETE FROM history_state"); });
        // A missing state row reads as revision 0 and not as an error.
        QCOMPARE(db().get_history_revision(), qint64(0));
    }
};

}  // namespace test_database_upkeep

// The macro stands outside the namespace, hence the qualified name. The moc file has to be
// included here because the Q_OBJECT class is defined in this source file.
QUARLO_TEST_GUILESS_MAIN(test_database_upkeep::TestDatabaseUpkeep)
#include "test_database_upkeep.moc"
