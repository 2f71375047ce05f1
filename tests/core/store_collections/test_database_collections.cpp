/*
 * Checks how the store saves, lists, deletes and evaluates collections, which are named or ad-hoc
 * filters over history rows and favorites. Each test builds its own StoreFixture and calls init_db
 * before touching any table, so ids and contents start fresh and no state passes from one test to
 * the next. Rows enter through insert_rows or insert_favorite, and the collection under test is
 * either a CollectionDraft that gets saved or a bare Record handed straight to
 * evaluate_collection. Results are compared in order as well as in content, often as a string with
 * one letter per row.
 */
#include "core/store/collection_name_taken_error.h"
#include "core/store/database.h"
#include "core/store/history_rows.h"
#include "core/store/store_fixture.h"

#include <QtTest>

#include <functional>
#include <stdexcept>
#include "support/test_suite.h"

namespace test_database_collections {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Ids = QList<qint64>;

// Runs the call and turns a std::invalid_argument into its message. An empty result means nothing
// was thrown, so comparing with a non-empty expected message also fails when the call wrongly
// succeeds. Exceptions of other types pass through.
QString validation_error(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::invalid_argument& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Sets the name and rules only. Scope, match mode, color, query and collection id keep the
// CollectionDraft defaults, so a test changes just the fields it is about.
CollectionDraft draft(const QString& name, const QVariantMap& rules = {}) {
    CollectionDraft d;
    d.name = name;
    d.rules = rules;
    return d;
}

// Builds a collection that is never saved: it has no id and no name, only the four fields that
// these evaluations vary. This lets a test use a scope that save_collection would refuse.
Record adhoc(const QString& scope, const QVariantMap& rules, const QString& match_mode = u"all"_s,
             const QString& query = {}) {
    return {{record::SCOPE, scope},
            {record::MATCH_MODE, match_mode},
            {record::RULES, rules},
            {record::QUERY_TEXT, query}};
}

// Inserts a favorite straight into the table, in the caller's transaction.
qint64 insert_favorite(SqliteConnection& c, const QVariant& item_id, const QString& text,
                       const QString& added_at, const QString& type = u"text"_s,
                       const QVariant& source = {}, const QVariant& title = {},
                       const QString& category = u"General"_s) {
    // The column order here differs from the parameter order of the function, so the bind call
    // below has to follow this list and not the signature.
    SqliteStatement s = c.prepare(
        "INSERT INTO favorites (item_id, category, display_title, added_at, content_type, "
        "content_text, source_app, created_at, size_bytes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // added_at is bound twice because it also fills created_at. The size is counted in UTF-8
    // bytes, not in QString characters, so a text such as "ö" counts as 2. A default item_id binds
    // NULL, which gives a favorite without a history row.
    s.bind_all(item_id, category, title, added_at, type, text, source, added_at,
               qint64(text.toUtf8().size()));
    s.run();
    return c.last_insert_rowid();
}

// Writes one letter per row in result order, so a single string comparison covers which rows came
// back, their order and duplicates. An id without a letter shows up as '?' instead of vanishing
// from the string.
QString entity_ids(const QList<Record>& rows, const QHash<qint64, QChar>& letters) {
    QString out;
    for (const Record& row : rows)
        out += letters.value(row.value(record::ID).toLongLong(), u'?');
    return out;
}

}  // namespace

// Qt Test runs each private slot as a test and, where a slot of the same name ending in _data
// exists, calls the test once per row that slot adds. Because Q_OBJECT stands in a source file,
// the generated .moc file has to be included after the class, at the end.
class TestDatabaseCollections : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saveRefusesBadValues_data();
    void saveRefusesBadValues();
    void saveAndListRoundTrip();
    void damagedRulesReadEmptyWithAWarning();
    void historyRules_data();
    void historyRules();
    void favoriteQueryMatching_data();
    void favoriteQueryMatching();
    void bothListsEachItemOnceFavoritesFirst_data();
    void bothListsEachItemOnceFavoritesFirst();
    void bothFallsBackToTheHistoryRowWhenOnlyItMatches();
    void rulesRejectingAllHistoryReadItWhole();
    void longTextsAreCutAfterTheirChecks_data();
    void longTextsAreCutAfterTheirChecks();
};

void TestDatabaseCollections::saveRefusesBadValues_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("match_mode");
    QTest::addColumn<QString>("error");
    const QString length = u"Collection names must contain between 1 and 48 characters."_s;
    // One character above the upper bound. The accepted side of the bound, a name of exactly 48
    // characters, is saved in saveAndListRoundTrip.
    QTest::newRow("49 characters") << QString(49, u'n') << u"history"_s << u"all"_s << length;
    // Three characters long but only whitespace, so it must be refused with the length message:
    // the name is judged without its surrounding blanks.
    QTest::newRow("blank") << u" \t "_s << u"history"_s << u"all"_s << length;
    QTest::newRow("scope") << u"n"_s << u"stack"_s << u"all"_s << u"Invalid collection scope."_s;
    QTest::newRow("match mode") << u"n"_s << u"both"_s << u"some"_s
                                << u"Invalid collection match mode."_s;
}

