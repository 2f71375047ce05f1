// The panel's local history predicate against the store's search: one table of queries, type
// chips and date presets over one fixed history, each answered by both. Where they differ on
// purpose the row names the difference and the ids on each side.

#include "core/store/database.h"
#include "history_rows.h"
#include "store_fixture.h"
#include "ui/panel/local_history_filter.h"

#include <QtTest>

#include <algorithm>
#include <ctime>
#include "support/test_suite.h"

namespace test_local_history_filter {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Ids = QList<qint64>;

constexpr qint64 DAY = 86400;

// Row ids are 1 to 14 in this order.
const QList<HistoryRow> HISTORY = {
    {.text = u"Hello World"_s, .source = u"Firefox"_s, .seconds = -60},                // 1
    {.text = u"hello there"_s, .source = u"Terminal"_s, .seconds = -2 * DAY, .pinned = 1},  // 2
    {.type = u"link"_s, .text = u"https://example.com/page"_s, .source = u"Firefox"_s,
     .seconds = -10 * DAY},                                                             // 3
    {.type = u"link"_s, .text = u"https://other.org/example"_s, .source = u"Chrome"_s,
     .seconds = -DAY},                                                                  // 4
    {.type = u"image"_s, .source = u"Paint"_s, .seconds = -3600, .size = 50000,
     .blob = QByteArray("png")},                                                        // 5
    {.type = u"filepath"_s, .text = u"/home/u/report.pdf"_s, .source = u"Files"_s,
     .seconds = -40 * DAY, .pinned = 1, .size = 1200},                                  // 6
    {.text = u"quickly foxes"_s, .source = u"Notes"_s, .seconds = -300},                // 7
    {.text = u"Straße"_s, .source = u"Editor"_s, .seconds = -400},                      // 8
    {.text = u"école"_s, .source = u"Editor"_s, .seconds = -500},                       // 9
    {.text = u"word"_s, .source = u"Appname"_s, .seconds = -600},                       // 10
    {.text = u"size test"_s, .source = u""_s, .seconds = -700, .size = 5000},            // 11
    {.text = u"no source"_s, .seconds = -800},                                          // 12
    {.text = u"see example.com docs"_s, .source = u"Mail"_s, .seconds = -900},          // 13
    {.text = u"100% sure_thing"_s, .source = u"Chat"_s, .seconds = -5 * DAY},           // 14
};

Ids sorted(Ids ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

Ids without(const Ids& all, const Ids& gone) {
    Ids out;
    for (const qint64 id : all) {
        if (!gone.contains(id))
            out.append(id);
    }
    return out;
}

const Ids ALL = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

// The options the panel's history query gives the store for a chip and a preset.
SearchOptions options_for(const QString& type_filter, const QString& date_filter) {
    SearchOptions o;
    if (type_filter != u"all" && type_filter != u"pinned")
        o.content_type = type_filter;
    o.pinned_only = type_filter == u"pinned";
    o.date_preset = date_filter;
    o.pin_first = type_filter != u"all";
    return o;
}

}  // namespace

class TestLocalHistoryFilter : public QObject {
    Q_OBJECT

private:
    StoreFixture f_;
    QList<Record> rows_;

    QDateTime now() const { return f_.clock.now_utc().toLocalTime(); }

private Q_SLOTS:
    void initTestCase() {
        f_.db().init_db();
        QCOMPARE(insert_rows(f_, HISTORY), ALL);
        rows_ = f_.db().get_all_items();
        QCOMPARE(rows_.size(), HISTORY.size());
    }

