/*
 * Drives the favorites side of the store against a fresh database per test, writing through the
 * public calls and reading back through the same calls or through raw SQL counts. Helpers build
 * history-less records and drafts, and the tests compare what comes back by id, by order or by
 * stored field. Tests that depend on order label each favorite with a letter by insertion
 * position, so an expected order is a short string such as "cbaed". Time comes from the fixture's
 * clock, which must be moved before an add or update for its timestamp to differ. The history
 * table matters just where a record carries an id, because such a favorite is linked to its row,
 * while a typed one stands alone.
 */
#include "core/store/database.h"
#include "core/store/history_rows.h"
#include "core/store/store_fixture.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_database_favorites {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Ids = QList<qint64>;

// Keeps the order of the rows, so a caller can compare sort order as well as membership. A row
// without an id would come out as 0, since toLongLong() yields 0 for an invalid value.
Ids ids_of(const QList<Record>& rows) {
    Ids out;
    for (const Record& row : rows)
        out.append(row.value(record::ID).toLongLong());
    return out;
}

// Builds a record without an id, so a favorite made from it has no history row behind it. An
// invalid source leaves the key out entirely, whereas an empty string is a valid QVariant and is
// inserted; the duplicate tests need both forms to show that the store treats them alike.
Record typed(const QString& text, const QVariant& source = {}, const QString& type = u"text"_s) {
    Record r{{record::CONTENT_TYPE, type}, {record::CONTENT_TEXT, text}};
    if (source.isValid())
        r.insert(record::SOURCE_APP, source);
    return r;
}

// Every draft gets the same source app, so two drafts with equal text and category count as
// duplicates unless the caller overwrites the source in d.item afterwards. The defaults for title
// and colour are null strings, which the store files as no value.
FavoriteDraft draft(const QString& text, const QString& category, const QString& title = {},
                    const QString& color = {}, const Ids& tags = {}) {
    FavoriteDraft d;
    d.item = typed(text, u"Quarlo Clipboard"_s);
    d.category = category;
    d.title = title;
    d.color = color;
    d.tag_ids = tags;
    return d;
}

// Sorting by id makes the comparison independent of the order in which the store returns tags.
// Expected lists must therefore be written in ascending id order, which is the order of creation
// in these tests.
Ids sorted_tag_ids(Database& db, qint64 favorite) {
    Ids out = ids_of(db.get_entity_tags(EntityKind::Favorite, favorite));
    std::sort(out.begin(), out.end());
    return out;
}

// Adds a favorite that must not be refused. QVERIFY can't be used here because it returns without
// a value, so a refused duplicate ends the whole run through qFatal instead of letting the test go
// on with a made-up id.
qint64 add(Database& db, const Record& item, const QString& category = u"General"_s) {
    const std::optional<qint64> id = db.add_favorite(item, category);
    if (!id)
        qFatal("favorite not added");
    return *id;
}

}  // namespace

// QtTest runs the private slots in the order they are declared and calls a slot once per row of
// the _data slot with the same name. Each test builds its own StoreFixture, so no state passes
// from one row or test to the next.
class TestDatabaseFavorites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void duplicatesPerCategory_data();
    void duplicatesPerCategory();
    void favoriteIsACopyOfItsHistoryRow();
    void sortOrders_data();
    void sortOrders();
    void queryTagAndPaging_data();
    void queryTagAndPaging();
    void longTextsReadAsASlice_data();
    void longTextsReadAsASlice();
    void categoriesRenameAndDelete();
    void useCountsAndImportedMetadata();
    void blankTitleAndColourStoreNull();
    void createFavoriteStoresTitleColourAndTags();
    void createFavoriteUpdatesADuplicate_data();
    void createFavoriteUpdatesADuplicate();
    void createFavoriteIsAllOrNothing_data();
    void createFavoriteIsAllOrNothing();
};