void TestDatabaseCollections::saveRefusesBadValues() {
    QFETCH(QString, name);
    QFETCH(QString, scope);
    QFETCH(QString, match_mode);
    QFETCH(QString, error);
    StoreFixture f;
    f.db().init_db();
    CollectionDraft d = draft(name);
    d.scope = scope;
    d.match_mode = match_mode;
    // The exact message is compared, so a draft refused for another reason than the expected one
    // fails too. The empty list afterwards shows that a refused draft leaves no row behind.
    QCOMPARE(validation_error([&] { f.db().save_collection(d); }), error);
    QVERIFY(f.db().list_collections().isEmpty());
}

void TestDatabaseCollections::saveAndListRoundTrip() {
    StoreFixture f;
    f.db().init_db();
    // The rules are given out of alphabetical order and with a non-ASCII value on purpose, since
    // the stored text is compared character by character below.
    CollectionDraft first = draft(u"  Work   links "_s, {{u"source_app"_s, u"Bröwser"_s},
                                                         {u"content_type"_s, u"link"_s},
                                                         {u"tag_ids"_s, QVariantList{3, 1}}});
    first.scope = u"both"_s;
    first.match_mode = u"any"_s;
    first.query_text = u"  report  "_s;
    first.color = u"   "_s;
    const qint64 a = f.db().save_collection(first);
    // Reads the column itself to pin the stored form: compact JSON with sorted keys, "ö" written
    // as is, and the tag list kept in the given order [3,1] rather than sorted.
    QCOMPARE(f.scalar("SELECT rules_json FROM smart_collections WHERE id = ?", a).toString(),
             uR"({"content_type":"link","source_app":"Bröwser","tag_ids":[3,1]})"_s);
    const qint64 b = f.db().save_collection(draft(QString(48, u'z')));

    // Moves the clock so that the edit gets a different time from the creation. The list must then
    // show created_at at 0 and updated_at at 90.
    f.clock.advance_secs(90);
    CollectionDraft edit = draft(u"WORK LINKS"_s);
    // With an id set, saving updates that row and returns the same id. The new name differs from
    // the stored one only in case and spacing, so a collection must not clash with itself.
    edit.collection_id = a;
    edit.color = u" #abc "_s;
    QCOMPARE(f.db().save_collection(edit), a);

    const QList<Record> list = f.db().list_collections();
    QCOMPARE(list.size(), 2);
    const Record& row = list.first();
    QCOMPARE(row.value(record::ID).toLongLong(), a);
    QCOMPARE(row.value(record::NAME).toString(), u"WORK LINKS"_s);
    QCOMPARE(row.value(record::COLOR).toString(), u"#abc"_s);
    // The first save used scope "both" and three rules, while the edit left both at their
    // defaults. Reading "history" and an empty map shows that an edit replaces the whole
    // collection and does not merge into the old one.
    QCOMPARE(row.value(record::SCOPE).toString(), u"history"_s);
    QCOMPARE(row.value(record::RULES).toMap(), QVariantMap());
    // The edited collection keeps position 0 and the second one has 1, so an edit does not move a
    // collection within the list.
    QCOMPARE(row.value(record::SORT_ORDER).toLongLong(), 0);
    QCOMPARE(row.value(record::CREATED_AT).toString(), time_at(0));
    QCOMPARE(row.value(record::UPDATED_AT).toString(), time_at(90));
    QVERIFY(!row.contains(u"rules_json"_s));
    QCOMPARE(list.last().value(record::SORT_ORDER).toLongLong(), 1);

    // Another collection's name in other letter case is taken; nothing changes.
    CollectionDraft clash = draft(u"work links"_s);
    QVERIFY_THROWS_EXCEPTION(CollectionNameTakenError, f.db().save_collection(clash));
    // The first attempt, without an id, would create a collection; this one renames b to the name
    // a holds. Both paths have to refuse it, and b must still have its 48-letter name.
    clash.collection_id = b;
    QVERIFY_THROWS_EXCEPTION(CollectionNameTakenError, f.db().save_collection(clash));
    QCOMPARE(f.db().list_collections().last().value(record::NAME).toString(), QString(48, u'z'));
    CollectionDraft missing = draft(u"x"_s);
    missing.collection_id = 999;
    QVERIFY_THROWS_EXCEPTION(RecordNotFound, f.db().save_collection(missing));

    QVERIFY(f.db().delete_collection(a));
    // A second delete of the same id finds no row and reports false instead of throwing, unlike
    // saving to an unknown id above.
    QVERIFY(!f.db().delete_collection(a));
    QCOMPARE(f.db().list_collections().size(), 1);
}

