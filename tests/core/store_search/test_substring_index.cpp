/*
 * Checks that searches answered through the trigram index and the per-row character signatures
 * give the same rows, in the same order, as reading the stored rows. Most tests fill a store with
 * repeatable random history, often after turning its schema back to an older form, reopen it, and
 * let the filler catch up in batches. Two pieces of stored state steer this: indexed_from, the
 * lowest id the index covers, with 0 once it is complete, and a NULL char_signature on rows still
 * waiting. The comparison with row reads expects a complete index, so tests fill it first.
 */
#include "core/store/database.h"
#include "core/store/history_rows.h"
#include "core/store/search_query_table.h"
#include "core/store/store_fixture.h"
#include "core/store/substring_index.h"
#include "core/store/substring_index_filler.h"

#include <QtTest>

#include <random>
#include "support/test_suite.h"

namespace test_substring_index {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Ids = QList<qint64>;

// Mixed case is deliberate, since searches have to match whatever the case. None of these words
// contains "zanzibar" or "row", the terms used to count on rare and common matches.
const QStringList WORDS = {u"report"_s, u"meeting"_s, u"notes"_s,  u"budget"_s, u"friday"_s,
                           u"Window"_s, u"SERVER"_s,  u"draft"_s,  u"weekly"_s, u"board"_s,
                           u"numbers"_s, u"the"_s,    u"for"_s,    u"with"_s,   u"of"_s};
const QStringList APPS = {u"Slack.exe"_s, u"chrome.exe"_s, u"Code"_s, u"zanzi-tool"_s,
                          u"Notepad"_s};

// Rows of mixed words, a few links, images without text, a pinned row now and then, and the
// rare texts in a handful of rows each, a day of seconds apart.
QList<HistoryRow> seeded_history(int count) {
    // The fixed seed gives the same rows on each run, so a failure can be repeated. Adding,
    // removing or reordering a call of random() changes all the rows after it.
    std::mt19937 random(7);
    QList<HistoryRow> rows;
    for (int n = 0; n < count; ++n) {
        HistoryRow row;
        // Seconds run from -count to -1, so rows come oldest first and no two share a time, which
        // leaves the order by time without ties.
        row.seconds = n - count;
        row.pinned = random() % 40 == 0 ? 1 : 0;
        row.source = random() % 9 == 0 ? QVariant() : QVariant(APPS.at(int(random() % APPS.size())));
        // Images leave the loop here, before the rare texts are added, so a row number picked
        // below gets its text only if it did not become an image.
        if (random() % 25 == 0) {
            row.type = u"image"_s;
            row.blob = QByteArray("PNG");
            row.size = 3000;
            rows.append(row);
            continue;
        }
        const bool link = random() % 6 == 0;
        QString text = link ? u"https://site%1.example.com/page/%2?q="_s.arg(random() % 9).arg(n)
                            : QString();
        const int words = 3 + int(random() % 40);
        for (int w = 0; w < words; ++w)
            text += WORDS.at(int(random() % WORDS.size())) + (link ? u"+"_s : u" "_s);
        // Rows 5, 216, 427 and so on get the rare word, with its case alternating between odd and
        // even row numbers.
        if (n % 211 == 5)
            text += n % 2 ? u"ZanZibar "_s : u"zanzibar "_s;
        // The special texts are taken in turn: row 11 gets the first, row 108 the second, and the
        // list starts again once it is used up.
        if (n % 97 == 11)
            text += SEARCH_SPECIAL_TEXTS.at((n / 97) % SEARCH_SPECIAL_TEXTS.size());
        // Now and then a text too long for the substring index, read whole by every search.
        if (n % 401 == 7)
            text = text.repeated(65536 / int(text.size()) + 1) + u" zanzibar"_s;
        // The repeat count above rounds down and adds one, so the result passes 65 536 characters
        // whatever the length: 100 characters are repeated 656 times, making 65 600. The rare word
        // then stands at the very end, where a search that read just the start would miss it.
        row.type = link ? u"link"_s : u"text"_s;
        row.text = text;
        rows.append(row);
    }
    return rows;
}

// Keeps the order of the rows, so comparing two results also compares their sorting.
Ids ids_of(const QList<Record>& rows) {
    Ids out;
    for (const Record& row : rows)
        out.append(row.value(record::ID).toLongLong());
    return out;
}

SearchOptions options(bool pin_first, std::optional<int> limit, bool backwards) {
    SearchOptions o;
    o.pin_first = pin_first;
    o.limit = limit;
    o.backwards = backwards;
    return o;
}

// The index lies unused while its progress says rows wait: the answers are the row reads'.
void set_indexed_from(StoreFixture& f, qint64 id) {
    f.db().transaction([id](SqliteConnection& c) {
        SqliteStatement s = c.prepare("UPDATE clips_trigram_progress SET indexed_from = ?");
        s.bind_all(id);
        s.run();
    });
}

// An empty optional means the index declines the text and the search has to find its rows another
// way. An empty set of candidates would still be an answer.
bool index_answers(StoreFixture& f, const QString& text) {
    return f.db()
        .transaction([&](SqliteConnection& c) { return substring_candidates(c, text); })
        .has_value();
}

void set_signatures_pending(StoreFixture& f) {
    f.db().transaction([](SqliteConnection& c) {
        c.exec("UPDATE clipboard_items SET char_signature = NULL");
    });
}

// Runs until a batch reports that nothing is left. The bound of 10 000 batches of 50 rows ends the
// loop even if the filler never reports that, and the callers' checks then fail instead of the
// test hanging.
void fill_all(StoreFixture& f) {
    for (int batch = 0; batch < 10000 && f.db().fill_substring_index(50); ++batch) {
    }
}

// Every query of the table, in both orders, whole, as a first page and read from the far end,
// gives the same rows through the index and the signatures as by reading every row.
void compare_with_row_reads(StoreFixture& f) {
    // Needs a complete index on entry. Moving indexed_from to 1 and back to 0 just switches the
    // index off and on; no row is indexed in between, so rows missing beforehand would show up as
    // differences.
    const QList<SearchOptions> shapes = {options(true, std::nullopt, false),
                                         options(false, std::nullopt, false),
                                         options(true, 20, false), options(false, 20, true)};
    set_indexed_from(f, 1);
    set_signatures_pending(f);
    // Holds one result for each shape, in the order of shapes, so the same position i picks the
    // matching pair in the second pass.
    QHash<QString, QList<Ids>> read;
    for (const QString& query : SEARCH_QUERY_TABLE) {
        for (const SearchOptions& o : shapes)
            read[query].append(ids_of(f.db().advanced_search_items(query, o)));
    }
    set_indexed_from(f, 0);
    fill_all(f);
    // Unsigned rows are still read directly, so with any left the second pass would compare row
    // reads with row reads and prove little.
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM clipboard_items WHERE char_signature IS NULL").toInt(), 0);
    for (const QString& query : SEARCH_QUERY_TABLE) {
        for (qsizetype i = 0; i < shapes.size(); ++i) {
            const Ids indexed = ids_of(f.db().advanced_search_items(query, shapes.at(i)));
            if (indexed != read.value(query).at(i))
                QFAIL(qPrintable(u"\"%1\", shape %2: %3 rows through the index, %4 read"_s.arg(query)
                                     .arg(i)
                                     .arg(indexed.size())
                                     .arg(read.value(query).at(i).size())));
        }
    }
}

// How many rows the index holds: the first number of its averages record (FTS5's varint).
qint64 indexed_rows(StoreFixture& f) {
    // The varint holds 7 bits a byte, highest first, and a set top bit says another byte follows.
    // 900 is stored as 0x87 0x04: the first byte gives 7, the second 7 * 128 + 4 = 900, and its
    // clear top bit ends the loop. A ninth byte would count with all its 8 bits. An empty block
    // gives 0.
    const QByteArray block = f.scalar("SELECT block FROM clips_trigram_data WHERE id = 1").toByteArray();
    qint64 rows = 0;
    for (qsizetype i = 0; i < block.size() && i < 9; ++i) {
        const auto byte = quint8(block.at(i));
        if (i == 8)
            return (rows << 8) | byte;
        rows = (rows << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            break;
    }
    return rows;
}

// Returns nothing: a mismatch between the index and its content makes exec throw, and the
// exception fails the calling test.
void check_index_integrity(StoreFixture& f) {
    f.db().transaction([](SqliteConnection& c) {
        c.exec("INSERT INTO clips_trigram (clips_trigram, rank) VALUES ('integrity-check', 1)");
    });
}

// A store as the versions before the index left it.
void remove_index(StoreFixture& f) {
    // The triggers have to go along with the tables. Left behind, they would make later writes to
    // clipboard_items fail on a table that no longer exists.
    f.db().transaction([](SqliteConnection& c) {
        c.exec("DROP TRIGGER clips_trigram_ai; DROP TRIGGER clips_trigram_ad; "
               "DROP TRIGGER clips_trigram_au; DROP TABLE clips_trigram; "
               "DROP TABLE clips_trigram_progress; DROP VIEW clips_trigram_rows; "
               "DROP INDEX idx_long_texts;");
    });
}

Ids found(StoreFixture& f, const QString& query) {
    return ids_of(f.db().advanced_search_items(query, options(true, 50, false)));
}

int pending_signatures(StoreFixture& f) {
    return f.scalar("SELECT COUNT(*) FROM clipboard_items WHERE char_signature IS NULL").toInt();
}

// A store as the versions before the signatures left it.
void remove_signatures(StoreFixture& f) {
    // The trigger and the indexes are dropped first, because SQLite refuses to drop a column they
    // still use. The two plain indexes are then created in their place, as an older store would
    // have them.
    f.db().transaction([](SqliteConnection& c) {
        c.exec("DROP TRIGGER clips_signature_au; DROP INDEX idx_created_signature; "
               "DROP INDEX idx_pinned_created_signature; DROP INDEX idx_signature_pending; "
               "ALTER TABLE clipboard_items DROP COLUMN char_signature; "
               "CREATE INDEX idx_created_at ON clipboard_items(created_at); "
               "CREATE INDEX idx_pinned_created ON clipboard_items(is_pinned, created_at);");
    });
}

// A store as the version before left its index: every text in it, long ones too.
void use_index_of_every_text(StoreFixture& f) {
    // The current index has to go first, since the old one takes the same table and trigger names.
    // Its content is clipboard_items itself and its progress starts at 0, so the insert trigger
    // takes each new row whatever its length.
    remove_index(f);
    f.db().transaction([](SqliteConnection& c) {
        c.exec(R"sql(
CREATE VIRTUAL TABLE clips_trigram USING fts5(
    content_text, source_app, content='clipboard_items', content_rowid='id',
    tokenize='trigram', detail=none);
CREATE TABLE clips_trigram_progress (id INTEGER PRIMARY KEY CHECK (id = 1),
    indexed_from INTEGER NOT NULL);
INSERT INTO clips_trigram_progress VALUES (1, 0);
CREATE TRIGGER clips_trigram_ai AFTER INSERT ON clipboard_items
WHEN new.id >= (SELECT indexed_from FROM clips_trigram_progress WHERE id = 1)
BEGIN
    INSERT INTO clips_trigram (rowid, content_text, source_app)
        VALUES (new.id, new.content_text, new.source_app);
END;
CREATE TRIGGER clips_trigram_ad AFTER DELETE ON clipboard_items
WHEN old.id >= (SELECT indexed_from FROM clips_trigram_progress WHERE id = 1)
BEGIN
    INSERT INTO clips_trigram (clips_trigram, rowid, content_text, source_app)
        VALUES ('delete', old.id, old.content_text, old.source_app);
END;)sql");
    });
}

// Rows with this id or a higher one are in the index, and lower ones wait. The filler works from
// the newest rows down, so the value falls until it reaches 0.
qint64 indexed_from(StoreFixture& f) {
    return f.scalar("SELECT indexed_from FROM clips_trigram_progress").toLongLong();
}

}  // namespace

class TestSubstringIndex : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> f_;
    StoreFixture& f() { return *f_; }

private Q_SLOTS:
    void init() {
        f_ = std::make_unique<StoreFixture>();
        // Tests insert up to 4400 rows, and a lower cap could remove some of them and upset the
        // counts.
        f().settings.set(u"history_max_items"_s, 100000);
        f().db().init_db();
    }
    void cleanup() { f_.reset(); }

