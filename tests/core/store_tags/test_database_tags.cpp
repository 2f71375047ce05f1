/*
 * Checks the tag rules of the database: how names are cleaned and compared, how a rename can merge
 * two tags, and how many tags an item may carry. Tests act through Database methods and confirm
 * the result with other methods or direct SQL, so a refused call can be shown to have changed
 * nothing. Links between tags and owners live in two tables, one for history items and one for
 * favorites. Calls that write several links must apply completely or not at all, also when the
 * work is split into chunks.
 */
#include "core/store/database.h"
#include "core/store/history_rows.h"
#include "core/store/sqlite_error.h"
#include "core/store/tag_limit_error.h"
#include "core/store/tag_name_length_error.h"
#include "core/store/tag_name_taken_error.h"
#include "core/store/store_fixture.h"

#include <QtTest>

#include <functional>
#include <stdexcept>
#include "support/test_suite.h"

namespace test_database_tags {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Ids = QList<qint64>;

// Compared as whole sentences, so a change of wording or of either limit has to be made here too.
const QString LIMIT_ERROR = u"An item can have at most 20 tags."_s;
const QString LENGTH_ERROR = u"Tag names must contain between 1 and 32 characters."_s;

// The message of the std::invalid_argument `call` throws; empty when it throws nothing.
QString validation_error(const std::function<void()>& call) {
    // Exceptions not derived from std::invalid_argument pass through and fail the test. Since
    // silence gives an empty text, comparing with a real message also proves that the call threw.
    try {
        call();
    } catch (const std::invalid_argument& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Keeps the order of the records, so comparisons on the result check sorting as well as content.
Ids tag_ids(const QList<Record>& refs) {
    Ids out;
    for (const Record& r : refs)
        out.append(r.value(record::ID).toLongLong());
    return out;
}

// Names run t0, t1 and so on, and ids are returned in creation order. A second call with the same
// prefix on the same database would get the existing tags back, because create_tag reuses a
// matching name.
Ids make_tags(Database& db, int count, const QString& prefix = u"t"_s) {
    Ids out;
    for (int i = 0; i < count; ++i)
        out.append(db.create_tag(prefix + QString::number(i)));
    return out;
}

// Counts the links of all owners in both tables, so a partial write shows up wherever it landed.
qint64 link_count(StoreFixture& f) {
    return f
        .scalar(
            "SELECT (SELECT COUNT(*) FROM clipboard_item_tags) + "
            "(SELECT COUNT(*) FROM favorite_tags)")
        .toLongLong();
}

}  // namespace

// Holds no state between slots. Each test opens its own empty database, which is why sort orders
// can be expected to start at 0.
class TestDatabaseTags : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesAreCleanedAndCountedInCodePoints_data();
    void namesAreCleanedAndCountedInCodePoints();
    void namesClashOnAsciiCaseOnly_data();
    void namesClashOnAsciiCaseOnly();
    void renameRefusesOrMerges();
    void setEntityTagsIsAllOrNothing();
    void bulkAddIsAllOrNothing();
    void bulkAddCountsRowsWithoutTagsToo();
    void bulkRemoveAndRefusals();
    void readsInOrderWithCounts();
};

void TestDatabaseTags::namesAreCleanedAndCountedInCodePoints_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");  // empty: refused
    // One code point but two UTF-16 units, so 32 of them have a QString size of 64. Measuring
    // names by size() would wrongly refuse that row.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("blanks trimmed, run reduced") << u"  my   tag  "_s << u"my tag"_s;
    QTest::newRow("tab and newline are whitespace") << u"a\t\nb"_s << u"a b"_s;
    QTest::newRow("32 characters") << QString(32, u'x') << QString(32, u'x');
    QTest::newRow("33 characters") << QString(33, u'x') << QString();
    // The raw name has 34 characters and only 32 after trimming, so the length must be checked on
    // the cleaned name.
    QTest::newRow("33 after cleaning counts 32")
        << u" "_s + QString(32, u'x') + u" "_s << QString(32, u'x');
    QTest::newRow("32 emoji are 32 characters") << emoji.repeated(32) << emoji.repeated(32);
    QTest::newRow("33 emoji") << emoji.repeated(33) << QString();
    // Cleans down to nothing and falls below the minimum of one character, the same refusal as for
    // an empty name.
    QTest::newRow("blank") << u"   "_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

// Stored names are read with plain SQL, so the check sees the value in the table and not something
// cleaned again on reading.
void TestDatabaseTags::namesAreCleanedAndCountedInCodePoints() {
    QFETCH(QString, name);
    QFETCH(QString, stored);
    StoreFixture f;
    f.db().init_db();
    if (stored.isEmpty()) {
        QCOMPARE(validation_error([&] { f.db().create_tag(name); }), LENGTH_ERROR);
        // A refused name must not leave a row behind.
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM tags").toLongLong(), 0);
        return;
    }
    const qint64 id = f.db().create_tag(name);
    QCOMPARE(f.scalar("SELECT name FROM tags WHERE id = ?", id).toString(), stored);
}

// Only A to Z are folded when names are compared. Letters outside ASCII keep their case, so É and
// é can exist side by side.
void TestDatabaseTags::namesClashOnAsciiCaseOnly_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("ASCII case") << u"Work"_s << u"WORK"_s << true;
    // Both names are cleaned before they are compared, so extra blanks do not make a second tag.
    QTest::newRow("cleaned alike") << u"my tag"_s << u" MY   TAG "_s << true;
    QTest::newRow("sharp s is not folded") << u"Straße"_s << u"STRASSE"_s << false;
    QTest::newRow("accented capital is another tag") << u"É"_s << u"é"_s << false;
}