void TestDatabaseCollections::damagedRulesReadEmptyWithAWarning() {
    StoreFixture f;
    f.db().init_db();
    const qint64 id = f.db().save_collection(draft(u"Broken"_s, {{u"content_type"_s, u"image"_s}}));
    f.db().save_collection(draft(u"Array"_s));
    f.db().transaction([&](SqliteConnection& c) {
        // Writes to the table directly, since saving a draft writes well-formed rules. One value
        // is cut-off JSON; the other, [1], is valid JSON but not an object. Both have to be
        // treated as unreadable.
        c.exec(
            "UPDATE smart_collections SET rules_json = '{\"content_type\": ' WHERE name = 'Broken';"
            "UPDATE smart_collections SET rules_json = '[1]' WHERE name = 'Array'");
    });
    // Created after the setup and before the listing, so the warnings checked below come from
    // reading the rules.
    LogCapture log;
    const QList<Record> list = f.db().list_collections();
    QCOMPARE(list.size(), 2);
    // Damaged rules must not hide a collection or make the listing fail: both rows are still
    // returned, each with an empty rule map.
    for (const Record& row : list)
        QCOMPARE(row.value(record::RULES).toMap(), QVariantMap());
    QVERIFY(log.contains(u"WARNING"_s));
    QVERIFY(log.contains(u"Smart collection %1 (Broken) has unreadable rules"_s.arg(id)));
    QVERIFY(log.contains(u"(Array) has unreadable rules"_s));
}