    void sameRowsAsReadingEveryRow() {
        insert_rows(f(), seeded_history(2500));
        // In a new store the triggers index rows as they are inserted, so nothing waits even
        // without the filler.
        QCOMPARE(indexed_from(f()), 0);
        compare_with_row_reads(f());
        check_index_integrity(f());
    }

    // A trigram needs three characters, counted as code points and not as UTF-16 units: two emoji
    // are four units but still too short, and one more letter is enough. A lone surrogate has no
    // UTF-8 form, so that text is declined although "abc" alone would be long enough. The last two
    // rows lie on either side of the number of matches above which the index declines a common
    // word.
    void whenTheIndexAnswers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("common_rows");
        QTest::addColumn<bool>("answers");
        QTest::newRow("rare word") << u"zanzibar"_s << 0 << true;
        QTest::newRow("three characters") << u"zan"_s << 0 << true;
        QTest::newRow("two characters") << u"za"_s << 0 << false;
        QTest::newRow("two characters outside the basic plane")
            << QString::fromUtf8("🎉🎉") << 0 << false;
        QTest::newRow("three characters outside the basic plane")
            << QString::fromUtf8("🎉🎉x") << 0 << true;
        QTest::newRow("a lone surrogate") << (u"abc"_s + QChar(0xD800)) << 0 << false;
        QTest::newRow("a word in a few thousand rows") << u"row"_s << 3900 << true;
        QTest::newRow("a word in more rows") << u"row"_s << 4100 << false;
    }

    void whenTheIndexAnswers() {
        QFETCH(QString, text);
        QFETCH(int, common_rows);
        QFETCH(bool, answers);
        QList<HistoryRow> rows = seeded_history(300);
        for (int n = 0; n < common_rows; ++n)
            rows.append({.text = u"the row %1"_s.arg(n)});
        insert_rows(f(), rows);
        QCOMPARE(index_answers(f(), text), answers);
    }

    // Rows deleted, changed and added while the older rows are still being indexed end up
    // indexed exactly as stored; until then the rows are read.
    void olderStoreIsIndexedInBatches() {
        // The rows are inserted with no index or triggers in place, so the reopened store has to
        // build the index over existing rows.
        remove_index(f());
        const Ids ids = insert_rows(f(), seeded_history(600));
        f().dropDb();
        f().db().init_db();
        QCOMPARE(indexed_from(f()), ids.last() + 1);
        QVERIFY(!index_answers(f(), u"zanzibar"_s));

        QVERIFY(f().db().fill_substring_index(100));
        const qint64 from = indexed_from(f());
        // Of 600 rows the newest 100 are done, so the limit now stands at the id in position 500.
        QCOMPARE(from, ids.at(ids.size() - 100));
        // One deleted row and one edited row lie on each side of that limit. Changes above it must
        // reach the index at once. Those below must not, as a 'delete' of a row that was never
        // indexed would damage it; the filler later takes these rows as they are then.
        f().db().delete_items({ids.at(10), ids.last()});
        QVERIFY(f().db().update_text(ids.at(20), u"zanzibar below"_s));
        QVERIFY(f().db().update_text(ids.at(ids.size() - 5), u"zanzibar above"_s));
        f().addText(u"zanzibar new"_s);

        fill_all(f());
        QCOMPARE(indexed_from(f()), 0);
        check_index_integrity(f());
        QVERIFY(index_answers(f(), u"zanzibar"_s));
        compare_with_row_reads(f());
    }

    // An index of every text is made again without the long ones, and the rows are found as
    // before while it fills.
    void anIndexOfEveryTextIsMadeAgain() {
        use_index_of_every_text(f());
        const Ids ids = insert_rows(f(), seeded_history(900));
        // The old triggers took each row, long ones included, so the count equals the number of
        // rows. This confirms the starting point before the store is reopened.
        QCOMPARE(indexed_rows(f()), qint64(ids.size()));
        f().dropDb();
        f().db().init_db();
        QCOMPARE(indexed_from(f()), ids.last() + 1);
        // The new row's id is above the limit, so the triggers do see it, yet at over 70 000
        // characters it must stay out: the match on 'xxx' finds nothing.
        const qint64 long_id = f().addText(QString(70000, u'x') + u" zanzibar"_s);
        QCOMPARE(f().scalar("SELECT COUNT(*) FROM clips_trigram WHERE clips_trigram MATCH 'xxx'").toInt(), 0);
        fill_all(f());
        QCOMPARE(indexed_from(f()), 0);
        // Images have no text and length(NULL) is NULL, so without the second condition the count
        // would miss them although they are indexed.
        QCOMPARE(indexed_rows(f()),
                 f().scalar("SELECT COUNT(*) FROM clipboard_items WHERE length(content_text) <= 65536 "
                            "OR content_text IS NULL").toLongLong());
        check_index_integrity(f());
        QVERIFY(found(f(), u"zanzibar"_s).contains(long_id));
        // Neither the new long row nor row 7 of the seeded history, which is a long one unless it
        // became an image, was indexed as a long text, so deleting them must not take words out of
        // the index.
        f().db().delete_items({long_id, ids.at(7)});
        check_index_integrity(f());
        compare_with_row_reads(f());
    }

    // An index that kept the sizes of its rows, which no search reads, is made again without
    // them, and finds the same rows once filled.
    void anIndexWithRowSizesIsMadeAgain() {
        const Ids ids = insert_rows(f(), seeded_history(900));
        // Created without columnsize=0, the table gets FTS5's docsize table, the mark by which
        // this older form can be told apart. The triggers belong to clipboard_items and survive
        // the drop, and 'rebuild' fills the new table from its content view.
        f().db().transaction([](SqliteConnection& c) {
            c.exec("DROP TABLE clips_trigram;"
                   "CREATE VIRTUAL TABLE clips_trigram USING fts5(content_text, source_app, "
                   "content='clips_trigram_rows', content_rowid='id', tokenize='trigram', detail=none);"
                   "INSERT INTO clips_trigram (clips_trigram) VALUES ('rebuild');");
        });
        QCOMPARE(f().scalar("SELECT COUNT(*) FROM clips_trigram_docsize").toInt(),
                 f().scalar("SELECT COUNT(*) FROM clips_trigram_rows").toInt());
        f().dropDb();
        f().db().init_db();
        QCOMPARE(indexed_from(f()), ids.last() + 1);
        QCOMPARE(f().scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'clips_trigram_docsize'").toInt(), 0);
        fill_all(f());
        QCOMPARE(indexed_from(f()), 0);
        check_index_integrity(f());
        compare_with_row_reads(f());
    }

    void missingProgressStartsOver() {
        insert_rows(f(), seeded_history(200));
        // Without the progress row nothing says which ids the index covers, so opening the store
        // has to treat the rows as waiting again.
        f().db().transaction([](SqliteConnection& c) { c.exec("DELETE FROM clips_trigram_progress"); });
        f().dropDb();
        f().db().init_db();
        QVERIFY(indexed_from(f()) > 0);
        fill_all(f());
        check_index_integrity(f());
        compare_with_row_reads(f());
    }

    void clearingAllDataEmptiesTheIndex() {
        insert_rows(f(), seeded_history(200));
        f().db().clear_all_user_data();
        // The idx shadow table lists the pages of the index's segments, so no rows there means no
        // terms are left. With the progress at 0, the text added next is indexed at once.
        QCOMPARE(f().scalar("SELECT COUNT(*) FROM clips_trigram_idx").toInt(), 0);
        QCOMPARE(indexed_from(f()), 0);
        f().addText(u"zanzibar again"_s);
        QCOMPARE(ids_of(f().db().advanced_search_items(u"zanzibar"_s, options(true, 50, false))).size(), 1);
        check_index_integrity(f());
    }

    // A row's signature follows every change of its text or source, ours or another
    // program's: a stale one would hide the row from a search for a character it now holds.
    void changedRowsAreFoundByTheirNewCharacters_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("text edited") << u"text"_s;
        QTest::newRow("a favorite's text edited") << u"favorite"_s;
        QTest::newRow("copied again from another program") << u"promote"_s;
        QTest::newRow("text changed by another program") << u"outside text"_s;
        QTest::newRow("source changed by another program") << u"outside source"_s;
    }

    void changedRowsAreFoundByTheirNewCharacters() {
        QFETCH(QString, change);
        // Neither text contains a "y", and one letter is too short for the trigram index, so the
        // searches below depend on the signatures.
        const qint64 id = f().addText(u"abc"_s);
        f().addText(u"def"_s);
        QCOMPARE(pending_signatures(f()), 0);
        QVERIFY(found(f(), u"y"_s).isEmpty());
        // Plain SQL skips the store's own methods, as a write by another program would, and leaves
        // just the schema's triggers to notice the change.
        const auto outside = [&](const QByteArray& sql) {
            f().db().transaction([&](SqliteConnection& c) {
                SqliteStatement s = c.prepare(sql);
                s.bind_all(id);
                s.run();
            });
        };
        if (change == u"text") {
            QVERIFY(f().db().update_text(id, u"xyz"_s));
        } else if (change == u"favorite") {
            const std::optional<Record> item = f().db().get_item(id);
            QVERIFY(item);
            const std::optional<qint64> favorite = f().db().add_favorite(*item);
            QVERIFY(favorite);
            // The edit goes through the favorite, yet the history row it was made from must change
            // too and be found under its own id.
            QVERIFY(f().db().update_favorite_text(*favorite, u"xyz"_s));
        } else if (change == u"promote") {
            QVERIFY(f().db().promote_item(id, u"Yak"_s));
        } else if (change == u"outside text") {
            outside("UPDATE clipboard_items SET content_text = 'xyz' WHERE id = ?");
        } else {
            outside("UPDATE clipboard_items SET source_app = 'Yak' WHERE id = ?");
        }
        // Our own changes sign the row again at once; another program's wait for the filler.
        QCOMPARE(pending_signatures(f()), change.startsWith(u"outside") ? 1 : 0);
        // An unsigned row has to be read rather than skipped, so the changed row is found even
        // while its signature is pending. Both cases of the letter must find it.
        QCOMPARE(found(f(), u"y"_s), Ids{id});
        QCOMPARE(found(f(), u"Y"_s), Ids{id});
        fill_all(f());
        QCOMPARE(pending_signatures(f()), 0);
        QCOMPARE(found(f(), u"y"_s), Ids{id});
    }

    // An older store opens with every row waiting for its signature and is searched as before
    // meanwhile; signing the rows changes nothing a view shows, so the revision stays.
    void olderStoreIsSignedInBatches() {
        remove_signatures(f());
        insert_rows(f(), seeded_history(600));
        f().dropDb();
        f().db().init_db();
        QCOMPARE(pending_signatures(f()), 600);
        const qint64 revision = f().revision();
        // A single letter again, so that this search rests on signatures and not on trigrams. The
        // same rows must come back with none, some and all of the rows signed.
        const Ids before = found(f(), u"z"_s);
        QVERIFY(!before.isEmpty());
        QVERIFY(f().db().fill_substring_index(100));
        QCOMPARE(pending_signatures(f()), 500);
        QCOMPARE(found(f(), u"z"_s), before);
        fill_all(f());
        QCOMPARE(pending_signatures(f()), 0);
        QCOMPARE(f().revision(), revision);
        compare_with_row_reads(f());
    }

    void fillerIndexesOnItsOwnThreadAndStops() {
        remove_index(f());
        insert_rows(f(), seeded_history(3000));
        f().dropDb();
        f().db().init_db();
        QVERIFY(indexed_from(f()) > 0);
        {
            // The inner scope destroys the filler before the index is checked, so its thread no
            // longer works on the store by then.
            SubstringIndexFiller filler(f().db());
            QTRY_COMPARE_WITH_TIMEOUT(indexed_from(f()), 0, 20000);
        }
        check_index_integrity(f());
        remove_index(f());
        insert_rows(f(), seeded_history(3000));
        f().dropDb();
        f().db().init_db();
        { SubstringIndexFiller stopped_at_once(f().db()); }
        // The second filler is destroyed right after it is created. Rows still waiting show that
        // its destructor stops the work instead of finishing it.
        QVERIFY(indexed_from(f()) > 0);
    }
};

}  // namespace test_substring_index

QUARLO_TEST_GUILESS_MAIN(test_substring_index::TestSubstringIndex)
#include "test_substring_index.moc"
