/*
 * Checks how the store keeps three kinds of record beside the history: the extra clipboard formats
 * of an item, the daily privacy counts and the Locked Notes rows. A test writes through the
 * Database calls, then reads back through its getters or, where the table itself matters, through
 * raw SQL on the fixture. Times come from the fixture's clock, which a test moves forward by hand,
 * so expected days and timestamps are exact. The fixture is rebuilt around each test function and
 * each data row, so tests share no rows and may run in any order.
 */
#include "core/store/database.h"
#include "core/store/history_rows.h"
#include "core/store/store_fixture.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_database_records {

using namespace quarlo;
using namespace quarlo::test;

namespace {

// Reads up to the terminating zero, so a literal with an embedded NUL would be cut there.
QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The name goes in last and so replaces a FORMAT_NAME already in the values. It is a QVariant so
// that a test can also pass a format with no name at all.
Record format(const QVariant& name, const QVariantMap& values = {}) {
    Record out = values;
    out.insert(record::FORMAT_NAME, name);
    return out;
}

QStringList names_of(const QList<Record>& formats) {
    QStringList out;
    for (const Record& f : formats)
        out.append(f.value(record::FORMAT_NAME).toString());
    return out;
}

// The time is converted to local before the date is taken, since near midnight the local day
// differs from the UTC one. Going back by calendar days rather than by seconds keeps the result
// right across a daylight saving change.
QString local_day(const QDateTime& utc, int days_back) {
    return utc.toLocalTime().date().addDays(-days_back).toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

class TestDatabaseRecords : public QObject {
    Q_OBJECT

private:
    // Null outside the span from init() to cleanup(); f() and db() dereference it unchecked, so
    // they belong in test bodies.
    std::unique_ptr<StoreFixture> f_;
    StoreFixture& f() { return *f_; }
    Database& db() { return f_->db(); }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row. The database is
    // set up here, so a test body can use its tables at once.
    void init() {
        f_ = std::make_unique<StoreFixture>();
        db().init_db();
    }
    void cleanup() { f_.reset(); }

    // ---- extra formats ----

    void formatSize_data() {
        // Text and blob are QVariants so that an invalid one can stand for a value that was not
        // given, as distinct from an empty one.
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QVariant>("blob");
        QTest::addColumn<qint64>("size");
        // Ten characters but eleven bytes: the accented letter takes two in UTF-8.
        QTest::newRow("text: UTF-8 bytes")
            << QVariant(s(u"caf\u00e9 12345")) << QVariant() << qint64(11);
        QTest::newRow("bytes win over text")
            << QVariant(s(u"ignored")) << QVariant(QByteArray("{\\rtf1}")) << qint64(7);
        // An empty but non-null QByteArray is still a given value, so the size is 0 and not the 4
        // of "text".
        QTest::newRow("empty bytes count as bytes")
            << QVariant(s(u"text")) << QVariant(QByteArray("")) << qint64(0);
        QTest::newRow("neither") << QVariant() << QVariant() << qint64(0);
    }

    void formatSize() {
        QFETCH(QVariant, text);
        QFETCH(QVariant, blob);
        QFETCH(qint64, size);
        const qint64 item = f().addText(s(u"item"));
        db().replace_clipboard_formats(
            item, {format(s(u"html"), {{record::TEXT_VALUE, text}, {record::DATA_BLOB, blob}})});
        const QList<Record> stored = db().get_clipboard_formats(item);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().value(record::SIZE_BYTES).toLongLong(), size);
        // Both values must come back as given, even though the size is taken from one of them.
        QCOMPARE(stored.first().value(record::TEXT_VALUE), text);
        QCOMPARE(stored.first().value(record::DATA_BLOB), blob);
    }

    void replacingFormats() {
        const qint64 item = f().addText(s(u"item"));
        const qint64 other = f().addText(s(u"other"));
        db().replace_clipboard_formats(other, {format(s(u"html"))});
        // Six formats go in and three are kept. The blank and the invalid name are dropped, "
        // html  " is trimmed, and the second "rtf" replaces the first. The preferred flag is
        // accepted as true or as 1.
        db().replace_clipboard_formats(
            item, {format(s(u"rtf"), {{record::MIME_TYPE, s(u"text/rtf")}}),
                   format(s(u"  html  "), {{record::IS_PREFERRED, true}}), format(s(u"   ")),
                   format(QVariant()), format(s(u"rtf"), {{record::TEXT_VALUE, s(u"second")}}),
                   format(s(u"plain"), {{record::IS_PREFERRED, 1}})});
        // Preferred first, then by id; the later "rtf" took the earlier one's place.
        const QList<Record> stored = db().get_clipboard_formats(item);
        QCOMPARE(names_of(stored), (QStringList{s(u"html"), s(u"plain"), s(u"rtf")}));
        const Record rtf = stored.last();
        QCOMPARE(rtf.value(record::TEXT_VALUE).toString(), s(u"second"));
        // The MIME type came with the first "rtf" alone. Its absence shows that a repeated name
        // replaces the whole format and does not merge with it.
        QVERIFY(!rtf.value(record::MIME_TYPE).isValid());
        QCOMPARE(rtf.value(record::ITEM_ID).toLongLong(), item);
        QCOMPARE(rtf.value(record::IS_PREFERRED).toLongLong(), 0);
        QCOMPARE(stored.first().value(record::IS_PREFERRED).toLongLong(), 1);
        QVERIFY(stored.first().value(record::ID).toLongLong() > 0);

        db().replace_clipboard_formats(item, {format(s(u"html"))});
        QCOMPARE(names_of(db().get_clipboard_formats(item)), QStringList{s(u"html")});
        db().replace_clipboard_formats(item, {});
        QCOMPARE(db().get_clipboard_formats(item), QList<Record>{});
        // Replacing or clearing the formats of one item leaves those of another alone.
        QCOMPARE(names_of(db().get_clipboard_formats(other)), QStringList{s(u"html")});

        // The formats go with their item.
        db().delete_items({other});
        // The first item's formats were cleared above, so a count of 0 over the whole table means
        // that the deleted item's "html" went too.
        QCOMPARE(f().scalar("SELECT COUNT(*) FROM clipboard_formats").toLongLong(), 0);
    }

    void formatsOfAMissingItemAreRefused() {
        // The database is fresh, so no item has the id 999.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 db().replace_clipboard_formats(999, {format(s(u"html"))}));
    }

    void formatsInBulk() {
        // Enough rows to make a long id list; the item at index 1050 sits near its end, where a
        // read that stopped after a first portion of the ids would lose it.
        QList<HistoryRow> rows;
        for (int i = 0; i < 1100; ++i)
            rows.append({.text = QString::number(i)});
        const QList<qint64> items = insert_rows(f(), rows);
        db().replace_clipboard_formats(
            items.at(0), {format(s(u"rtf")), format(s(u"html"), {{record::IS_PREFERRED, 1}})});
        db().replace_clipboard_formats(items.at(1050), {format(s(u"html"))});
        QList<qint64> asked = items;
        asked.append(99999);
        const QMap<qint64, QList<Record>> bulk = db().get_clipboard_formats_bulk(asked);
        // The 1100 stored items and the unknown id 99999: an id without formats, or without an
        // item, still gets an entry, holding an empty list.
        QCOMPARE(bulk.size(), 1101);
        QCOMPARE(names_of(bulk.value(items.at(0))), (QStringList{s(u"html"), s(u"rtf")}));
        QCOMPARE(names_of(bulk.value(items.at(1050))), QStringList{s(u"html")});
        QVERIFY(bulk.contains(99999));
        QVERIFY(bulk.value(items.at(5)).isEmpty());
        QVERIFY(db().get_clipboard_formats_bulk({}).isEmpty());
    }

    // ---- privacy statistics ----

    void privacyCounts() {
        const QDateTime now = f().clock.now_utc();
        // Two calls with the same day and reason make one row with a count of 2. A null reason is
        // stored as "unknown", a reason of 100 characters is cut to 64, and a call without a day
        // counts for the local today.
        db().record_privacy_stat(s(u"excluded_app"));
        db().record_privacy_stat(s(u"excluded_app"));
        db().record_privacy_stat(QString());
        db().record_privacy_stat(QString(100, u'r'));
        db().record_privacy_stat(s(u"pattern:card"), local_day(now, 2));
        db().record_privacy_stat(s(u"min_length"), local_day(now, 30));
        const QString today = local_day(now, 0);
        const QList<Record> rows = db().get_privacy_stats();
        QCOMPARE(rows.size(), 5);
        const auto row = [&rows](int i) {
            return QStringList{rows.at(i).value(record::DAY).toString(),
                               rows.at(i).value(record::REASON).toString(),
                               rows.at(i).value(record::COUNT).toString()};
        };
        QCOMPARE(row(0), (QStringList{today, s(u"excluded_app"), s(u"2")}));
        QCOMPARE(row(1), (QStringList{today, QString(64, u'r'), s(u"1")}));
        QCOMPARE(row(2), (QStringList{today, s(u"unknown"), s(u"1")}));
        QCOMPARE(row(3), (QStringList{local_day(now, 2), s(u"pattern:card"), s(u"1")}));
        QCOMPARE(row(4), (QStringList{local_day(now, 30), s(u"min_length"), s(u"1")}));

        // Only the days asked for; at least today and yesterday.
        QCOMPARE(db().get_privacy_stats(2).size(), 4);
        QCOMPARE(db().get_privacy_stats(0).size(), 3);
        // The result is the number of rows removed, 5, and not the sum of their counts, which is
        // 6.
        QCOMPARE(db().clear_privacy_stats(), 5);
        QVERIFY(db().get_privacy_stats().isEmpty());
    }

    void privacyCountsKeepThirtyDays() {
        const QDateTime now = f().clock.now_utc();
        // The limit lies between 30 and 31 days back: a count for day 31 leaves no row behind,
        // while one for day 30 stays.
        db().record_privacy_stat(s(u"filtered"), local_day(now, 31));
        QCOMPARE(f().scalar("SELECT COUNT(*) FROM privacy_stats").toLongLong(), 0);
        db().record_privacy_stat(s(u"filtered"), local_day(now, 40));
        QCOMPARE(f().scalar("SELECT COUNT(*) FROM privacy_stats").toLongLong(), 0);
        db().record_privacy_stat(s(u"filtered"), local_day(now, 30));
        QCOMPARE(f().scalar("SELECT COUNT(*) FROM privacy_stats").toLongLong(), 1);
        // A month later, the next count removes it.
        f().clock.advance_secs(31 * 86400);
        // The clock has moved 31 days, so the row that was 30 days old is now 61 days old.
        // Recording a new count removes it and leaves today's row alone.
        db().record_privacy_stat(s(u"filtered"));
        QCOMPARE(f().rows("SELECT day FROM privacy_stats").size(), 1);
        QCOMPARE(f().scalar("SELECT day FROM privacy_stats").toString(),
                 local_day(f().clock.now_utc(), 0));
    }

    void longReasonIsCutBetweenCharacters() {
        const QString emoji = s(u"\U0001F600");
        // Each emoji is a surrogate pair, two UTF-16 units. The limit counts characters, so 64
        // emoji (128 units) remain; a cut after 64 units would leave 32.
        db().record_privacy_stat(emoji.repeated(70));
        QCOMPARE(f().scalar("SELECT reason FROM privacy_stats").toString(), emoji.repeated(64));
    }

    // ---- Locked Notes rows ----

    void vaultRows() {
        // The explicit length of 9 is needed because the data starts with a NUL, where a plain C
        // string would end. The literal is split after \x01 because the "c" of "cipher" would
        // otherwise be read as another hex digit.
        const QByteArray secret(
            "\x00\x01"
            "cipher"
            "\xff",
            9);
        const qint64 first = db().add_vault_item(secret);
        f().clock.advance_secs(10);
        const qint64 second = db().add_vault_item("b", s(u"Bank"), s(u"Work"));
        f().clock.advance_secs(10);
        // A blank category is treated like a missing one: this row and the first both end up in
        // "Personal".
        const qint64 third = db().add_vault_item("c", s(u"PIN"), s(u"   "));

        const QList<Record> rows = db().get_vault_items_raw();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).value(record::ID).toLongLong(), third);
        QCOMPARE(rows.at(1).value(record::ID).toLongLong(), second);
        const Record oldest = rows.at(2);
        QCOMPARE(oldest.value(record::ID).toLongLong(), first);
        QCOMPARE(oldest.value(QStringLiteral("content_enc")).toByteArray(), secret);
        QCOMPARE(oldest.value(QStringLiteral("label")).toString(), QString());
        QCOMPARE(oldest.value(QStringLiteral("category")).toString(), s(u"Personal"));
        QCOMPARE(oldest.value(record::CREATED_AT).toString(), time_at(0));
        QCOMPARE(oldest.value(record::UPDATED_AT).toString(), time_at(0));
        // Stays null until mark_vault_item_used() is called for the row.
        QVERIFY(!oldest.value(QStringLiteral("last_used_at")).isValid());
        QCOMPARE(rows.at(1).value(QStringLiteral("category")).toString(), s(u"Work"));
        QCOMPARE(rows.at(1).value(QStringLiteral("label")).toString(), s(u"Bank"));
        QCOMPARE(rows.at(0).value(QStringLiteral("category")).toString(), s(u"Personal"));

        f().clock.advance_secs(10);
        QVERIFY(db().mark_vault_item_used(first));
        QVERIFY(!db().mark_vault_item_used(999));
        // Marking a row as used sets last_used_at to the current clock, 30 seconds after the
        // start, and touches neither updated_at nor the row's place at the end of the list.
        const Record used = db().get_vault_items_raw().at(2);
        QCOMPARE(used.value(QStringLiteral("last_used_at")).toString(), time_at(30));
        QCOMPARE(used.value(record::UPDATED_AT).toString(), time_at(0));

        QVERIFY(db().delete_vault_item(second));
        // The second call finds no row to delete and reports that with false.
        QVERIFY(!db().delete_vault_item(second));
        QCOMPARE(db().get_vault_items_raw().size(), 2);
    }
};

}  // namespace test_database_records

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included at the
// end, after the class is complete.
QUARLO_TEST_GUILESS_MAIN(test_database_records::TestDatabaseRecords)
#include "test_database_records.moc"