    void agreesWithTheStore_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("type_filter");
        QTest::addColumn<QString>("date_filter");
        QTest::addColumn<Ids>("store");
        // Ids only the local predicate takes: a difference the test names.
        QTest::addColumn<Ids>("local_only");
        // Ids only the store takes.
        QTest::addColumn<Ids>("store_only");
        const QString all = u"all"_s;
        const auto row = [&](const char* name, const QString& query, const Ids& store,
                             const QString& type = u"all"_s, const QString& date = u"all"_s,
                             const Ids& local_only = {}, const Ids& store_only = {}) {
            QTest::newRow(name) << query << type << date << store << local_only << store_only;
        };
        row("everything", u""_s, ALL);
        row("one word in text", u"hello"_s, {1, 2});
        row("ASCII case ignored", u"HELLO"_s, {1, 2});
        row("two words", u"hello world"_s, {1});
        row("two words in any order", u"world hello"_s, {1});
        row("phrase", u"\"hello world\""_s, {1});
        row("phrase not in that order", u"\"world hello\""_s, {});
        row("word in the source application", u"fire"_s, {1, 3});
        row("punctuation kept literally", u"100%"_s, {14});
        row("underscore kept literally", u"sure_thing"_s, {14});
        row("negative word in text", u"-hello"_s, without(ALL, {1, 2}));
        row("negative word in source", u"-firefox"_s, without(ALL, {1, 3}));
        row("app", u"app:firefox"_s, {1, 3});
        row("excluded app keeps rows without source", u"-app:fire"_s, without(ALL, {1, 3}));
        row("type", u"type:link"_s, {3, 4});
        row("type alias", u"type:url"_s, {3, 4});
        row("excluded type", u"-type:text"_s, {3, 4, 5, 6});
        row("domain only in links", u"domain:example"_s, {3, 4});
        row("size above", u"size:>1000"_s, {5, 6, 11});
        row("size below, bound included", u"size:<=11"_s, {1, 2, 8, 9, 10, 12});
        row("size between", u"size:>1kb size:<2kb"_s, {6});
        row("pinned keyword", u"pinned"_s, {2, 6});
        row("today", u"today"_s, {1, 5, 7, 8, 9, 10, 11, 12, 13});
        row("yesterday", u"yesterday"_s, {4});
        row("words and filters together", u"hello -there app:fire today"_s, {1});
        row("text chip", u""_s, {1, 2, 7, 8, 9, 10, 11, 12, 13, 14}, u"text"_s);
        row("text chip wins over type:", u"type:image"_s, {1, 2, 7, 8, 9, 10, 11, 12, 13, 14},
            u"text"_s);
        row("image chip", u""_s, {5}, u"image"_s);
        row("file chip", u""_s, {6}, u"filepath"_s);
        row("pinned chip", u""_s, {2, 6}, u"pinned"_s);
        row("pinned chip keeps the query's type", u"type:filepath"_s, {6}, u"pinned"_s);
        row("7 days", u""_s, without(ALL, {3, 6}), all, u"7d"_s);
        row("30 days", u""_s, without(ALL, {6}), all, u"30d"_s);
        row("this month", u""_s, without(ALL, {2, 3, 4, 6, 14}), all, u"month"_s);
        row("preset wins over the date keyword", u"yesterday"_s, {1, 5, 7, 8, 9, 10, 11, 12, 13},
            all, u"today"_s);
        row("yesterday preset", u""_s, {4}, all, u"yesterday"_s);
        row("ÉCOLE: both fold it", u"ÉCOLE"_s, {9});
        // The local predicate tests each word as a substring of text and source together; the
        // store's full-text index matches whole words of the text only.
        row("words inside other words", u"quick fox"_s, {}, all, all, {7});
        row("one word in text, one in source", u"word appname"_s, {}, all, all, {10});
        // Full case folding: "Straße" folds to "strasse"; the store folds ASCII only.
        row("ß against ss", u"strasse"_s, {}, all, all, {8});
        // The full-text index drops accents: "ecole" meets "école" there only.
        row("accents dropped by the index", u"ecole"_s, {9}, all, all, {}, {9});
        // A phrase is a LIKE test in the store, which folds ASCII letters only.
        row("phrase with a non-ASCII capital", u"\"ÉCOLE\""_s, {}, all, all, {9});
    }