// History rows, newest first by search order: f (pinned), e, d, c, b, a, g (three days old).
void TestDatabaseCollections::historyRules_data() {
    QTest::addColumn<QVariantMap>("rules");
    QTest::addColumn<QString>("match_mode");
    QTest::addColumn<QString>("expected");
    using M = QVariantMap;
    QTest::newRow("no rules: pinned first, then newest") << M{} << u"all"_s << u"fedcbag"_s;
    QTest::newRow("unknown key ignored") << M{{u"colour"_s, u"red"_s}} << u"all"_s << u"fedcbag"_s;
    // The accented capitals match both "Editor" (a) and "editor" (f), so the comparison ignores
    // case and accents.
    QTest::newRow("source folded") << M{{u"source_app"_s, u"EDÍTOR"_s}} << u"all"_s << u"fa"_s;
    QTest::newRow("type") << M{{u"content_type"_s, u"filepath"_s}} << u"all"_s << u"ed"_s;
    QTest::newRow("all: both must hold")
        << M{{u"source_app"_s, u"paint"_s}, {u"content_type"_s, u"link"_s}} << u"all"_s << u""_s;
    QTest::newRow("any: either holds")
        << M{{u"source_app"_s, u"paint"_s}, {u"content_type"_s, u"link"_s}} << u"any"_s << u"cb"_s;
    QTest::newRow("domain") << M{{u"domain"_s, u"EXAMPLE"_s}} << u"all"_s << u"b"_s;
    QTest::newRow("tags any") << M{{u"tag_ids"_s, QVariantList{1, 2}}} << u"all"_s << u"ba"_s;
    // Row a has tag 1 and row b has tags 1 and 2. Without a tag_mode either tag is enough and both
    // match; with "all" only b does.
    QTest::newRow("tags all") << M{{u"tag_ids"_s, QVariantList{1, 2}}, {u"tag_mode"_s, u"all"_s}}
                              << u"all"_s << u"b"_s;
    // In match mode "any" the tag rule counts as one alternative among the rules: b matches
    // through tag 2 and c through being an image.
    QTest::newRow("any: a tag or another rule")
        << M{{u"tag_ids"_s, QVariantList{2}}, {u"content_type"_s, u"image"_s}} << u"any"_s << u"cb"_s;
    QTest::newRow("all: a tag and another rule")
        << M{{u"tag_ids"_s, QVariantList{1, 2}}, {u"content_type"_s, u"text"_s}} << u"all"_s << u"a"_s;
    QTest::newRow("tags none") << M{{u"tag_ids"_s, QVariantList{1}}, {u"tag_mode"_s, u"none"_s}}
                               << u"all"_s << u"fedcg"_s;
    QTest::newRow("snapshot: images and file snapshots")
        << M{{u"has_snapshot"_s, true}} << u"all"_s << u"dc"_s;
    // The exact complement of the row above: d has a stored blob and is left out, while e, also a
    // file path but without one, is listed. A false value is therefore a check of its own, unlike
    // the null in the next row.
    QTest::newRow("no snapshot") << M{{u"has_snapshot"_s, false}} << u"all"_s << u"febag"_s;
    QTest::newRow("null snapshot adds no check")
        << M{{u"has_snapshot"_s, QVariant()}} << u"all"_s << u"fedcbag"_s;
    QTest::newRow("sizes of 0 add no check")
        << M{{u"min_size"_s, 0}, {u"max_size"_s, 0}} << u"all"_s << u"fedcbag"_s;
    QTest::newRow("min size") << M{{u"min_size"_s, 100}} << u"all"_s << u"c"_s;
    // "/tmp/f" and "/tmp/g" are exactly 6 bytes and "old" is 3, so d and e are listed only if the
    // bound itself is included.
    QTest::newRow("max size inclusive") << M{{u"max_size"_s, 6}} << u"all"_s << u"edg"_s;
    QTest::newRow("pinned only") << M{{u"pinned_only"_s, true}} << u"all"_s << u"f"_s;
    // Uses mode "any" on purpose: when no rule adds a check, there is nothing that could hold, yet
    // every row must be listed rather than none.
    QTest::newRow("pinned false adds no check")
        << M{{u"pinned_only"_s, false}} << u"any"_s << u"fedcbag"_s;
    QTest::newRow("today") << M{{u"date_preset"_s, u"today"_s}} << u"all"_s << u"fedcba"_s;
    QTest::newRow("preset without range")
        << M{{u"date_preset"_s, u"all"_s}} << u"all"_s << u"fedcbag"_s;
    QTest::newRow("rules text is the query") << M{{u"text"_s, u" hello "_s}} << u"all"_s << u"a"_s;
}