// Each row: two adds; whether the second is refused as the same favorite.
void TestDatabaseFavorites::duplicatesPerCategory_data() {
    QTest::addColumn<Record>("first");
    QTest::addColumn<Record>("second");
    QTest::addColumn<QString>("second_category");
    QTest::addColumn<bool>("refused");
    // The id 1 refers to the history row that the test inserts first into the empty database, with
    // the same text "a". The two must stay in step, or the record would point at no row.
    const Record item{{record::ID, 1}, {record::CONTENT_TEXT, u"a"_s}};
    QTest::newRow("same item, same category") << item << item << u"General"_s << true;
    QTest::newRow("same item, other category") << item << item << u"Work"_s << false;
    QTest::newRow("same typed text")
        << typed(u"x"_s, u"app"_s) << typed(u"x"_s, u"app"_s) << u"General"_s << true;
    QTest::newRow("typed text, other category")
        << typed(u"x"_s, u"app"_s) << typed(u"x"_s, u"app"_s) << u"Work"_s << false;
    QTest::newRow("typed text, other source")
        << typed(u"x"_s, u"app"_s) << typed(u"x"_s, u"other"_s) << u"General"_s << false;
    QTest::newRow("typed text, other type")
        << typed(u"x"_s) << typed(u"x"_s, {}, u"link"_s) << u"General"_s << false;
    QTest::newRow("missing source equals empty source")
        << typed(u"x"_s) << typed(u"x"_s, u""_s) << u"General"_s << true;
    // The second record has the same text as the history item but no id. It is accepted, so a
    // linked favorite is matched by its item and not by its text.
    QTest::newRow("typed text is not the history item's favorite")
        << item << Record{{record::CONTENT_TEXT, u"a"_s}} << u"General"_s << false;
}

void TestDatabaseFavorites::duplicatesPerCategory() {
    QFETCH(Record, first);
    QFETCH(Record, second);
    QFETCH(QString, second_category);
    QFETCH(bool, refused);
    StoreFixture f;
    f.db().init_db();
    insert_row(f, {.text = u"a"_s});
    // The first add passes no category. That the same item is then refused for "General" shows
    // that this is the default category.
    QVERIFY(f.db().add_favorite(first).has_value());
    const std::optional<qint64> again = f.db().add_favorite(second, second_category);
    QCOMPARE(again.has_value(), !refused);
    // Counts rows directly, so a refusal that still wrote a row would be noticed: one row after a
    // refusal, two otherwise.
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM favorites").toLongLong(), refused ? 1 : 2);
}

// Follows one favorite through the life of its history row: linked while the row exists, then
// standing alone on its own copy once the row is deleted. The order of the steps matters, since
// the later assertions depend on the text set by the earlier edit.
void TestDatabaseFavorites::favoriteIsACopyOfItsHistoryRow() {
    StoreFixture f;
    f.db().init_db();
    const qint64 item = insert_row(f, {.text = u"old text"_s, .source = u"editor"_s, .pinned = 1});
    const qint64 fav = add(f.db(), f.item(item));
    Record read = *f.db().get_favorite(fav);
    QCOMPARE(read.value(record::ITEM_ID).toLongLong(), item);
    // The clock has not moved yet, so the favorite shows the creation time of the history row,
    // zero seconds after the start.
    QCOMPARE(read.value(record::CREATED_AT).toString(), time_at(0));
    QCOMPARE(read.value(record::IS_PINNED).toLongLong(), 1);

    // While the row exists, editing the favorite edits the row as a history edit would.
    f.clock.advance_secs(60);
    QVERIFY(f.db().update_favorite_text(fav, u"new tëxt"_s));
    const QVariantMap row = f.item(item);
    QCOMPARE(row.value(u"content_text"_s).toString(), u"new tëxt"_s);
    // The size counts UTF-8 bytes, not characters: "new tëxt" has 8 characters, and "ë" takes two
    // bytes, which makes 9.
    QCOMPARE(row.value(u"size_bytes"_s).toLongLong(), 9);
    QCOMPARE(row.value(u"updated_at"_s).toString(), time_at(60));
    // The expected digest is computed from the new text, so a hash left over from "old text" would
    // fail here.
    QCOMPARE(hex_of(row.value(u"content_hash"_s)), *content_digest(u"new tëxt"_s, std::nullopt));
    QCOMPARE(f.db().get_favorite(fav)->value(record::SIZE_BYTES).toLongLong(), 9);

    // Deleting the row leaves the copy and its link; the pin no longer shows through.
    QCOMPARE(f.db().delete_items({item}), 1);
    // The record read earlier is a copy from before the deletion and has to be fetched again.
    read = *f.db().get_favorite(fav);
    QCOMPARE(read.value(record::CONTENT_TEXT).toString(), u"new tëxt"_s);
    // The link keeps the id of the deleted row, so a reader of ITEM_ID can't assume that the
    // history row still exists.
    QCOMPARE(read.value(record::ITEM_ID).toLongLong(), item);
    QCOMPARE(read.value(record::IS_PINNED).toLongLong(), 0);
    QCOMPARE(ids_of(f.db().get_favorites()), Ids{fav});
    QVERIFY(f.db().update_favorite_text(fav, u"only the copy"_s));
    QCOMPARE(f.db().get_favorite(fav)->value(record::CONTENT_TEXT).toString(), u"only the copy"_s);
    // With the row gone the edit reaches the copy alone and must not bring a history row back.
    QCOMPARE(f.itemCount(), 0);

    // This is the sole favorite in the database, so the next id is unused. Updates and removals
    // report an unknown id by returning false instead of throwing.
    QVERIFY(!f.db().update_favorite_text(fav + 1, u"x"_s));
    QVERIFY(f.db().remove_favorite(fav));
    QVERIFY(!f.db().remove_favorite(fav));
    QVERIFY(!f.db().get_favorite(fav).has_value());
}