// Creating a tag whose name is taken is no error: the id of the existing tag comes back and
// nothing is added.
void TestDatabaseTags::namesClashOnAsciiCaseOnly() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    StoreFixture f;
    f.db().init_db();
    const qint64 a = f.db().create_tag(first, u" #111 "_s);
    const qint64 b = f.db().create_tag(second, u"#222"_s);
    QCOMPARE(a == b, same);
    // The color was trimmed when stored, and the second create_tag with "#222" must not overwrite
    // it when both names mean the same tag.
    QCOMPARE(f.scalar("SELECT color FROM tags WHERE id = ?", a).toString(), u"#111"_s);
    // When the names match, b is the first tag and has position 0. Otherwise it is the second tag
    // and has position 1.
    QCOMPARE(f.scalar("SELECT sort_order FROM tags WHERE id = ?", b).toLongLong(), same ? 0 : 1);
    // The trailing blank is cleaned away, so this renames b to the name it already has, and b's
    // own row must not count as a clash.
    if (!same) {
        // Renaming one onto the other's name is no clash either.
        QCOMPARE(f.db().rename_tag(b, second + u" "_s), b);
    }
}

// Renaming onto another tag's name is refused unless the caller asks for a merge. A merge moves
// the links to the target, removes the source tag and returns the target's id.
void TestDatabaseTags::renameRefusesOrMerges() {
    StoreFixture f;
    f.db().init_db();
    const Ids items = insert_rows(f, {{}, {}, {}});
    const qint64 source = f.db().create_tag(u"draft"_s);
    const qint64 target = f.db().create_tag(u"Final"_s, u"#f00"_s);
    // Sets up the three cases a merge meets: an item with only the source, one with both tags, and
    // one with only the target. The favorite covers the second link table.
    f.db().set_entity_tags(EntityKind::History, items[0], {source});
    f.db().set_entity_tags(EntityKind::History, items[1], {source, target});
    f.db().set_entity_tags(EntityKind::History, items[2], {target});
    const qint64 fav = *f.db().add_favorite({{record::CONTENT_TEXT, u"x"_s}});
    f.db().set_entity_tags(EntityKind::Favorite, fav, {source});

    // The refusal is caught as std::invalid_argument here and by its own type below, so the
    // specific error classes must keep deriving from that base.
    QCOMPARE(validation_error([&] { f.db().rename_tag(source, u"FINAL"_s); }),
             u"A tag with this name already exists."_s);
    QCOMPARE(validation_error([&] { f.db().rename_tag(source, QString(33, u'y')); }), LENGTH_ERROR);
    // Callers tell the refusals apart by type: only a taken name offers a merge.
    QVERIFY_THROWS_EXCEPTION(TagNameTakenError, f.db().rename_tag(source, u"final"_s));
    QVERIFY_THROWS_EXCEPTION(TagNameLengthError, f.db().rename_tag(source, u"  "_s));
    QVERIFY_THROWS_EXCEPTION(TagNameLengthError, f.db().create_tag(QString(33, u'z')));
    // After all the refused renames the old name is still in place.
    QCOMPARE(f.scalar("SELECT name FROM tags WHERE id = ?", source).toString(), u"draft"_s);
    QVERIFY_THROWS_EXCEPTION(RecordNotFound, f.db().rename_tag(target + 10, u"x"_s));

    // Read before the clock moves, so the comparison after the merge shows whether the link kept
    // its time or was made anew.
    const QString linked_at =
        f.scalar("SELECT created_at FROM clipboard_item_tags WHERE item_id = ?", items[0])
            .toString();
    f.clock.advance_secs(100);
    // The third argument allows the merge.
    QCOMPARE(f.db().rename_tag(source, u"final"_s, true), target);
    // Items come back with the later rows first, not in the order they were linked.
    QCOMPARE(f.db().get_entity_ids_for_tag(EntityKind::History, target),
             (Ids{items[2], items[1], items[0]}));
    QCOMPARE(f.db().get_entity_ids_for_tag(EntityKind::Favorite, target), Ids{fav});
    // This item had both tags. Moving the source link would repeat the target link, so exactly one
    // must remain.
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM clipboard_item_tags WHERE item_id = ?", items[1])
                 .toLongLong(),
             1);
    QCOMPARE(f.scalar("SELECT created_at FROM clipboard_item_tags WHERE item_id = ?", items[0])
                 .toString(),
             linked_at);
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM tags").toLongLong(), 1);
    // The surviving tag keeps its own spelling and color: the requested name was "final", and
    // "Final" stays.
    QCOMPARE(f.scalar("SELECT name || color FROM tags").toString(), u"Final#f00"_s);

    // The same tag in other letter case is a rename, not a clash.
    QCOMPARE(f.db().rename_tag(target, u"FINAL"_s), target);
    QCOMPARE(f.scalar("SELECT name FROM tags").toString(), u"FINAL"_s);
}

