/*
 * Checks how the history's word index treats texts above its length limit, whose words can go in
 * with the write or wait for a later call of index_long_text_words. Each test starts on a fresh
 * store, writes texts through the small helpers, then searches and has SQLite compare the index
 * with the stored rows. Dropping and reopening the database stands for a restart, and one test
 * first puts older triggers in place to see them replaced. The search terms matter: an unaccented
 * word shows that the word index took the text, while a fragment as typed is found without it.
 */
#include "core/store/database.h"
#include "core/store/sqlite_error.h"
#include "core/store/store_fixture.h"

#include <QtTest>

#include "support/test_suite.h"

namespace test_long_text_words {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// 78 000 characters, past the word index's limit. "cafe" finds it only by its words (they drop
// the accent), "lait" by its substrings too.
const QString LONG_TEXT = u"Café au lait "_s.repeated(6000);
// 9 characters times 9000 make 81 000, so this text is over the limit as well. It shares no word
// with LONG_TEXT, so after an edit from one to the other a search tells new words from stale ones.
const QString OTHER_LONG_TEXT = u"Thé vert "_s.repeated(9000);

QList<qint64> found(StoreFixture& f, const QString& query) {
    QList<qint64> ids;
    for (const Record& row : f.db().advanced_search_items(query))
        ids.append(row.value(record::ID).toLongLong());
    return ids;
}

// What SQLite says when the word index and the history disagree or the index is damaged;
// empty when they agree.
QString word_index_fault(StoreFixture& f) {
    // With rank 1, FTS5 compares the index with its content table and not just with itself. A
    // mismatch makes exec throw; the catch is outside the transaction, so the exception has
    // already left it when the message is returned.
    try {
        f.db().transaction([](SqliteConnection& c) {
            c.exec("INSERT INTO clips_fts (clips_fts, rank) VALUES ('integrity-check', 1)");
        });
    } catch (const SqliteError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Gives 0 when add_item returns no id. The size is passed in UTF-8 bytes, not characters: "un
// café" has 7 characters but 8 bytes.
qint64 add(StoreFixture& f, const QString& text, bool defer) {
    AddItemOptions o;
    o.content_text = text;
    o.defer_long_text_words = defer;
    return f.db().add_item(u"text"_s, text.toUtf8().size(), o).value_or(0);
}

// The triggers the versions before left, which indexed every text in its own transaction.
void use_older_triggers(StoreFixture& f) {
    // FTS5's 'delete' must be given the same text that was indexed, so the COALESCE is repeated
    // wherever a text goes in or out. IS NOT treats NULL as a value, so an edit from or to NULL
    // fires the update trigger too.
    f.db().transaction([](SqliteConnection& c) {
        c.exec(R"sql(
DROP TRIGGER clips_fts_ai; DROP TRIGGER clips_fts_ad; DROP TRIGGER clips_fts_au;
CREATE TRIGGER clips_fts_ai AFTER INSERT ON clipboard_items
BEGIN
    INSERT INTO clips_fts (rowid, content_text) VALUES (new.id, COALESCE(new.content_text, ''));
END;
CREATE TRIGGER clips_fts_ad AFTER DELETE ON clipboard_items
BEGIN
    INSERT INTO clips_fts (clips_fts, rowid, content_text)
        VALUES ('delete', old.id, COALESCE(old.content_text, ''));
END;
CREATE TRIGGER clips_fts_au AFTER UPDATE OF content_text ON clipboard_items
WHEN old.content_text IS NOT new.content_text
BEGIN
    INSERT INTO clips_fts (clips_fts, rowid, content_text)
        VALUES ('delete', old.id, COALESCE(old.content_text, ''));
    INSERT INTO clips_fts (rowid, content_text) VALUES (new.id, COALESCE(new.content_text, ''));
END;)sql");
    });
}

}  // namespace

class TestLongTextWords : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> f_;
    StoreFixture& f() { return *f_; }

private Q_SLOTS:
    // Qt Test runs this before each data row as well, so no row sees the store of the one before.
    void init() {
        f_ = std::make_unique<StoreFixture>();
        f().db().init_db();
    }
    void cleanup() { f_.reset(); }

    void aLongTextWrittenAnyWayIsFoundByItsWordsAtOnce_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("stored") << u"stored"_s;
        QTest::newRow("imported") << u"imported"_s;
        QTest::newRow("put back after a delete") << u"restored"_s;
        QTest::newRow("a short text edited long") << u"edited"_s;
    }
    void aLongTextWrittenAnyWayIsFoundByItsWordsAtOnce() {
        QFETCH(QString, how);
        qint64 id = 0;
        if (how == u"stored") {
            id = add(f(), LONG_TEXT, false);
        } else if (how == u"imported") {
            HistoryImportProgress progress;
            f().db().import_history_items({{u"text"_s, LONG_TEXT, {}, {}, false, {}}}, progress);
            QCOMPARE(progress.stored_ids.size(), 1);
            id = progress.stored_ids.first();
        } else if (how == u"restored") {
            id = add(f(), LONG_TEXT, false);
            // The record is read while the row still exists, because restore_item puts the row
            // back from it.
            const Record row = f().item(id);
            QCOMPARE(f().db().delete_items({id}), 1);
            QVERIFY(found(f(), u"cafe"_s).isEmpty());
            QVERIFY(f().db().restore_item(row));
        } else {
            id = f().addText(u"short"_s);
            QVERIFY(f().db().update_text(id, LONG_TEXT));
        }
        QVERIFY(id > 0);
        QCOMPARE(word_index_fault(f()), QString());
        QCOMPARE(found(f(), u"cafe"_s), QList<qint64>{id});
        // Zero means no words were left waiting: each way of writing indexed them itself.
        QCOMPARE(f().db().index_long_text_words(), 0);
    }