// Favorites a..e added one minute apart, each with its own category, title, uses and last use.
void TestDatabaseFavorites::sortOrders_data() {
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("expected");
    QTest::newRow("newest") << u"newest"_s << u"edcba"_s;
    QTest::newRow("oldest") << u"oldest"_s << u"abcde"_s;
    // Last uses are a at 30, c at 20 and b at 10 minutes. The two never used, d and e, come after
    // them, the newer one first.
    QTest::newRow("last_used") << u"last_used"_s << u"acbed"_s;
    // b and c both have 3 uses, and c was used later, so c leads. a follows with 1, then e and d
    // with 0, where neither has a last use and the newer comes first.
    QTest::newRow("most_used: ties by last use") << u"most_used"_s << u"cbaed"_s;
    // No titles are set, so the texts stand in for them: "0 first", Apple, banana, Cherry, zebra.
    // A plain code point order would put Cherry before banana.
    QTest::newRow("title: ASCII case ignored") << u"title"_s << u"eacdb"_s;
    // By code point: Alpha (b), Beta (d), Zeta (c), a (e), É (a).
    QTest::newRow("category") << u"category"_s << u"bdcea"_s;
    QTest::newRow("unknown sorts as category") << u"whatever"_s << u"bdcea"_s;
}

void TestDatabaseFavorites::sortOrders() {
    QFETCH(QString, sort);
    QFETCH(QString, expected);
    StoreFixture f;
    f.db().init_db();
    // The position in the list decides the letter: index 0 becomes "a", index 4 becomes "e".
    // Reordering the specs changes the expected strings of all the data rows.
    struct Spec {
        QString text;
        QString category;
        int uses;
        int last_used;  // minutes after start; -1 never
    };
    // "É" sorts after every ASCII category; "Zeta" before "a" by code point.
    const QList<Spec> specs = {
        {u"Apple"_s, u"É"_s, 1, 30},     {u"zebra"_s, u"Alpha"_s, 3, 10},
        {u"banana"_s, u"Zeta"_s, 3, 20}, {u"Cherry"_s, u"Beta"_s, 0, -1},
        {u"0 first"_s, u"a"_s, 0, -1},
    };
    QHash<qint64, QChar> letter;
    for (qsizetype i = 0; i < specs.size(); ++i) {
        // Moves the clock a minute per favorite, so that "newest" and "oldest" have distinct times
        // to sort by.
        f.clock.set(START_TIME.addSecs(60 * i));
        const qint64 id = add(f.db(), typed(specs[i].text), specs[i].category);
        letter.insert(id, QChar(char16_t(u'a' + i)));
        // Last uses lie 100 minutes and more after the start, later than the last add at minute 4.
        // For Apple that gives 100 * 60 + 30 * 60 = 7800 seconds.
        const QVariant last = specs[i].last_used < 0
                                  ? QVariant()
                                  : QVariant(time_at(100 * 60 + specs[i].last_used * 60));
        // Sets the count and last use in one call instead of marking each favorite used
        // repeatedly. The empty first option leaves the added time alone, which the order by age
        // depends on.
        QVERIFY(f.db().update_imported_favorite_metadata(
            id, std::nullopt, specs[i].uses,
            last.isValid() ? std::optional(last.toString()) : std::nullopt));
    }
    QString order;
    // A stored text of no order reads as the category order, as the Favorites tab reads it.
    const FavoriteSort order_by = favorite_sort_from_text(sort).value_or(FavoriteSort::Category);
    for (const Record& row : f.db().get_favorites(std::nullopt, order_by))
        order += letter.value(row.value(record::ID).toLongLong());
    // A favorite that is missing from the list, or listed twice, changes the length of the string
    // and fails here too.
    QCOMPARE(order, expected);
}