    void agreesWithTheStore() {
        QFETCH(QString, query);
        QFETCH(QString, type_filter);
        QFETCH(QString, date_filter);
        QFETCH(Ids, store);
        QFETCH(Ids, local_only);
        QFETCH(Ids, store_only);

        const Ids found = sorted(record::ids_of(
            f_.db().advanced_search_items(query, options_for(type_filter, date_filter))));
        QCOMPARE(found, sorted(store));

        Ids local;
        for (const Record& row : rows_) {
            const std::optional<bool> match =
                matches_local_history_filter(row, query, type_filter, date_filter, now());
            QVERIFY2(match.has_value(), qPrintable(u"undecided for row %1"_s.arg(*record::id(row))));
            if (*match)
                local.append(*record::id(row));
        }
        QCOMPARE(sorted(local), sorted(without(store, store_only) + local_only));
    }

    // Favorites and tags live in other tables: the caller has to ask the store.
    void favoritesAndTagsAreUndecided_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("favorites") << u"favorites"_s;
        QTest::newRow("favorites with a word") << u"hello favori"_s;
        QTest::newRow("tag") << u"tag:work"_s;
        QTest::newRow("empty tag") << u"tag:"_s;
    }

    void favoritesAndTagsAreUndecided() {
        QFETCH(QString, query);
        for (const Record& row : rows_)
            QVERIFY(!matches_local_history_filter(row, query, u"text"_s, u"all"_s, now()));
    }

    // A capture handed over before the store normalised it may lack its type.
    void rowWithoutTypeCountsAsText() {
        const Record row{{record::ID, 99}, {record::CONTENT_TEXT, u"plain"_s},
                         {record::CREATED_AT, utc_time_text(f_.clock.now_utc())}};
        QCOMPARE(matches_local_history_filter(row, u""_s, u"text"_s, u"all"_s, now()), true);
        QCOMPARE(matches_local_history_filter(row, u"type:text"_s, u"all"_s, u"all"_s, now()), true);
        QCOMPARE(matches_local_history_filter(row, u"-type:text"_s, u"all"_s, u"all"_s, now()),
                 false);
        QCOMPARE(matches_local_history_filter(row, u"domain:plain"_s, u"all"_s, u"all"_s, now()),
                 false);
    }

    void substringFallback_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<Ids>("ids");
        QTest::newRow("empty takes all") << u"  "_s << ALL;
        QTest::newRow("text, any case") << u" HELLO "_s << Ids{1, 2};
        QTest::newRow("source") << u"fire"_s << Ids{1, 3};
        // The words are not split: the text as typed must occur.
        QTest::newRow("two words") << u"world hello"_s << Ids{};
        QTest::newRow("operators are plain text here") << u"app:firefox"_s << Ids{};
    }

    void substringFallback() {
        QFETCH(QString, query);
        QFETCH(Ids, ids);
        Ids found;
        for (const Record& row : rows_) {
            if (matches_history_substring(row, query))
                found.append(*record::id(row));
        }
        QCOMPARE(sorted(found), ids);
    }

    // A page holds only the start of a long text: a query that the start lacks may still
    // match the rest, which the fallback cannot read, so the row is not hidden.
    void substringFallbackKeepsACutText_data() {
        QTest::addColumn<int>("text_limit");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("kept");
        QTest::newRow("in the start") << 400 << u"START"_s << true;
        QTest::newRow("beyond the start") << 400 << u"needle"_s << true;
        QTest::newRow("read whole, beyond the start") << 0 << u"needle"_s << true;
        QTest::newRow("read whole, nowhere") << 0 << u"zebra"_s << false;
    }

    void substringFallbackKeepsACutText() {
        QFETCH(int, text_limit);
        QFETCH(QString, query);
        QFETCH(bool, kept);
        StoreFixture store;
        store.db().init_db();
        insert_row(store, {.text = QString(u"start "_s + QString(1000, u'x') + u" needle"_s)});
        SearchOptions o;
        if (text_limit > 0)
            o.text_limit = text_limit;
        const QList<Record> rows = store.db().advanced_search_items({}, o);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(matches_history_substring(rows.first(), query), kept);
    }
};

int suite_main(int argc, char** argv) {
    // The expected days are those of UTC; the store and the predicate share the clock.
    qputenv("TZ", "UTC");
    tzset();
    QCoreApplication app(argc, argv);
    TestLocalHistoryFilter test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_local_history_filter

QUARLO_TEST_RUN(test_local_history_filter::suite_main)

#include "test_local_history_filter.moc"
