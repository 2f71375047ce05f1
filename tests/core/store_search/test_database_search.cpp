/*
 * Checks searching and reading of the clipboard history: query syntax and filter arguments, the
 * full-text index and its substring fallback, date ranges, paging by cursor, trimmed reads of
 * large values, and lookups by id. Many tests fill a fresh database with the same thirteen rows
 * and compare the ids found with a fixed list, so both the choice of rows and their order are
 * tested. Other tests build their own rows and compute the expected result independently of the
 * search. The expected ids rely on rows being inserted into an empty database, where they are
 * numbered from 1.
 */
#include "core/store/database.h"
#include "core/store/history_rows.h"
#include "core/store/store_fixture.h"
#include "utils/search_syntax.h"

#include <QtTest>

#include <algorithm>
#include "support/test_suite.h"

namespace test_database_search {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Ids = QList<qint64>;

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Turns a data row's map into search options. A text option missing from the map stays nullopt,
// while one present but empty becomes an engaged empty string, and the tests need both cases. A
// missing flag reads as false.
SearchOptions options_from(const QVariantMap& map) {
    SearchOptions o;
    const auto text = [&map](const char* key) -> std::optional<QString> {
        const QString name = QString::fromLatin1(key);
        return map.contains(name) ? std::optional(map.value(name).toString()) : std::nullopt;
    };
    o.content_type = text("content_type");
    o.source_app = text("source_app");
    o.date_preset = text("date_preset");
    o.pinned_only = map.value(QStringLiteral("pinned_only")).toBool();
    o.favorites_only = map.value(QStringLiteral("favorites_only")).toBool();
    return o;
}

// Keeps the order and any repeats of the rows, so comparing the result with a list also catches a
// wrong order or a row returned twice.
Ids ids_of(const QList<Record>& rows) {
    Ids out;
    for (const Record& row : rows)
        out.append(row.value(record::ID).toLongLong());
    return out;
}

// The position after which the next page starts: pin state, creation time and id, the three values
// the list is sorted by. The id settles ties between rows with the same time.
SearchOptions::Cursor cursor_of(const Record& row) {
    return {int(row.value(record::IS_PINNED).toLongLong()),
            row.value(record::CREATED_AT).toString(), row.value(record::ID).toLongLong()};
}

// The eleven keys of a row in the list, in alphabetical order so that they compare directly with
// sorted_keys(). The content hash is not among them; full reads by id carry it as a twelfth key.
const QStringList LIST_KEYS = {
    QStringLiteral("content_blob"), QStringLiteral("content_text"),
    QStringLiteral("content_type"), QStringLiteral("created_at"),
    QStringLiteral("id"),           QStringLiteral("is_pinned"),
    QStringLiteral("is_sensitive"), QStringLiteral("normalized_hash"),
    QStringLiteral("size_bytes"),   QStringLiteral("source_app"),
    QStringLiteral("updated_at"),
};

QStringList sorted_keys(const Record& row) {
    QStringList keys = row.keys();
    keys.sort();
    return keys;
}

}  // namespace

class TestDatabaseSearch : public QObject {
    Q_OBJECT

private:
    // Rebuilt by init() before each test function and data row and released by cleanup(), so f()
    // and db() are valid within a test body only.
    std::unique_ptr<StoreFixture> f_;
    StoreFixture& f() { return *f_; }
    Database& db() { return f_->db(); }