void TestDatabaseFavorites::queryTagAndPaging_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("by_tag");
    QTest::addColumn<int>("limit");  // -1 none
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");  // letters, newest first
    // An empty category means no category filter. The offset of 5 goes beyond the four favorites,
    // yet all four come back, so an offset has no effect without a limit.
    QTest::newRow("everything") << u""_s << u""_s << false << -1 << 5 << u"dcba"_s;
    // The query is trimmed and matched without regard to case against the "[image]" that stands in
    // for the missing text and title.
    QTest::newRow("untitled image by [image]")
        << u""_s << u" IMAGE "_s << false << -1 << 0 << u"b"_s;
    // Folding turns "ß" into "ss", so "Große Straße 5" contains "strasse".
    QTest::newRow("folded: STRASSE finds Straße")
        << u""_s << u"strasse"_s << false << -1 << 0 << u"a"_s;
    // The match is in the source app "Editor" of c, not in its text.
    QTest::newRow("accent folded in source") << u""_s << u"edítor"_s << false << -1 << 0 << u"c"_s;
    QTest::newRow("category name matches") << u""_s << u"recipes"_s << false << -1 << 0 << u"d"_s;
    QTest::newRow("percent is literal") << u""_s << u"100%"_s << false << -1 << 0 << u"c"_s;
    // As a LIKE wildcard the underscore would match the "X" of "aXb" in c, so the empty result
    // proves that it is escaped.
    QTest::newRow("underscore is literal") << u""_s << u"a_b"_s << false << -1 << 0 << u""_s;
    QTest::newRow("category filter") << u"Recipes"_s << u""_s << false << -1 << 0 << u"d"_s;
    // The test tags a and c, and newest first puts c ahead.
    QTest::newRow("tag filter") << u""_s << u""_s << true << -1 << 0 << u"ca"_s;
    // Newest first is "dcba"; skipping one and taking two leaves "cb".
    QTest::newRow("limit and offset") << u""_s << u""_s << false << 2 << 1 << u"cb"_s;
    // A limit of 0 is raised to 1 and an offset of -3 to 0, so the page holds the newest favorite,
    // d.
    QTest::newRow("limit 0 is 1, offset below 0 is 0")
        << u""_s << u""_s << false << 0 << -3 << u"d"_s;
}

void TestDatabaseFavorites::queryTagAndPaging() {
    QFETCH(QString, category);
    QFETCH(QString, query);
    QFETCH(bool, by_tag);
    QFETCH(int, limit);
    QFETCH(int, offset);
    QFETCH(QString, expected);
    StoreFixture f;
    f.db().init_db();
    const QList<std::pair<Record, QString>> items = {
        {typed(u"Große Straße 5"_s), u"General"_s},
        {Record{{record::CONTENT_TYPE, u"image"_s}, {record::CONTENT_BLOB, QByteArray("png")}},
         u"General"_s},
        {typed(u"100% sure, aXb"_s, u"Editor"_s), u"General"_s},
        {typed(u"soup"_s), u"Recipes"_s},
    };
    QHash<qint64, QChar> letter;
    QList<qint64> ids;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // One minute apart, so that the newest-first order in the expected letters is unambiguous.
        f.clock.set(START_TIME.addSecs(60 * i));
        ids.append(add(f.db(), items[i].first, items[i].second));
        letter.insert(ids.last(), QChar(char16_t(u'a' + i)));
    }
    const qint64 tag = f.db().create_tag(u"keep"_s);
    f.db().set_entity_tags(EntityKind::Favorite, ids[0], {tag});
    f.db().set_entity_tags(EntityKind::Favorite, ids[2], {tag});
    FavoriteFilter filter;
    filter.query = query;
    filter.offset = offset;
    // A limit of -1 leaves the filter's limit unset. A limit of 0 is handed on as it is, because
    // raising it to 1 is the store's work and the thing being tested.
    if (limit >= 0)
        filter.limit = limit;
    if (by_tag)
        filter.tag_id = tag;
    QString order;
    for (const Record& row : f.db().get_favorites(category, FavoriteSort::Newest, filter))
        order += letter.value(row.value(record::ID).toLongLong());
    QCOMPARE(order, expected);
}