    void deferredWordsFollowWithARevisionOfTheirOwn() {
        // The request to defer has no effect on a text within the limit: "cafe" finds this row at
        // once and not yet the long one.
        const qint64 shortId = add(f(), u"un café"_s, true);
        const qint64 id = add(f(), LONG_TEXT, true);
        // Meanwhile the row is found by what it holds, as typed.
        QCOMPARE(found(f(), u"lait"_s), QList<qint64>{id});
        QCOMPARE(found(f(), u"cafe"_s), QList<qint64>{shortId});
        const qint64 before = f().revision();
        // One text was waiting, so one is counted and the revision rises. The second call below
        // finds none and must leave the revision alone, or views would be told of a change that
        // did not happen.
        QCOMPARE(f().db().index_long_text_words(), 1);
        QVERIFY(f().revision() > before);
        QCOMPARE(found(f(), u"cafe"_s), (QList<qint64>{id, shortId}));
        QCOMPARE(word_index_fault(f()), QString());
        const qint64 after = f().revision();
        QCOMPARE(f().db().index_long_text_words(), 0);
        QCOMPARE(f().revision(), after);
    }

    // A 'delete' of words the index never took would damage it for every later search.
    void aRowChangedBeforeItsWordsKeepsTheIndexWhole_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("foundAfter");
        QTest::newRow("deleted") << u"delete"_s << u"cafe"_s << false;
        QTest::newRow("removed by the history cap") << u"cap"_s << u"cafe"_s << false;
        QTest::newRow("edited short") << u"short"_s << u"court"_s << true;
        QTest::newRow("edited into another long text") << u"long"_s << u"the"_s << true;
    }
    void aRowChangedBeforeItsWordsKeepsTheIndexWhole() {
        QFETCH(QString, change);
        QFETCH(QString, word);
        QFETCH(bool, foundAfter);
        const qint64 id = add(f(), LONG_TEXT, true);
        if (change == u"delete") {
            QCOMPARE(f().db().delete_items({id}), 1);
        } else if (change == u"cap") {
            // With a cap of 1, adding the newer text pushes the long row out. The count confirms
            // that it is gone, so the checks below do test a removal by the cap.
            f().settings.set(u"history_max_items"_s, 1);
            f().addText(u"newer"_s);
            QCOMPARE(f().scalar("SELECT COUNT(*) FROM clipboard_items WHERE id = ?", id).toInt(), 0);
        } else {
            QVERIFY(f().db().update_text(id, change == u"short" ? u"un texte court"_s : OTHER_LONG_TEXT));
        }
        // Checked before and after the late indexing: first for a 'delete' of words that never
        // went in, then for words indexed from a row that is gone or has changed.
        QCOMPARE(word_index_fault(f()), QString());
        f().db().index_long_text_words();
        QCOMPARE(word_index_fault(f()), QString());
        QCOMPARE(found(f(), word).contains(id), foundAfter);
        QVERIFY(!found(f(), u"cafe"_s).contains(id));
    }

    void theStartIndexesTheWordsAStopLeftWithoutARebuild() {
        const qint64 id = add(f(), LONG_TEXT, true);
        f().dropDb();
        f().db().init_db();
        // Set after the reopening, so from here on a warning that mentions FTS fails the test.
        // That is how a rebuild would show, since the search results would be the same.
        QTest::failOnWarning(QRegularExpression(u"FTS"_s));
        f().db().check_full_text_index();
        QCOMPARE(found(f(), u"cafe"_s), QList<qint64>{id});
        QCOMPARE(word_index_fault(f()), QString());
    }

    void aStoreOfTheOlderTriggersGetsTheNewOnes() {
        use_older_triggers(f());
        // Deferral is asked for, but the older trigger indexes the text within the insert, so its
        // words are found at once.
        const qint64 older = add(f(), OTHER_LONG_TEXT, true);
        QCOMPARE(found(f(), u"the"_s), QList<qint64>{older});
        f().dropDb();
        f().db().init_db();
        // The underscore in LIKE matches any one character, which covers the ai, ad and au
        // triggers. All three must carry the length limit in their SQL.
        QCOMPARE(f().scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' "
                            "AND name LIKE 'clips_fts_a_' AND sql LIKE '%65536%'")
                     .toInt(),
                 3);
        // The words the older trigger indexed leave with their row.
        QCOMPARE(f().db().delete_items({older}), 1);
        QCOMPARE(word_index_fault(f()), QString());
        const qint64 id = add(f(), LONG_TEXT, true);
        QVERIFY(found(f(), u"cafe"_s).isEmpty());
        QCOMPARE(f().db().index_long_text_words(), 1);
        QCOMPARE(found(f(), u"cafe"_s), QList<qint64>{id});
        QCOMPARE(word_index_fault(f()), QString());
    }
};

}  // namespace test_long_text_words

QUARLO_TEST_GUILESS_MAIN(test_long_text_words::TestLongTextWords)
#include "test_long_text_words.moc"