    // Thirteen rows, one second apart in id order; row 2 pinned, row 3 tagged "Work", row 5
    // the source of a favorite.
    void fillMixedHistory() {
        // The rows are chosen to tell near matches apart. Row 6 has no text and row 7 no source,
        // which matters for exclusions; rows 10 and 12 hold their telling words in the source;
        // rows 7, 8 and 13 would match if % or _ were taken as wildcards.
        const QList<HistoryRow> rows = {
            {.text = s(u"Quarterly report for the board"), .source = s(u"Word.exe")},
            {.text = s(u"notes from the meeting on friday"), .source = s(u"Slack"), .pinned = 1},
            {.text = s(u"meeting notes: budget"), .source = s(u"Notepad")},
            {.type = s(u"link"),
             .text = s(u"https://example.com/report?id=1"),
             .source = s(u"Chrome.exe")},
            {.type = s(u"link"), .text = s(u"https://other.org/page"), .source = s(u"Firefox")},
            {.type = s(u"image"),
             .source = s(u"Chrome.exe"),
             .size = 5000,
             .blob = QByteArray("PNG-BYTES")},
            {.text = s(u"discount 50% off")},
            {.text = s(u"snake_case example and 50 percent"), .source = s(u"Code")},
            {.text = s(u"top secret plan"), .source = s(u"Vault app")},
            {.text = s(u"plain words"), .source = s(u"secret tool")},
            {.type = s(u"filepath"),
             .text = s(u"/home/u/report.pdf"),
             .source = s(u"Files"),
             .size = 100},
            {.text = s(u"agenda"), .source = s(u"Meeting Notes Pro")},
            {.text = s(u"one cat"), .source = s(u"Code")},
        };
        QList<HistoryRow> timed = rows;
        // Times rise with the ids, so newest first is the same as highest id first, and pinned row
        // 2 is the one exception in the expected lists.
        for (qsizetype i = 0; i < timed.size(); ++i)
            timed[i].seconds = i + 1;
        // The data rows name ids directly, so this stops the fill if the rows were numbered
        // differently.
        QCOMPARE(insert_rows(f(), timed), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
        tag_item(f(), 3, s(u"Work"));
        add_favorite_of(f(), 5);
    }

private Q_SLOTS:
    void init() {
        f_ = std::make_unique<StoreFixture>();
        db().init_db();
    }
    void cleanup() { f_.reset(); }

    // Expected lists are in page order: pinned row 2 first where it matches, then descending ids.
    void filters_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariantMap>("options");
        QTest::addColumn<Ids>("expected");
        const QVariantMap none;
        const auto opt = [](const char* key, const QVariant& value) {
            return QVariantMap{{QString::fromLatin1(key), value}};
        };

        QTest::newRow("no query: everything, pinned first")
            << QString() << none << Ids{2, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 1};
        // The index splits text at punctuation, so the word is also found inside the address of
        // row 4 and the path of row 11.
        QTest::newRow("word through the index") << s(u"report") << none << Ids{11, 4, 1};
        QTest::newRow("word in any case") << s(u"REPORT") << none << Ids{11, 4, 1};
        // Rows 2 and 3 hold both words in their text, in either order. Row 12 matches through its
        // source "Meeting Notes Pro", which holds the query as typed.
        QTest::newRow("two words anywhere, or as typed in text or source")
            << s(u"meeting notes") << none << Ids{2, 12, 3};
        // Row 12 drops out here: its source has the same words, but the source is compared with
        // the query as typed, and there the order differs.
        QTest::newRow("words in another order") << s(u"notes meeting") << none << Ids{2, 3};
        // An unquoted dot is a syntax error in an FTS5 query, so the search has to do without the
        // index and look for the text as a substring.
        QTest::newRow("dotted text falls back to substrings")
            << s(u"example.com") << none << Ids{4};
        QTest::newRow("text found in the source") << s(u"chrome") << none << Ids{6, 4};
        QTest::newRow("type") << s(u"type:link") << none << Ids{5, 4};
        QTest::newRow("type alias") << s(u"type:url") << none << Ids{5, 4};
        QTest::newRow("type argument wins")
            << s(u"type:link") << opt("content_type", s(u"image")) << Ids{6};
        // An empty argument counts as not given, so the type from the query still applies.
        QTest::newRow("empty type argument leaves the query's")
            << s(u"type:link") << opt("content_type", QString()) << Ids{5, 4};
        QTest::newRow("app, ASCII case ignored") << s(u"app:chrome") << none << Ids{6, 4};
        QTest::newRow("app argument wins")
            << s(u"app:chrome") << opt("source_app", s(u"notepad")) << Ids{3};
        // In SQL a comparison with NULL gives NULL, which would drop row 7 along with the excluded
        // app. The expected list has it: the two Chrome rows, 4 and 6, are the ones missing.
        QTest::newRow("excluded app keeps rows without a source")
            << s(u"-app:chrome") << none << Ids{2, 13, 12, 11, 10, 9, 8, 7, 5, 3, 1};
        QTest::newRow("excluded type")
            << s(u"-type:image") << none << Ids{2, 13, 12, 11, 10, 9, 8, 7, 5, 4, 3, 1};
        QTest::newRow("pinned keyword") << s(u"sabit") << none << Ids{2};
        QTest::newRow("pinned argument") << QString() << opt("pinned_only", true) << Ids{2};
        QTest::newRow("favorites keyword") << s(u"favorites") << none << Ids{5};
        QTest::newRow("favorites argument") << QString() << opt("favorites_only", true) << Ids{5};
        // The two filters are combined with "and": row 2 is pinned, row 5 is the favorite, and no
        // row is both.
        QTest::newRow("pinned and favorites") << s(u"pinned favori") << none << Ids{};
        // Row 8 also contains "example", but it is plain text and not a link, so it is left out.
        QTest::newRow("domain: links only") << s(u"domain:EXAMPLE") << none << Ids{4};
        QTest::newRow("min size") << s(u"size:>1000") << none << Ids{6};
        // Row 11 has a size of exactly 100 and passes both bounds.
        QTest::newRow("both bounds inclusive") << s(u"size:>=100 size:<=100") << none << Ids{11};
        QTest::newRow("tag, ASCII case ignored") << s(u"tag:WORK") << none << Ids{3};
        QTest::newRow("unknown tag") << s(u"tag:home") << none << Ids{};
        // The list lacks row 6 alone, the image without text.
        QTest::newRow("empty phrase: every row with text")
            << s(u"\"\"") << none << Ids{2, 13, 12, 11, 10, 9, 8, 7, 5, 4, 3, 1};
        // A phrase needs the words side by side in the text itself. Row 2 has them apart, and row
        // 12 has them in its source, so neither is found.
        QTest::newRow("exact phrase") << s(u"\"meeting notes\"") << none << Ids{3};
        // Removes row 9 for its text and row 10 for its source. Rows 6 and 7, which lack one of
        // the two fields, must survive the exclusion.
        QTest::newRow("negative term in text or source")
            << s(u"-secret") << none << Ids{2, 13, 12, 11, 8, 7, 6, 5, 4, 3, 1};
        QTest::newRow("word without a negative one") << s(u"meeting -budget") << none << Ids{2, 12};
        // If % were a wildcard, "50 percent" in row 8 would match as well.
        QTest::newRow("percent sign is literal") << s(u"50%") << none << Ids{7};
        QTest::newRow("percent sign matches nothing else") << s(u"e%c") << none << Ids{};
        // Row 8 contains "e_c" in "snake_case". As a wildcard the underscore would also match the
        // blank in "one cat", row 13.
        QTest::newRow("underscore is literal") << s(u"e_c") << none << Ids{8};
        // NOT on its own is no valid full-text query, so it is looked for as a substring and found
        // in "notes" (rows 2 and 3) and in the source "Meeting Notes Pro" (row 12).
        QTest::newRow("full-text operator word searched as text")
            << s(u"NOT") << none << Ids{2, 12, 3};
    }