// set_entity_tags replaces the whole set, so it must not drop the old links unless the new ones
// can all be stored.
void TestDatabaseTags::setEntityTagsIsAllOrNothing() {
    StoreFixture f;
    f.db().init_db();
    const qint64 item = insert_row(f, {});
    // One more than the limit of 20, so passing the whole list is always too many.
    const Ids tags = make_tags(f.db(), 21);
    f.db().set_entity_tags(EntityKind::History, item, {tags[0], tags[1]});

    QCOMPARE(validation_error([&] { f.db().set_entity_tags(EntityKind::History, item, tags); }),
             LIMIT_ERROR);
    QVERIFY_THROWS_EXCEPTION(TagLimitError, f.db().set_entity_tags(EntityKind::History, item, tags));
    QCOMPARE(tag_ids(f.db().get_entity_tags(EntityKind::History, item)), (Ids{tags[0], tags[1]}));
    // A tag that does not exist breaks the foreign key and the old tags stay.
    QVERIFY_THROWS_EXCEPTION(SqliteError,
                             f.db().set_entity_tags(EntityKind::History, item, {tags[2], 9999}));
    // The foreign key works on the owner side too: a history item that does not exist cannot get a
    // tag.
    QVERIFY_THROWS_EXCEPTION(SqliteError, f.db().set_entity_tags(EntityKind::History, 9999, {tags[2]}));
    QCOMPARE(tag_ids(f.db().get_entity_tags(EntityKind::History, item)), (Ids{tags[0], tags[1]}));
    // The text is converted while the arguments are evaluated, so the error comes before the
    // database call. The conversion has to stay inside the lambda to be caught.
    QCOMPARE(validation_error([&] { f.db().set_entity_tags(entity_kind_from_text(u"items"_s), item, {}); }),
             u"Unsupported entity: items"_s);

    // Repeats count once: 20 distinct ids among 22 entries fit.
    Ids twenty = tags.mid(0, 20);
    // Makes 22 entries of which 20 are distinct. Counting entries instead of distinct ids would
    // refuse the call.
    twenty << tags[3] << tags[4];
    f.db().set_entity_tags(EntityKind::History, item, twenty);
    QCOMPARE(f.db().get_entity_tags(EntityKind::History, item).size(), 20);
    // An empty list is valid and clears all tags of the item.
    f.db().set_entity_tags(EntityKind::History, item, {});
    QVERIFY(f.db().get_entity_tags(EntityKind::History, item).isEmpty());
}