// As the history's pages: with a text limit each long text comes as its start, or, for a
// search that matches only beyond the start, from a little before the first match.
void TestDatabaseFavorites::longTextsReadAsASlice_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("around");
    QTest::addColumn<qint64>("from");
    // The repeated "ab" fills positions 0 to 9999, the space is at 10000 and "Needle" begins at
    // 10001. The slice starts 16 characters earlier, at 9985, so its 20 characters end in "Need".
    const qint64 match = 2 * 5000 + 1 - 16;
    QTest::newRow("no search") << QString() << QString() << qint64(0);
    // "bab" first occurs at position 1, inside the first 20 characters, so the slice stays at the
    // start.
    QTest::newRow("a match in the start") << u"bab"_s << u"bab"_s << qint64(0);
    QTest::newRow("a match beyond the start") << u"NEEDLE"_s << u"NEEDLE"_s << match;
    // The query is empty, so both favorites are still listed; just the text to centre on is not
    // found, and the slice falls back to the start.
    QTest::newRow("no match in the text") << QString() << u"zebra"_s << qint64(0);
}

void TestDatabaseFavorites::longTextsReadAsASlice() {
    QFETCH(QString, query);
    QFETCH(QString, around);
    QFETCH(qint64, from);
    StoreFixture f;
    f.db().init_db();
    const QString text = u"ab"_s.repeated(5000) + u" Needle end"_s;
    add(f.db(), typed(text));
    // This text contains both "bab" and "needle", so it passes each query in the data and there
    // are two rows to compare every time. With 16 characters it fits under the limit of 20.
    add(f.db(), typed(u"short bab needle"_s));
    FavoriteFilter filter;
    filter.query = query;
    filter.text_limit = 20;
    filter.text_around = around;
    // Oldest first puts the long text, which was added first, at index 0.
    const QList<Record> rows = f.db().get_favorites(std::nullopt, FavoriteSort::Oldest, filter);
    QCOMPARE(rows.size(), 2);
    // The slice must be exactly 20 characters from the expected position, and TEXT_FROM must name
    // that same position so that a reader can place it in the full text.
    QCOMPARE(record::text_or_empty(rows[0].value(record::CONTENT_TEXT)), text.mid(from, 20));
    QVERIFY(record::text_left_out(rows[0]));
    QCOMPARE(rows[0].value(record::TEXT_FROM).toLongLong(), from);
    QCOMPARE(record::text_or_empty(rows[1].value(record::CONTENT_TEXT)), u"short bab needle"_s);
    // A text that fits carries no cut marker at all, as opposed to one that is set to false.
    QVERIFY(!rows[1].contains(record::TEXT_CUT));
}

// Starts with four typed favorites, borrows three linked ones for the per-item query, and removes
// those again before the counts of the rename and delete steps.
void TestDatabaseFavorites::categoriesRenameAndDelete() {
    StoreFixture f;
    f.db().init_db();
    const qint64 a = add(f.db(), typed(u"a"_s), u"Work"_s);
    add(f.db(), typed(u"b"_s), u"Home"_s);
    add(f.db(), typed(u"c"_s), u"Home"_s);
    add(f.db(), typed(u"d"_s), u"Ärger"_s);
    // Each category appears once although "Home" holds two favorites, and "Ärger" follows the
    // ASCII names by code point.
    QCOMPARE(f.db().get_favorite_categories(), (QStringList{u"Home"_s, u"Work"_s, u"Ärger"_s}));
    // The categories of one history item: only its own favorites count.
    const qint64 row = insert_row(f, {.text = u"row"_s});
    const qint64 other = insert_row(f, {.text = u"other"_s});
    add(f.db(), f.item(row), u"Home"_s);
    add(f.db(), f.item(row), u"Zeta"_s);
    add(f.db(), f.item(other), u"Work"_s);
    QCOMPARE(f.db().favorite_categories_of_item(row), (QStringList{u"Home"_s, u"Zeta"_s}));
    QCOMPARE(f.db().favorite_categories_of_item(other + 1), QStringList());
    // Removes the two favorites of "row" and the one of "other" by raw SQL, so that the counts
    // below cover just the four typed favorites a to d.
    f.db().transaction([](SqliteConnection& c) {
        c.exec("DELETE FROM favorites WHERE content_text IN ('row', 'other')");
    });

    // Renaming onto an existing category merges the two.
    QCOMPARE(f.db().rename_favorite_category(u"Work"_s, u"Home"_s), 1);
    using Counts = QList<std::pair<QString, qint64>>;
    QCOMPARE(f.db().favorite_category_counts(), (Counts{{u"Home"_s, 3}, {u"Ärger"_s, 1}}));
    // Deleting a category moves its three favorites to "General" and deletes none of them, so the
    // total below is still 4.
    QCOMPARE(f.db().delete_favorite_category(u"Home"_s), 3);
    QCOMPARE(f.db().favorite_category_counts(), (Counts{{u"General"_s, 3}, {u"Ärger"_s, 1}}));
    QCOMPARE(f.db().delete_favorite_category(u"Missing"_s), 0);
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM favorites").toLongLong(), 4);

    // A category is stored with its blanks as given, unlike a title or colour, which is trimmed.
    QVERIFY(f.db().update_favorite_category(a, u"  Spaced "_s));
    QCOMPARE(f.db().get_favorite(a)->value(record::CATEGORY).toString(), u"  Spaced "_s);
    QVERIFY(!f.db().update_favorite_category(a + 100, u"x"_s));
}