void TestDatabaseCollections::historyRules() {
    QFETCH(QVariantMap, rules);
    QFETCH(QString, match_mode);
    QFETCH(QString, expected);
    StoreFixture f;
    f.db().init_db();
    const Ids ids = insert_rows(
        f, {{.text = u"hello world"_s, .source = u"Editor"_s, .seconds = 0},
            {.type = u"link"_s,
             .text = u"https://example.com/x"_s,
             .source = u"Browser"_s,
             .seconds = 10},
            {.type = u"image"_s,
             .source = u"Paint"_s,
             .seconds = 20,
             .size = 3000,
             .blob = QByteArray("png")},
            {.type = u"filepath"_s, .text = u"/tmp/f"_s, .seconds = 30, .blob = QByteArray("snap")},
            {.type = u"filepath"_s, .text = u"/tmp/g"_s, .seconds = 40},
            {.text = u"pinned note"_s, .source = u"editor"_s, .seconds = 50, .pinned = 1},
            {.text = u"old"_s, .seconds = -3 * 86400}});
    QHash<qint64, QChar> letters;
    // Letters follow insertion order, so ids[0] is 'a' and ids[6] is 'g'. The expected strings
    // rely on this order; a row added in the middle shifts the letters after it.
    for (qsizetype i = 0; i < ids.size(); ++i)
        letters.insert(ids[i], QChar(char16_t(u'a' + i)));
    // The rules in the data rows name tags by the literal ids 1 and 2, so the test first makes
    // sure that the new tags really received them.
    QCOMPARE(f.db().create_tag(u"one"_s), 1);
    QCOMPARE(f.db().create_tag(u"two"_s), 2);
    f.db().set_entity_tags(EntityKind::History, ids[0], {1});
    f.db().set_entity_tags(EntityKind::History, ids[1], {1, 2});

    const QList<Record> rows = f.db().evaluate_collection(adhoc(u"history"_s, rules, match_mode));
    QCOMPARE(entity_ids(rows, letters), expected);
    for (const Record& row : rows) {
        QCOMPARE(row.value(record::COLLECTION_ENTITY).toString(), u"history"_s);
        // The content hash must not appear in the rows that evaluation hands out.
        QVERIFY(!row.contains(record::CONTENT_HASH));
    }
}

void TestDatabaseCollections::favoriteQueryMatching_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");  // newest first: d c b a
    QTest::newRow("no query") << u""_s << u"dcba"_s;
    QTest::newRow("title") << u"WEEKLY"_s << u"a"_s;
    QTest::newRow("category") << u"work"_s << u"a"_s;
    QTest::newRow("terms anywhere") << u"menu lunch"_s << u"c"_s;
    // "Weekly" is only the title of a, whose content is "Meeting notes". The unquoted word finds
    // it through the title, while the quoted phrase looks at the content and finds nothing.
    QTest::newRow("phrase in content only") << u"\"weekly\""_s << u""_s;
    QTest::newRow("phrase") << u"\"lunch menu\""_s << u"c"_s;
    QTest::newRow("negative term") << u"-meeting"_s << u"dcb"_s;
    QTest::newRow("type") << u"type:link"_s << u"b"_s;
    QTest::newRow("excluded type") << u"-type:link"_s << u"dca"_s;
    QTest::newRow("app") << u"app:BROWSER"_s << u"b"_s;
    QTest::newRow("domain") << u"domain:example.org"_s << u"b"_s;
    // Favorite c is tagged "Foodie" and d "food". Only d may match, which rules out a match on
    // part of a tag name.
    QTest::newRow("whole tag name, any case") << u"tag:FOOD"_s << u"d"_s;
    QTest::newRow("favorites keyword has no effect") << u"favorites soup"_s << u"d"_s;
}