// One item that is too full must undo the whole call, even for chunks that were already handled.
void TestDatabaseTags::bulkAddIsAllOrNothing() {
    StoreFixture f;
    f.db().init_db();
    QList<HistoryRow> rows(1000);
    const Ids items = insert_rows(f, rows);
    const Ids tags = make_tags(f.db(), 21);
    // The 900th owner, in the third chunk of 400, already carries 19 tags.
    const qint64 full = items[899];
    f.db().set_entity_tags(EntityKind::History, full, tags.mid(0, 19));
    // Taken after the 19 links are set, so it is the exact figure a refused call has to leave
    // behind.
    const qint64 before = link_count(f);

    // Only `full` goes over the limit, with 19 + 2 = 21. The first 800 items have room for both
    // tags, so their links must be rolled back as well.
    QCOMPARE(validation_error([&] {
                 f.db().apply_entity_tags_bulk(EntityKind::History, items, {tags[19], tags[20]}, u"add"_s);
             }),
             LIMIT_ERROR);
    QCOMPARE(link_count(f), before);

    // With one of the two already carried it fits: 19 + 1.
    QCOMPARE(f.db().apply_entity_tags_bulk(EntityKind::History, items, {tags[18], tags[19]}, u"add"_s),
             999 * 2 + 1);
    // The owner already had tags 0 to 18, so only tags[19] was new to it. The call returns the
    // links it added: two for each of the 999 other items and one here, 1999 in all.
    QCOMPARE(f.db().get_entity_tags(EntityKind::History, full).size(), 20);
    // Every item has this tag by now, so no link is added and the result is 0, even for the item
    // that already has 20 tags.
    QCOMPARE(f.db().apply_entity_tags_bulk(EntityKind::History, items, {tags[19]}, u"add"_s), 0);

    // A missing owner breaks the foreign key: the whole call is undone.
    Ids with_missing = items;
    // `full` has reached 20 tags and would trigger the limit error first. Taking it out lets the
    // missing owner be the cause of the failure.
    with_missing.removeOne(full);
    with_missing.append(999999);
    QVERIFY_THROWS_EXCEPTION(SqliteError, f.db().apply_entity_tags_bulk(EntityKind::History, with_missing,
                                                                        {tags[20]}, u"add"_s));
    // The 999 valid items must have been rolled back along with the missing one.
    QVERIFY(f.db().get_entity_ids_for_tag(EntityKind::History, tags[20]).isEmpty());
}

// A row without tags has no links to count, yet 21 tags added to it are 21 too many.
void TestDatabaseTags::bulkAddCountsRowsWithoutTagsToo() {
    StoreFixture f;
    f.db().init_db();
    const Ids items = insert_rows(f, {{}, {}});
    const Ids tags = make_tags(f.db(), 21);
    QCOMPARE(validation_error([&] { f.db().apply_entity_tags_bulk(EntityKind::History, items, tags, u"add"_s); }),
             LIMIT_ERROR);
    // Neither item got even the first 20 of the 21 tags; the list is not cut down to what fits.
    QCOMPARE(link_count(f), 0);
    // Exactly 20 tags fit on an empty item, and the result counts links: 2 items times 20 tags.
    QCOMPARE(f.db().apply_entity_tags_bulk(EntityKind::History, items, tags.mid(0, 20), u"add"_s), 40);
    QCOMPARE(f.db().get_entity_tags(EntityKind::History, items[1]).size(), 20);
}

// Covers removal in bulk, the empty lists that do nothing, and the arguments that are refused.
void TestDatabaseTags::bulkRemoveAndRefusals() {
    StoreFixture f;
    f.db().init_db();
    const Ids items = insert_rows(f, {{}, {}, {}});
    const Ids tags = make_tags(f.db(), 3);
    f.db().apply_entity_tags_bulk(EntityKind::History, items, tags, u"add"_s);
    // items[0] is listed twice but its links can go only once, so the count is 2 items times 2
    // tags, which is 4.
    QCOMPARE(f.db().apply_entity_tags_bulk(EntityKind::History, {items[0], items[1], items[0]},
                                           {tags[0], tags[2]}, u"remove"_s),
             4);
    QCOMPARE(tag_ids(f.db().get_entity_tags(EntityKind::History, items[0])), Ids{tags[1]});
    // An empty owner list or an empty tag list is no error and changes nothing.
    QCOMPARE(f.db().apply_entity_tags_bulk(EntityKind::History, {}, tags, u"remove"_s), 0);
    QCOMPARE(f.db().apply_entity_tags_bulk(EntityKind::History, items, {}, u"add"_s), 0);
    // The mode is a plain text, so an unknown word has to be refused instead of being taken for
    // one of the two modes.
    QCOMPARE(validation_error(
                 [&] { f.db().apply_entity_tags_bulk(EntityKind::History, items, tags, u"toggle"_s); }),
             u"Bulk tag mode must be add or remove."_s);
    QCOMPARE(
        validation_error([&] { f.db().apply_entity_tags_bulk(entity_kind_from_text(u"stack"_s), items, tags, u"add"_s); }),
        u"Unsupported entity: stack"_s);
}