void TestDatabaseFavorites::useCountsAndImportedMetadata() {
    StoreFixture f;
    f.db().init_db();
    const qint64 fav = add(f.db(), typed(u"a"_s));
    // Moves the clock away from the time of the add, so that the last use can be told apart from
    // the added time.
    f.clock.advance_secs(30);
    QVERIFY(f.db().mark_favorite_used(fav));
    QVERIFY(f.db().mark_favorite_used(fav));
    Record read = *f.db().get_favorite(fav);
    QCOMPARE(read.value(record::USE_COUNT).toLongLong(), 2);
    QCOMPARE(read.value(record::LAST_USED_AT).toString(), time_at(30));
    QVERIFY(!f.db().mark_favorite_used(fav + 1));

    // The missing options behave differently: without an added time the stored one stays, while
    // without a last use the stored one is cleared. A negative count is stored as 0.
    QVERIFY(f.db().update_imported_favorite_metadata(fav, std::nullopt, -4, std::nullopt));
    read = *f.db().get_favorite(fav);
    QCOMPARE(read.value(record::ADDED_AT).toString(), time_at(0));
    QCOMPARE(read.value(record::USE_COUNT).toLongLong(), 0);
    QVERIFY(read.value(record::LAST_USED_AT).isNull());
    QVERIFY(f.db().update_imported_favorite_metadata(fav, u"2020-01-01T00:00:00Z"_s, 7,
                                                     u"2020-02-01T00:00:00Z"_s));
    read = *f.db().get_favorite(fav);
    QCOMPARE(read.value(record::ADDED_AT).toString(), u"2020-01-01T00:00:00Z"_s);
    QCOMPARE(read.value(record::USE_COUNT).toLongLong(), 7);
    // The id alone is enough for the call, and an unknown one gives false.
    QVERIFY(!f.db().update_imported_favorite_metadata(fav + 1));
}

void TestDatabaseFavorites::blankTitleAndColourStoreNull() {
    StoreFixture f;
    f.db().init_db();
    const qint64 fav = add(f.db(), {{record::CONTENT_TYPE, u"image"_s},
                                    {record::CONTENT_BLOB, QByteArray("png")},
                                    {record::COLOR, u"  "_s}});
    // A colour of nothing but blanks in the record is stored as null, the same as in the later
    // update calls.
    QVERIFY(f.db().get_favorite(fav)->value(record::COLOR).isNull());
    QVERIFY(f.db().update_favorite_title(fav, u"  Logo  "_s));
    QVERIFY(f.db().update_favorite_color(fav, u" #ff0000 "_s));
    Record read = *f.db().get_favorite(fav);
    QCOMPARE(read.value(record::DISPLAY_TITLE).toString(), u"Logo"_s);
    QCOMPARE(read.value(record::COLOR).toString(), u"#ff0000"_s);
    // A titled image is found by its title, no longer by "[image]".
    FavoriteFilter filter;
    filter.query = u"image"_s;
    // The content type is "image" as well, so the empty result also shows that the type is not
    // searched.
    QVERIFY(f.db().get_favorites(std::nullopt, FavoriteSort::Newest, filter).isEmpty());
    filter.query = u"LOGO"_s;
    QCOMPARE(ids_of(f.db().get_favorites(std::nullopt, FavoriteSort::Newest, filter)), Ids{fav});
    // A blank title clears the stored one, whereas in a draft for a duplicate a blank title keeps
    // it. Colour can be cleared by passing no value.
    QVERIFY(f.db().update_favorite_title(fav, u"   "_s));
    QVERIFY(f.db().update_favorite_color(fav, std::nullopt));
    read = *f.db().get_favorite(fav);
    QVERIFY(read.value(record::DISPLAY_TITLE).isNull());
    QVERIFY(read.value(record::COLOR).isNull());
    QVERIFY(!f.db().update_favorite_title(fav + 1, u"x"_s));
}