void TestDatabaseCollections::favoriteQueryMatching() {
    QFETCH(QString, query);
    QFETCH(QString, expected);
    StoreFixture f;
    f.db().init_db();
    const Ids ids = f.db().transaction([](SqliteConnection& c) {
        // The elements of a braced list are evaluated left to right, so the ids come back in the
        // order a to d, with added_at rising by a second each. Newest first therefore reads d, c,
        // b, a.
        return Ids{insert_favorite(c, {}, u"Meeting notes"_s, time_at(0), u"text"_s, {},
                                   u"Weekly"_s, u"Work"_s),
                   insert_favorite(c, {}, u"https://Example.org/page"_s, time_at(1), u"link"_s,
                                   u"Browser"_s),
                   insert_favorite(c, {}, u"lunch menu"_s, time_at(2)),
                   insert_favorite(c, {}, u"soup"_s, time_at(3))};
    });
    QHash<qint64, QChar> letters;
    for (qsizetype i = 0; i < ids.size(); ++i)
        letters.insert(ids[i], QChar(char16_t(u'a' + i)));
    f.db().set_entity_tags(EntityKind::Favorite, ids[2], {f.db().create_tag(u"Foodie"_s)});
    f.db().set_entity_tags(EntityKind::Favorite, ids[3], {f.db().create_tag(u"food"_s)});
    const QList<Record> rows =
        f.db().evaluate_collection(adhoc(u"favorites"_s, {}, u"all"_s, query));
    QCOMPARE(entity_ids(rows, letters), expected);
    for (const Record& row : rows)
        QCOMPARE(row.value(record::COLLECTION_ENTITY).toString(), u"favorite"_s);
}

void TestDatabaseCollections::bothListsEachItemOnceFavoritesFirst_data() {
    QTest::addColumn<int>("limit");
    // The 100 newest favorites are numbers 499 to 400, none of which has a history item, so the
    // limit is used up before any history is needed.
    QTest::newRow("favorites only") << 100;
    QTest::newRow("favorites, then some history") << 700;
    QTest::newRow("everything") << 6000;
}

// 5 000 history rows; 500 favorites, the first 250 made from the newest even-numbered rows.
void TestDatabaseCollections::bothListsEachItemOnceFavoritesFirst() {
    QFETCH(int, limit);
    StoreFixture f;
    f.db().init_db();
    QList<HistoryRow> rows;
    for (int i = 0; i < 5000; ++i)
        rows.append({.text = u"row %1"_s.arg(i), .seconds = i});
    const Ids history = insert_rows(f, rows);
    const Ids favorites = f.db().transaction([&](SqliteConnection& c) {
        Ids out;
        for (int k = 0; k < 500; ++k) {
            // Links every second history row: k = 0 takes index 4999 and k = 249 takes 4501. The
            // rows in between, 4998 down to 4500, stay unlinked, so skipped and listed rows
            // alternate right where history begins.
            const QVariant item = k < 250 ? QVariant(history[4999 - 2 * k]) : QVariant();
            out.append(insert_favorite(c, item, u"fav %1"_s.arg(k), time_at(10000 + k)));
        }
        return out;
    });

    const QList<Record> result = f.db().evaluate_collection(adhoc(u"both"_s, {}), limit);
    // 250 history rows are already present as favorites, which leaves 5250 distinct entries. The
    // limits 100 and 700 cut that down; 6000 does not.
    const qsizetype expected_size = std::min<qsizetype>(limit, 500 + 5000 - 250);
    QCOMPARE(result.size(), expected_size);
    QSet<qint64> linked;
    QList<qint64> history_ids;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const Record& row = result[i];
        const qint64 id = row.value(record::ID).toLongLong();
        if (i < 500) {
            QCOMPARE(row.value(record::COLLECTION_ENTITY).toString(), u"favorite"_s);
            // Favorites were added with rising times, so position 0 must hold favorites[499] and
            // position 499 favorites[0].
            QCOMPARE(id, favorites[499 - i]);
            if (!row.value(record::ITEM_ID).isNull())
                linked.insert(row.value(record::ITEM_ID).toLongLong());
        } else {
            QCOMPARE(row.value(record::COLLECTION_ENTITY).toString(), u"history"_s);
            history_ids.append(id);
        }
    }
    // History follows in search order, leaving out the items listed as favorites.
    Ids expected_history;
    // Rebuilds the expected history from the newest row down, stopping at the number of history
    // rows returned. With limit 700 that is 200 rows, from index 4998 in steps of two to 4600.
    // With limit 100 the loop ends at once.
    for (qsizetype i = history.size() - 1; i >= 0 && expected_history.size() < history_ids.size();
         --i) {
        if (!linked.contains(history[i]))
            expected_history.append(history[i]);
    }
    QCOMPARE(history_ids, expected_history);
    // Guards the comparison above: if the favorites came back without their item ids, linked would
    // be empty and nothing would be left out of the expected list.
    if (limit == 6000)
        QCOMPARE(linked.size(), 250);
}