    void filters() {
        QFETCH(QString, query);
        QFETCH(QVariantMap, options);
        QFETCH(Ids, expected);
        fillMixedHistory();
        SearchOptions o = options_from(options);
        QCOMPARE(ids_of(db().advanced_search_items(query, o)), expected);
        // Asking for ids alone changes which columns are read; the rows and their order must stay
        // the same.
        o.ids_only = true;
        QCOMPARE(ids_of(db().advanced_search_items(query, o)), expected);
    }

    // Outside text only ever reaches SQL as a bound value: hostile or malformed queries give
    // an ordinary result, never an error, never every row, and change nothing.
    void hostileQueries_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("always-true clause") << s(u"\" OR 1=1 --");
        QTest::newRow("statement injection") << s(u"'; DROP TABLE clipboard_items; --");
        QTest::newRow("open full-text group") << s(u"NEAR(");
        QTest::newRow("lone star") << s(u"*");
        QTest::newRow("column filter of no column") << s(u"nosuch:column");
        QTest::newRow("unbalanced quote") << s(u"\"unbalanced");
        QTest::newRow("backslashes") << s(u"\\\\ \\%");
        QTest::newRow("10 000 characters") << QString(10000, u'x');
        QTest::newRow("10 000 percent signs") << QString(10000, u'%');
        // Escaping doubles each backslash, so the pattern grows to 60 000 bytes, while SQLite by
        // default refuses LIKE patterns above 50 000.
        QTest::newRow("30 000 backslashes, past the LIKE limit") << QString(30000, u'\\');
        // 40 000 bytes in UTF-8 for 20 000 UTF-16 units, a case where counts of units, characters
        // and bytes all differ.
        QTest::newRow("10 000 four-byte characters") << s(u"\U0001F600").repeated(10000);
    }

    void hostileQueries() {
        QFETCH(QString, query);
        fillMixedHistory();
        QCOMPARE(ids_of(db().advanced_search_items(query)), Ids{});
        // All thirteen rows are still there, so no part of the query ran as a statement.
        QCOMPARE(f().itemCount(), 13);
    }

    void longPatternsStillMatchAsLiteralText() {
        // Two of the four characters in each group need escaping, so the 36 000 characters become
        // 54 000.
        const QString stored = QStringLiteral("Ab%_").repeated(9000);
        const qint64 id = insert_row(f(), {.text = QString(u"x "_s + stored + u" y"_s)});
        // Differs from the first row in the last character of each group, where an underscore
        // taken as a wildcard would match it too.
        insert_row(f(), {.text = QStringLiteral("Ab%x").repeated(9000)});
        // 36 000 characters, past SQLite's LIKE pattern limit once escaped: still a literal
        // substring with ASCII letters in any case, and still a negative term.
        QCOMPARE(ids_of(db().advanced_search_items(stored.toLower())), Ids{id});
        // The first row holds the text and is excluded; the near match, with id 2, remains.
        QCOMPARE(ids_of(db().advanced_search_items(u"-"_s + stored)), Ids{2});
    }

    void fullTextFallback() {
        fillMixedHistory();
        {
            // Each capture has a block of its own, so it sees the messages of one search and not
            // those of the next.
            LogCapture log;
            QCOMPARE(ids_of(db().advanced_search_items(s(u"example.com"))), Ids{4});
            QVERIFY(log.contains(QStringLiteral("DEBUG Advanced FTS search unavailable: ")));
        }
        {
            LogCapture log;
            QCOMPARE(ids_of(db().advanced_search_items(s(u"report"))), (Ids{11, 4, 1}));
            // No message here means that the plain word was answered by the index, without the
            // fallback.
            QVERIFY(log.lines().isEmpty());
        }
        // An unusable index leaves the substring tests: only rows holding the text as typed.
        db().transaction([](SqliteConnection& c) {
            c.exec(
                "DROP TRIGGER clips_fts_ai; DROP TRIGGER clips_fts_ad; "
                "DROP TRIGGER clips_fts_au; DROP TABLE clips_fts");
        });
        LogCapture log;
        // Row 2 holds both words but not next to each other, so it is found through the index and
        // lost without it. Rows 12 and 3 contain "meeting notes" as typed, in source and text.
        QCOMPARE(ids_of(db().advanced_search_items(s(u"meeting notes"))), (Ids{12, 3}));
        QVERIFY(log.contains(QStringLiteral("DEBUG Advanced FTS search unavailable: ")));
    }

    void dateFilters_data() {
        // An invalid argument stands for none given and a null QString for an empty one. The
        // effective column names the preset whose range must apply once argument and keyword are
        // weighed against each other.
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("effective");
        QTest::newRow("keyword today") << QVariant() << s(u"today") << s(u"today");
        // An empty argument does not override the keyword, and neither does "all" below.
        QTest::newRow("keyword yesterday, empty argument")
            << QVariant(QString()) << s(u"dün") << s(u"yesterday");
        QTest::newRow("argument wins over keyword")
            << QVariant(s(u"7d")) << s(u"today") << s(u"7d");
        QTest::newRow("argument all leaves the keyword")
            << QVariant(s(u"all")) << s(u"bugun") << s(u"today");
        QTest::newRow("30 days") << QVariant(s(u"30d")) << QString() << s(u"30d");
        QTest::newRow("this month") << QVariant(s(u"month")) << QString() << s(u"month");
        // An unknown preset still wins over the keyword. It has no range of its own, so all rows
        // are expected and not just today's.
        QTest::newRow("unknown argument: no bounds")
            << QVariant(s(u"fortnight")) << s(u"today") << s(u"fortnight");
        QTest::newRow("nothing") << QVariant() << QString() << s(u"all");
    }

    void dateFilters() {
        QFETCH(QVariant, argument);
        QFETCH(QString, query);
        QFETCH(QString, effective);
        // Taken from the fixture's clock so that the rows, the expected range and the search share
        // one idea of now. Presets are worked out on local time because a day starts at local
        // midnight, while stored times are UTC text.
        const QDateTime now = f().clock.now_utc();
        const DateRange today = date_range_for_preset(s(u"today"), now.toLocalTime());
        const DateRange yesterday = date_range_for_preset(s(u"yesterday"), now.toLocalTime());
        // Steps a stored time back by some seconds. With 1 it gives the last second before a
        // boundary, so rows lie on both sides of each edge.
        const auto before = [](const QString& time, int seconds) {
            return utc_time_text(parse_utc_time_text(time)->addSecs(-seconds));
        };
        // Both ends of today and of yesterday, and rows 3, 10 and 40 days old.
        const QStringList times = {
            *today.first,
            before(*today.second, 1),
            before(*today.first, 1),
            *yesterday.first,
            before(*yesterday.first, 1),
            utc_time_text(now.addDays(-3)),
            utc_time_text(now.addDays(-10)),
            utc_time_text(now.addDays(-40)),
        };
        QList<HistoryRow> rows;
        for (const QString& time : times)
            rows.append({.text = s(u"row"), .created_at = time});
        const Ids inserted = insert_rows(f(), rows);
        // Keyed by the time text, which sorts in time order. The times have to differ from one
        // another, since two equal ones would share a single entry and an expected row would be
        // lost.
        QMap<QString, qint64> ids;
        for (qsizetype i = 0; i < times.size(); ++i)
            ids.insert(times.at(i), inserted.at(i));

        const DateRange range = date_range_for_preset(effective, now.toLocalTime());
        Ids expected;
        for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
            // The start belongs to the range and the end does not: a row at today's first second
            // counts as today, the one a second earlier as yesterday. A missing bound leaves that
            // side open.
            if ((!range.first || it.key() >= *range.first) &&
                (!range.second || it.key() < *range.second))
                expected.prepend(it.value());
        }
        SearchOptions o;
        // The option stays unset for an invalid argument; converting it to an empty string would
        // test a different case.
        if (argument.isValid())
            o.date_preset = argument.toString();
        QCOMPARE(ids_of(db().advanced_search_items(query, o)), expected);
    }

    // Keyset paging over rows that share one time gives every row once, in the page order;
    // backwards from the far end, in the opposite order.
    void keysetPaging_data() {
        // The queries "item" and "type:text" match all the rows, so the expected order depends on
        // the two flags alone, while the search takes a different path to it.
        QTest::addColumn<bool>("pinFirst");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("backwards");
        QTest::newRow("pinned first") << true << QString() << false;
        QTest::newRow("newest first") << false << QString() << false;
        QTest::newRow("pinned first, full-text query") << true << s(u"item") << false;
        QTest::newRow("newest first, type filter") << false << s(u"type:text") << false;
        QTest::newRow("pinned first, backwards") << true << QString() << true;
        QTest::newRow("newest first, backwards") << false << QString() << true;
        QTest::newRow("backwards, full-text query") << true << s(u"item") << true;
    }

    void keysetPaging() {
        QFETCH(bool, pinFirst);
        QFETCH(QString, query);
        QFETCH(bool, backwards);
        // The sort keys of a stored row, kept apart so that the expected order is computed here
        // and not read from the database.
        struct Row {
            qint64 id;
            int pinned;
            qint64 seconds;
        };
        QList<Row> rows;
        QList<HistoryRow> stored;
        for (int i = 1; i <= 27; ++i) {
            // Pins rows 3, 8, 13, 18 and 23, which are spread over the ids.
            const int pinned = i % 5 == 3 ? 1 : 0;
            // Rows 1 to 25 share one time, so only their ids can order them. Row 26 is the newest,
            // and row 27 the oldest despite having the highest id, so sorting by id alone would
            // fail.
            const qint64 seconds = i == 26 ? 200 : i == 27 ? 50 : 100;
            rows.append({i, pinned, seconds});
            stored.append({.text = u"item %1"_s.arg(i), .seconds = seconds, .pinned = pinned});
        }
        insert_rows(f(), stored);
        // Pinned rows come first if asked for, then later times, then higher ids. No two rows
        // compare equal, so there is exactly one right order.
        std::sort(rows.begin(), rows.end(), [pinFirst](const Row& a, const Row& b) {
            if (pinFirst && a.pinned != b.pinned)
                return a.pinned > b.pinned;
            if (a.seconds != b.seconds)
                return a.seconds > b.seconds;
            return a.id > b.id;
        });
        // Reading backwards reverses the whole order, pins included: unpinned rows come first,
        // oldest in front.
        if (backwards)
            std::reverse(rows.begin(), rows.end());
        Ids expected;
        for (const Row& row : rows)
            expected.append(row.id);

        SearchOptions o;
        o.pin_first = pinFirst;
        o.backwards = backwards;
        o.limit = 7;
        Ids seen;
        int pages = 0;
        for (;;) {
            const QList<Record> page = db().advanced_search_items(query, o);
            QVERIFY(page.size() <= 7);
            seen += ids_of(page);
            ++pages;
            if (page.size() < 7)
                break;
            // The next page starts after the last row received, in whichever direction the pages
            // run.
            o.cursor = cursor_of(page.last());
        }
        QCOMPARE(seen, expected);
        // 27 rows in pages of 7 make 7 + 7 + 7 + 6. The short fourth page ends the loop; a total
        // divisible by 7 would have needed one more, empty page.
        QCOMPARE(pages, 4);
    }

    // A word in thousands of rows is looked up only among the newest rows of the list; the
    // pages read so are still those of the whole result. The rows that only the word index
    // finds ("cópied" for "copied") sit where a shortcut would lose them: an old row copied
    // again (low id, newest time), one pinned, old ones below every page, old links among the
    // newer ones.
    void pagesOfACommonWordAreThoseOfTheWholeResult_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("pinFirst");
        QTest::addColumn<int>("pageRows");
        // All 6005 rows match "copied" once the accent is folded: the five special ones and the
        // 6000 made in the loop.
        QTest::newRow("pinned first") << s(u"copied") << true << 201;
        QTest::newRow("newest first") << s(u"copied") << false << 201;
        QTest::newRow("small pages") << s(u"copied") << true << 7;
        // Fourteen links match in all, fewer than one page of 201 holds. The page can be filled
        // only by going down to the oldest of them, far below the newest rows.
        QTest::newRow("a rare type: beyond the newest rows") << s(u"copied type:link") << true << 201;
        QTest::newRow("a rare type, small pages") << s(u"copied type:link") << true << 3;
        QTest::newRow("the text as the index folds it") << s(u"cópied") << false << 201;
    }
    void pagesOfACommonWordAreThoseOfTheWholeResult() {
        QFETCH(QString, query);
        QFETCH(bool, pinFirst);
        QFETCH(int, pageRows);
        // These get the ids 1 to 5, so their times disagree with their ids. Row 5 shares its time,
        // 4760 seconds, with the note made for i = 4750, whose higher id puts it first, and it
        // falls between the links made for 4500 and 5000.
        QList<HistoryRow> rows = {
            {.text = s(u"cópied once, again today"), .seconds = 100000},
            {.text = s(u"old cópied note"), .seconds = 0},
            {.text = s(u"pinned cópied note"), .seconds = 5, .pinned = 1},
            {.type = s(u"link"), .text = s(u"https://example.org/cópied"), .seconds = 1},
            {.type = s(u"link"), .text = s(u"https://example.org/cópied/again"), .seconds = 10 + 4750},
        };
        for (int i = 1; i <= 6000; ++i) {
            // Every 500th row is a link, which gives twelve of them among the 6000.
            if (i % 500 == 0)
                rows.append({.type = s(u"link"), .text = u"https://example.org/copied/%1"_s.arg(i), .seconds = 10 + i});
            else
                rows.append({.text = u"note %1 about copied text"_s.arg(i), .seconds = 10 + i});
        }
        insert_rows(f(), rows);

        SearchOptions o;
        o.pin_first = pinFirst;
        // The reference is the same search without a limit set. The paged reads below must add up
        // to exactly this list.
        const Ids whole = ids_of(db().advanced_search_items(query, o));
        // Row 4 is only one second above the start, so finding it shows that the reference reaches
        // down to the old rows that only the index can match.
        QVERIFY(whole.contains(4) && whole.contains(5));
        o.limit = pageRows;
        Ids paged;
        for (;;) {
            const QList<Record> page = db().advanced_search_items(query, o);
            paged += ids_of(page);
            // The second condition ends the loop when the cursor fails to move on and rows repeat;
            // the comparison below then reports the surplus.
            if (page.size() < pageRows || paged.size() > whole.size())
                break;
            o.cursor = cursor_of(page.last());
        }
        QCOMPARE(paged, whole);
    }

    // The first cursor claims a pinned row although "newer" is not pinned. Without pin_first that
    // value must be ignored, leaving the rows older than 3 seconds. With pin_first, the cursor on
    // the pinned row is followed by "newer", although its time is later than the cursor's.
    void cursorPinStateCountsOnlyWithPinFirst() {
        const qint64 older = insert_row(f(), {.text = s(u"older"), .seconds = 1});
        const qint64 pinned = insert_row(f(), {.text = s(u"pinned"), .seconds = 2, .pinned = 1});
        const qint64 newer = insert_row(f(), {.text = s(u"newer"), .seconds = 3});
        SearchOptions o;
        o.pin_first = false;
        o.cursor = SearchOptions::Cursor{1, time_at(3), newer};
        QCOMPARE(ids_of(db().advanced_search_items({}, o)), (Ids{pinned, older}));
        o.pin_first = true;
        o.cursor = SearchOptions::Cursor{1, time_at(2), pinned};
        QCOMPARE(ids_of(db().advanced_search_items({}, o)), (Ids{newer, older}));
    }

    void rowShapesAndLimits() {
        fillMixedHistory();
        const QList<Record> all = db().advanced_search_items();
        QCOMPARE(all.size(), 13);
        QCOMPARE(sorted_keys(all.first()), LIST_KEYS);
        // With row 2 in front and the rest descending from 13, index 8 is row 6, the image.
        const Record image = all.at(8);
        QCOMPARE(image.value(record::ID).toLongLong(), 6);
        QCOMPARE(image.value(record::CONTENT_BLOB).toByteArray(), QByteArray("PNG-BYTES"));
        QVERIFY(!image.value(record::CONTENT_TEXT).isValid());

        SearchOptions o;
        o.ids_only = true;
        // A limit of 0 is raised to one row; it means neither no rows nor no limit.
        o.limit = 0;
        const QList<Record> one = db().advanced_search_items({}, o);
        QCOMPARE(one.size(), 1);
        QCOMPARE(one.first().keys(), QStringList{QStringLiteral("id")});
        o.limit = 5;
        QCOMPARE(ids_of(db().advanced_search_items({}, o)), (Ids{2, 13, 12, 11, 10}));

        // The plain list must agree with a search without a query, in order, keys and image bytes.
        QCOMPARE(ids_of(db().get_all_items()), ids_of(all));
        QCOMPARE(sorted_keys(db().get_all_items().at(8)), LIST_KEYS);
        QCOMPARE(db().get_all_items().at(8).value(record::CONTENT_BLOB).toByteArray(),
                 QByteArray("PNG-BYTES"));
    }

    // Read without image bytes, an image row carries the fingerprint of its bytes instead;
    // an image row without bytes carries none, and other rows keep what they have.
    void imageRowsReadWithoutTheirBytes() {
        // 14 bytes of signature and header, 300 of filling and a tail of exactly 12 make 326 in
        // all. Head and tail differ, so mixing up the two ends of the fingerprint would show.
        const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\nheader") + QByteArray(300, 'x') + "-last-bytes-";
        QCOMPARE(insert_rows(f(), {{.type = s(u"image"), .seconds = 1, .size = picture.size(), .blob = picture},
                                   {.type = s(u"image"), .seconds = 2, .size = 5, .blob = QByteArray("short")},
                                   {.type = s(u"image"), .seconds = 3, .size = 0},
                                   {.type = s(u"filepath"), .text = s(u"/home/u/a.txt"), .seconds = 4, .size = 3,
                                    .blob = QByteArray("zip")},
                                   {.text = s(u"words"), .seconds = 5}}),
                 (Ids{1, 2, 3, 4, 5}));
        SearchOptions o;
        o.image_bytes = false;
        const QList<Record> rows = db().advanced_search_items({}, o);
        QCOMPARE(ids_of(rows), (Ids{5, 4, 3, 2, 1}));
        // The rows come newest first, so index 4 is the first one inserted.
        const Record& large = rows.at(4);
        QVERIFY(record::blob_left_out(large));
        // The bytes read as missing, and their length, first twelve and last twelve stand in for
        // them.
        QVERIFY(record::is_missing(large.value(record::CONTENT_BLOB)));
        QCOMPARE(large.value(record::BLOB_LENGTH).toLongLong(), picture.size());
        QCOMPARE(large.value(record::BLOB_HEAD).toByteArray(), picture.left(12));
        QCOMPARE(large.value(record::BLOB_TAIL).toByteArray(), picture.right(12));
        const Record& small = rows.at(3);
        // Five bytes fit into the head completely. The tail is then present but empty, so an image
        // this short still has all the parts of a fingerprint.
        QCOMPARE(small.value(record::BLOB_HEAD).toByteArray(), QByteArray("short"));
        QVERIFY(small.value(record::BLOB_TAIL).isValid());
        QVERIFY(small.value(record::BLOB_TAIL).toByteArray().isEmpty());
        // An image row that never had bytes must not look like one whose bytes were left out, so
        // it gets none of the extra keys.
        QVERIFY(!record::blob_left_out(rows.at(2)));
        QCOMPARE(sorted_keys(rows.at(2)), LIST_KEYS);
        // Leaving out the bytes concerns images; the blob of another type is returned in full.
        QCOMPARE(rows.at(1).value(record::CONTENT_BLOB).toByteArray(), QByteArray("zip"));
        QCOMPARE(sorted_keys(rows.at(1)), LIST_KEYS);
        QCOMPARE(sorted_keys(rows.at(0)), LIST_KEYS);
    }

    // A page read with a text limit holds a slice of each long text, never the text itself:
    // its start, or, for a search that matches only beyond the start, the text from a little
    // before the first match. Shorter texts come whole, and so do texts of as many characters
    // as the limit in letters of several bytes, though marked as cut (a second read).
    void longTextsReadAsASlice_data() {
        // The limit used with these rows is 20 characters. The last column is the position in the
        // full text where the slice starts.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("around");
        QTest::addColumn<QString>("slice");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<qint64>("from");
        // 6 291 456 letters followed by 11 more characters, with the one "Needle" close to the
        // end.
        const QString line = s(u"ab").repeated(3 << 20) + s(u" Needle end");
        QTest::newRow("short") << s(u"short") << QString() << s(u"short") << false << qint64(0);
        // 20 characters but 60 bytes. The text comes whole and is still marked as cut.
        QTest::newRow("as long as the limit") << s(u"\u65E5").repeated(20) << QString() << s(u"\u65E5").repeated(20)
                                              << true << qint64(0);
        QTest::newRow("one line of megabytes") << line << QString() << line.left(20) << true << qint64(0);
        // Case is ignored, so "BAB" is found at position 1. The match lies within the first 20
        // characters, and the slice stays at the start.
        QTest::newRow("a match in the start") << line << s(u"BAB") << line.left(20) << true << qint64(0);
        // "Needle" starts 10 characters before the end and the slice 26 before it, so 16
        // characters of context lead up to the match and the last four of the 20 are "Need".
        QTest::newRow("a match beyond the start") << line << s(u"needle") << line.mid(line.size() - 26, 20) << true
                                                  << qint64(line.size() - 26);
        QTest::newRow("no match") << line << s(u"zebra") << line.left(20) << true << qint64(0);
        // The limit counts characters and not UTF-16 units: 20 of the 30 emoji are 40 units, and
        // no surrogate pair is split.
        const QString emoji = s(u"\U0001F600").repeated(30);
        QTest::newRow("two units a character") << emoji << QString() << emoji.left(40) << true << qint64(0);
    }

    void longTextsReadAsASlice() {
        QFETCH(QString, text);
        QFETCH(QString, around);
        QFETCH(QString, slice);
        QFETCH(bool, cut);
        QFETCH(qint64, from);
        insert_rows(f(), {{.text = text, .seconds = 1}});
        SearchOptions o;
        o.text_limit = 20;
        o.text_around = around;
        const QList<Record> rows = db().advanced_search_items({}, o);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(record::text_or_empty(rows.first().value(record::CONTENT_TEXT)), slice);
        QCOMPARE(record::text_left_out(rows.first()), cut);
        QCOMPARE(rows.first().value(record::TEXT_FROM).toLongLong(), from);
        // An uncut row must look the same as one read without a limit, with no extra key. The
        // start position checked above then reads as 0 because a missing value converts to 0.
        if (!cut)
            QCOMPARE(sorted_keys(rows.first()), sorted_keys(db().advanced_search_items({}, {}).first()));
    }

    void itemsByIds() {
        fillMixedHistory();
        // The rows come in the order asked for; the repeated 6 appears once, at its first place,
        // and the unknown 999 is skipped without an error.
        const QList<Record> rows = db().get_items_by_ids({6, 1, 6, 999});
        QCOMPARE(ids_of(rows), (Ids{6, 1}));
        QCOMPARE(rows.first().size(), 12);
        QCOMPARE(rows.first().value(record::CONTENT_BLOB).toByteArray(), QByteArray("PNG-BYTES"));
        QVERIFY(rows.first().contains(record::CONTENT_HASH));

        // Without the blobs the row has the keys of a list row: the content hash is gone, the blob
        // key is there but null, and the size still tells how large the content is.
        const QList<Record> light = db().get_items_by_ids({6, 1}, false);
        QCOMPARE(ids_of(light), (Ids{6, 1}));
        QCOMPARE(sorted_keys(light.first()), LIST_KEYS);
        QVERIFY(!light.first().value(record::CONTENT_BLOB).isValid());
        QCOMPARE(light.first().value(record::SIZE_BYTES).toLongLong(), 5000);

        QCOMPARE(db().get_items_by_ids({}), QList<Record>{});
    }

    // More ids than one statement binds: every row, in the order asked for.
    void longIdListsComeBackInTheirOrder() {
        // One recursive statement writes the 1200 rows at once, much quicker than adding them one
        // by one. In the empty table they get the ids 1 to 1200.
        db().transaction([](SqliteConnection& c) {
            c.exec(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
                "INSERT INTO clipboard_items (content_type, content_text, created_at) "
                "SELECT 'text', 'row ' || i, '2024-01-01T00:00:00Z' FROM n");
        });
        Ids wanted;
        // Descending, the opposite of the natural id order, so rows returned in table order would
        // fail the comparison.
        for (qint64 id = 1200; id >= 1; --id)
            wanted.append(id);
        // Guards the test itself: if the limit were raised, the list might fit into too few
        // statements to check how their results are joined.
        QVERIFY(wanted.size() > Database::MAX_BOUND_IDS * 2);
        QCOMPARE(ids_of(db().get_items_by_ids(wanted)), wanted);
    }

    void singleRowLookups() {
        fillMixedHistory();
        const std::optional<Record> item = db().get_item(3);
        QVERIFY(item);
        QCOMPARE(item->size(), 12);
        QCOMPARE(item->value(record::CONTENT_TEXT).toString(), s(u"meeting notes: budget"));
        QCOMPARE(db().get_item(999), std::nullopt);

        QCOMPARE(db().find_exact_item(s(u"link"), s(u"https://other.org/page"))
                     ->value(record::ID)
                     .toLongLong(),
                 5);
        // The type is part of the match: the same text stored as a link is not found as text.
        QCOMPARE(db().find_exact_item(s(u"text"), s(u"https://other.org/page")), std::nullopt);
        // Unlike the search, this lookup respects case: the stored text is "agenda".
        QCOMPARE(db().find_exact_item(s(u"text"), s(u"Agenda")), std::nullopt);
        QCOMPARE(db().find_exact_item(s(u"text"), s(u"agenda"))->size(), 12);
    }

    void committedItem() {
        const qint64 id = f().addText(s(u"fresh"));
        const auto [row, revision] = db().get_committed_item(id);
        QVERIFY(row);
        QCOMPARE(row->value(record::ID).toLongLong(), id);
        QCOMPARE(row->value(record::HISTORY_TOTAL_COUNT).toLongLong(), 1);
        // The twelve keys of a full row and the total count of the history.
        QCOMPARE(row->size(), 13);
        // Row and revision are returned together, and the revision must be the store's current
        // one.
        QCOMPARE(revision, f().revision());

        // A row stamped in the future stays the newest, so with a cap of one the cap removes
        // the very row that was just stored.
        insert_row(f(), {.text = s(u"ahead"), .seconds = 3600});
        f().settings.set(QStringLiteral("history_max_items"), 1);
        AddItemOptions o;
        o.content_text = s(u"new");
        // An id comes back even though the cap has already removed the row, so a caller cannot
        // take the id as proof that the row exists.
        const std::optional<qint64> removed = db().add_item(s(u"text"), 3, o);
        QVERIFY(removed);
        const auto [gone, now] = db().get_committed_item(*removed);
        QCOMPARE(gone, std::nullopt);
        // The revision is still reported when the row is gone.
        QCOMPARE(now, f().revision());
    }

    void latestSourceApp() {
        // An empty history gives an empty name and no error.
        QCOMPARE(db().get_latest_source_app(), QString());
        insert_row(f(), {.text = s(u"a"), .source = s(u"Older"), .seconds = 1});
        insert_row(f(), {.text = s(u"b"), .source = s(u"Tie, lower id"), .seconds = 5});
        insert_row(f(), {.text = s(u"c"), .source = s(u"Tie, higher id"), .seconds = 5});
        // Two rows share the newest time, and the higher id decides between them.
        QCOMPARE(db().get_latest_source_app(), s(u"Tie, higher id"));
        // This row and the next two are newer than the tie but have a blank, unset or null source.
        // They are passed over, so the answer stays the same.
        insert_row(f(), {.text = s(u"d"), .source = s(u"   "), .seconds = 9});
        insert_row(f(), {.text = s(u"e"), .seconds = 9});
        insert_row(f(), {.text = s(u"f"), .source = QString(), .seconds = 9});
        QCOMPARE(db().get_latest_source_app(), s(u"Tie, higher id"));
    }
};

}  // namespace test_database_search

// The moc output is included after this because the Q_OBJECT class is defined in a .cpp file.
QUARLO_TEST_GUILESS_MAIN(test_database_search::TestDatabaseSearch)
#include "test_database_search.moc"