void TestDatabaseFavorites::createFavoriteStoresTitleColourAndTags() {
    StoreFixture f;
    f.db().init_db();
    // A braced list is evaluated left to right, so the tag "b" gets the lower id. The later
    // comparison by id relies on this and would not hold for an order by name.
    const Ids tags{f.db().create_tag(u"b"_s), f.db().create_tag(u"a"_s)};
    const FavoriteCreation made = f.db().create_favorite(draft(u"sign-off"_s, u"Work"_s, u"  Mine "_s, u"#ff0000"_s, tags));
    QVERIFY(!made.duplicate);
    const Record read = *f.db().get_favorite(made.id);
    QCOMPARE(read.value(record::CATEGORY).toString(), u"Work"_s);
    QCOMPARE(read.value(record::CONTENT_TEXT).toString(), u"sign-off"_s);
    QCOMPARE(read.value(record::DISPLAY_TITLE).toString(), u"Mine"_s);
    QCOMPARE(read.value(record::COLOR).toString(), u"#ff0000"_s);
    QCOMPARE(sorted_tag_ids(f.db(), made.id), Ids({tags[0], tags[1]}));
    // Blank title and colour store none.
    const FavoriteCreation plain = f.db().create_favorite(draft(u"plain"_s, u"Work"_s, u"  "_s));
    QVERIFY(!plain.duplicate);
    QVERIFY(f.db().get_favorite(plain.id)->value(record::DISPLAY_TITLE).isNull());
    QVERIFY(f.db().get_favorite(plain.id)->value(record::COLOR).isNull());
    QVERIFY(sorted_tag_ids(f.db(), plain.id).isEmpty());
}

// Each row: a second draft of the same text filed first with title "First", colour "#111111"
// and one tag; whether it is the duplicate, and the first one's title, colour and tags after.
void TestDatabaseFavorites::createFavoriteUpdatesADuplicate_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("color");
    QTest::addColumn<bool>("second_tag");
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<QString>("title_after");
    QTest::addColumn<QString>("color_after");
    QTest::addColumn<int>("tags_after");
    // The tags of the draft are added to those already there: "one" from the first and "two" from
    // the second give 2. Title and colour are replaced.
    QTest::newRow("everything new") << u"Work"_s << u"Quarlo Clipboard"_s << u"Second"_s << u"#222222"_s << true
                                    << true << u"Second"_s << u"#222222"_s << 2;
    // A blank title and a null colour leave the stored values as they are, and a draft without
    // tags takes none away.
    QTest::newRow("blanks keep its own") << u"Work"_s << u"Quarlo Clipboard"_s << u" "_s << QString() << false
                                         << true << u"First"_s << u"#111111"_s << 1;
    // A different category makes a second favorite, and the first must come through unchanged.
    QTest::newRow("another category") << u"Personal"_s << u"Quarlo Clipboard"_s << u"Second"_s << u"#222222"_s
                                      << true << false << u"First"_s << u"#111111"_s << 1;
    QTest::newRow("another source") << u"Work"_s << u"Other"_s << u"Second"_s << u"#222222"_s << true << false
                                    << u"First"_s << u"#111111"_s << 1;
}