void TestDatabaseCollections::bothFallsBackToTheHistoryRowWhenOnlyItMatches() {
    StoreFixture f;
    f.db().init_db();
    const Ids items = insert_rows(f, {{.text = u"alpha"_s}, {.text = u"beta"_s, .seconds = 5}});
    const std::optional<qint64> fav_a = f.db().add_favorite(f.item(items[0]));
    const std::optional<qint64> fav_b = f.db().add_favorite(f.item(items[1]));
    QVERIFY(fav_a && fav_b);
    const qint64 tag = f.db().create_tag(u"keep"_s);
    // Both history rows get the tag but only the second favorite does. The favorite of items[0]
    // fails the rule, so its history row has to stand in for it; items[1] is listed once, as the
    // favorite.
    f.db().set_entity_tags(EntityKind::History, items[0], {tag});
    f.db().set_entity_tags(EntityKind::History, items[1], {tag});
    f.db().set_entity_tags(EntityKind::Favorite, *fav_b, {tag});
    // The ad-hoc tag browser: both scopes, one tag, tag mode any.
    const QList<Record> rows =
        f.db().evaluate_collection(adhoc(u"both"_s, {{u"tag_ids"_s, QVariantList{tag}}}));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].value(record::COLLECTION_ENTITY).toString(), u"favorite"_s);
    QCOMPARE(rows[0].value(record::ID).toLongLong(), *fav_b);
    QCOMPARE(rows[1].value(record::COLLECTION_ENTITY).toString(), u"history"_s);
    QCOMPARE(rows[1].value(record::ID).toLongLong(), items[0]);
    // Evaluating an unknown scope yields an empty list, whereas saving a collection with the same
    // scope is refused with an error.
    QVERIFY(f.db().evaluate_collection(adhoc(u"stack"_s, {})).isEmpty());
}

void TestDatabaseCollections::rulesRejectingAllHistoryReadItWhole() {
    StoreFixture f;
    f.db().init_db();
    QList<HistoryRow> rows;
    for (int i = 0; i < 450; ++i)
        rows.append({.text = u"row %1"_s.arg(i), .seconds = i});
    // Inserted last but dated before all others, so it comes last in search order although it has
    // the newest id. history.last() below refers to this row.
    rows.append({.type = u"link"_s, .text = u"https://oldest.example"_s, .seconds = -10});
    const Ids history = insert_rows(f, rows);
    const qint64 fav = f.db().transaction([](SqliteConnection& c) {
        return insert_favorite(c, {}, u"https://kept.example"_s, time_at(0), u"link"_s);
    });
    // One matching row behind two full pages of 200 and a short third one.
    const QList<Record> found =
        f.db().evaluate_collection(adhoc(u"both"_s, {{u"content_type"_s, u"link"_s}}), 1000);
    QCOMPARE(found.size(), 2);
    QCOMPARE(found[0].value(record::ID).toLongLong(), fav);
    QCOMPARE(found[1].value(record::ID).toLongLong(), history.last());
    // Limit 1 pages by 50 and still stops at the first match.
    const QList<Record> one =
        f.db().evaluate_collection(adhoc(u"history"_s, {{u"content_type"_s, u"link"_s}}), 1);
    QCOMPARE(one.size(), 1);
    QCOMPARE(one[0].value(record::ID).toLongLong(), history.last());
}