// Checks ordering, counts and cleanup on one small set of links. At the end beta had position 0
// and Alpha 1, so after beta is deleted the largest is 1 and gamma gets 2; counting the remaining
// tags would give 1 and clash with Alpha.
void TestDatabaseTags::readsInOrderWithCounts() {
    StoreFixture f;
    f.db().init_db();
    const Ids items = insert_rows(f, {{}, {}, {}, {}, {}, {}, {}});
    // Created before "Alpha", so creation order and alphabetical order differ and the checks below
    // can tell them apart.
    const qint64 b = f.db().create_tag(u"beta"_s, u"#00f"_s);
    const qint64 a = f.db().create_tag(u"Alpha"_s);
    const qint64 fav = *f.db().add_favorite({{record::CONTENT_TEXT, u"x"_s}});
    // Passed as a, b but read back as b, a: the order comes from the tags, not from how they were
    // assigned.
    f.db().set_entity_tags(EntityKind::History, items[4], {a, b});
    f.db().set_entity_tags(EntityKind::History, items[2], {b});
    f.db().set_entity_tags(EntityKind::Favorite, fav, {a});

    // Creation order first, then name.
    const QMap<qint64, QList<Record>> bulk =
        f.db().get_entity_tags_bulk(EntityKind::History, {items[4], items[6], items[4]});
    // The repeated id gives one entry, and an item without tags still has a key with an empty
    // list, so callers can look up every id they asked for.
    QCOMPARE(bulk.keys(), (Ids{items[4], items[6]}));
    QCOMPARE(tag_ids(bulk.value(items[4])), (Ids{b, a}));
    QVERIFY(bulk.value(items[6]).isEmpty());
    const Record ref = bulk.value(items[4]).first();
    // The whole record is compared, so a tag reference holds id, name and color and no further
    // fields such as counts.
    QCOMPARE(ref, (Record{{record::ID, b}, {record::NAME, u"beta"_s}, {record::COLOR, u"#00f"_s}}));

    const QList<Record> all = f.db().list_tags();
    QCOMPARE(tag_ids(all), (Ids{b, a}));
    // Counts are kept apart by owner kind: beta is on two history items and no favorite, Alpha on
    // one of each.
    QCOMPARE(all[0].value(record::HISTORY_COUNT).toLongLong(), 2);
    QCOMPARE(all[0].value(record::FAVORITE_COUNT).toLongLong(), 0);
    QCOMPARE(all[1].value(record::HISTORY_COUNT).toLongLong(), 1);
    QCOMPARE(all[1].value(record::FAVORITE_COUNT).toLongLong(), 1);
    QCOMPARE(f.db().get_entity_ids_for_tag(EntityKind::History, b), (Ids{items[4], items[2]}));

    // A blank color is a valid update that clears the column to NULL, so no empty text is stored.
    QVERIFY(f.db().update_tag_color(a, u"  "_s));
    QVERIFY(f.scalar("SELECT color FROM tags WHERE id = ?", a).isNull());
    // An unknown id is reported by returning false, not by an exception.
    QVERIFY(!f.db().update_tag_color(999, u"#fff"_s));
    // Links go with their tag and with their owner.
    QVERIFY(f.db().delete_tag(b));
    // The tag is already gone, so the second call returns false.
    QVERIFY(!f.db().delete_tag(b));
    QVERIFY(f.db().remove_favorite(fav));
    // Of four links, deleting beta removed two and removing the favorite one. Alpha on items[4] is
    // what remains.
    QCOMPARE(link_count(f), 1);
    // Ordering by sort_order survives deletions: a new tag goes after the largest.
    QCOMPARE(f.scalar("SELECT sort_order FROM tags WHERE id = ?", f.db().create_tag(u"gamma"_s))
                 .toLongLong(),
             2);
}

}  // namespace test_database_tags

// The .moc include below it is required because the Q_OBJECT class is defined in this .cpp file.
QUARLO_TEST_GUILESS_MAIN(test_database_tags::TestDatabaseTags)
#include "test_database_tags.moc"