void TestDatabaseFavorites::createFavoriteUpdatesADuplicate() {
    QFETCH(QString, category);
    QFETCH(QString, source);
    QFETCH(QString, title);
    QFETCH(QString, color);
    QFETCH(bool, second_tag);
    QFETCH(bool, duplicate);
    QFETCH(QString, title_after);
    QFETCH(QString, color_after);
    QFETCH(int, tags_after);
    StoreFixture f;
    f.db().init_db();
    const qint64 one = f.db().create_tag(u"one"_s);
    const qint64 two = f.db().create_tag(u"two"_s);
    const qint64 first = f.db().create_favorite(draft(u"sign-off"_s, u"Work"_s, u"First"_s, u"#111111"_s, {one})).id;
    FavoriteDraft second = draft(u"sign-off"_s, category, title, color, second_tag ? Ids{two} : Ids{});
    // Overwrites the fixed source that draft() put in, so that a row can differ in source alone.
    second.item.insert(record::SOURCE_APP, source);
    const FavoriteCreation made = f.db().create_favorite(second);
    QCOMPARE(made.duplicate, duplicate);
    // A duplicate returns the id of the existing favorite, and a new favorite must have an id of
    // its own.
    QCOMPARE(made.id == first, duplicate);
    const Record read = *f.db().get_favorite(first);
    QCOMPARE(read.value(record::DISPLAY_TITLE).toString(), title_after);
    QCOMPARE(read.value(record::COLOR).toString(), color_after);
    QCOMPARE(sorted_tag_ids(f.db(), first), tags_after == 2 ? Ids({one, two}) : Ids{one});
    QCOMPARE(qsizetype(f.db().get_favorites().size()), qsizetype(duplicate ? 1 : 2));
}

// Each row: tags the link insert refuses after the favorite row was written, for a new
// favorite and for an update of a duplicate: nothing of the draft stays.
void TestDatabaseFavorites::createFavoriteIsAllOrNothing_data() {
    QTest::addColumn<bool>("missing_tag");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("a tag deleted meanwhile") << true << false;
    QTest::newRow("more tags than allowed") << false << false;
    QTest::newRow("duplicate: a tag deleted meanwhile") << true << true;
    QTest::newRow("duplicate: more tags than allowed") << false << true;
}

void TestDatabaseFavorites::createFavoriteIsAllOrNothing() {
    QFETCH(bool, missing_tag);
    QFETCH(bool, duplicate);
    StoreFixture f;
    f.db().init_db();
    const qint64 kept = f.db().create_tag(u"kept"_s);
    // Stays empty for the rows without a duplicate; those return before it is dereferenced.
    std::optional<qint64> first;
    if (duplicate)
        first = f.db().create_favorite(draft(u"sign-off"_s, u"Work"_s, u"First"_s, u"#111111"_s, {kept})).id;
    Ids tags;
    if (missing_tag) {
        const qint64 gone = f.db().create_tag(u"gone"_s);
        // Creating and then deleting a tag gives an id that surely has no row now. The valid tag
        // "kept" goes with it, so a store that linked whatever it could would leave a trace.
        QVERIFY(f.db().delete_tag(gone));
        tags = {kept, gone};
    } else {
        // The 21 tags all exist, so it is their number that makes the store refuse the draft.
        for (int i = 0; i < 21; ++i)
            tags << f.db().create_tag(u"t%1"_s.arg(i));
    }
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             f.db().create_favorite(draft(u"sign-off"_s, u"Work"_s, u"Second"_s, u"#222222"_s, tags)));
    if (!duplicate) {
        QVERIFY(f.db().get_favorites().isEmpty());
        // Counts the link table itself, since links left without a favorite would not show up in
        // any list of favorites.
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM favorite_tags").toLongLong(), 0);
        return;
    }
    QCOMPARE(qsizetype(f.db().get_favorites().size()), qsizetype(1));
    const Record read = *f.db().get_favorite(*first);
    // The draft's title and colour would have replaced these, so the old values show that the
    // update was rolled back along with the tags.
    QCOMPARE(read.value(record::DISPLAY_TITLE).toString(), u"First"_s);
    QCOMPARE(read.value(record::COLOR).toString(), u"#111111"_s);
    QCOMPARE(sorted_tag_ids(f.db(), *first), Ids{kept});
}

}  // namespace test_database_favorites

// Provides main() without a GUI application. The moc include has to follow because the Q_OBJECT
// class is defined in this source file and not in a header.
QUARLO_TEST_GUILESS_MAIN(test_database_favorites::TestDatabaseFavorites)
#include "test_database_favorites.moc"