// Rows of long texts read with a text limit: each check that looks into a text (the query on a
// favorite, a domain rule) sees the whole text, so the same rows match as without the limit;
// each row then holds a slice of its text, taken around the query's first match.
void TestDatabaseCollections::longTextsAreCutAfterTheirChecks_data() {
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QVariantMap>("rules");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("no query") << u"both"_s << QString() << QVariantMap()
                              << QStringList{u"favorite:1"_s, u"history:2"_s, u"history:1"_s};
    QTest::newRow("a query beyond the start") << u"both"_s << u"NEEDLE"_s << QVariantMap()
                                              << QStringList{u"favorite:1"_s, u"history:2"_s};
    // "far.example" occurs only in the query part of the link, at character 2030, and the host is
    // near.example. The rule must therefore look through the whole text, and it must do so before
    // the text is cut.
    QTest::newRow("a domain beyond the start") << u"both"_s << QString() << QVariantMap{{u"domain"_s, u"far.example"_s}}
                                               << QStringList{u"history:1"_s};
}

void TestDatabaseCollections::longTextsAreCutAfterTheirChecks() {
    QFETCH(QString, scope);
    QFETCH(QString, query);
    QFETCH(QVariantMap, rules);
    QFETCH(QStringList, listed);
    StoreFixture f;
    f.db().init_db();
    const QString link = u"https://near.example/?q="_s + QString(2000, u'a') + u"&from=far.example"_s;
    const QString text = u"start "_s + QString(2000, u'b') + u" needle end"_s;
    const QString favorite = u"kept "_s + QString(2000, u'c') + u" needle end"_s;
    insert_rows(f, {{.type = u"link"_s, .text = link, .seconds = 1}, {.text = text, .seconds = 2}});
    f.db().transaction([&](SqliteConnection& c) { insert_favorite(c, {}, favorite, time_at(0)); });
    // The keys hold literal ids, which works because the tables start empty: the first row of each
    // gets id 1. The same keys are used in the expected lists.
    const QHash<QString, QString> whole{{u"history:1"_s, link}, {u"history:2"_s, text}, {u"favorite:1"_s, favorite}};
    const auto key = [](const Record& row) -> QString {
        return row.value(record::COLLECTION_ENTITY).toString() + u':' + QString::number(record::id(row).value_or(0));
    };
    const Record collection = adhoc(scope, rules, u"all"_s, query);

    QStringList keys;
    // The second argument limits the number of rows, the third the characters kept of each text.
    // Every text here is over 2000 characters, so each row must be marked as cut.
    for (const Record& row : f.db().evaluate_collection(collection, 500, 40)) {
        keys << key(row);
        const QString held = record::text_or_empty(row.value(record::CONTENT_TEXT));
        QVERIFY(record::text_left_out(row));
        QVERIFY(held.size() <= 40);
        const qint64 from = row.value(record::TEXT_FROM).toLongLong();
        // TEXT_FROM tells where the slice starts in the whole text. Cutting the original at that
        // offset has to give the held text exactly, which also catches an offset that is wrong by
        // one.
        QCOMPARE(whole.value(key(row)).mid(from, held.size()), held);
        // The word starts beyond character 2000 in both matching texts, so a slice taken from the
        // beginning would fail here. The domain case has an empty query, so its slice is not tied
        // to the match.
        if (!query.isEmpty())
            QVERIFY2(held.contains(query, Qt::CaseInsensitive), qPrintable(key(row)));
    }
    QCOMPARE(keys, listed);
    QStringList whole_keys;
    // The same collection without a text limit has to list the same keys in the same order, now
    // with full texts and no mark that something was left out.
    for (const Record& row : f.db().evaluate_collection(collection, 500)) {
        whole_keys << key(row);
        QCOMPARE(record::text_or_empty(row.value(record::CONTENT_TEXT)), whole.value(key(row)));
        QVERIFY(!record::text_left_out(row));
    }
    QCOMPARE(whole_keys, listed);
}

}  // namespace test_database_collections

QUARLO_TEST_GUILESS_MAIN(test_database_collections::TestDatabaseCollections)
#include "test_database_collections.moc"
