/*
 * Runs the history side of the store against a real database file and checks what it leaves
 * behind: rows, hashes, times, log lines, the revision counter and both full-text indexes. The
 * tests act through the public calls of Database, then mostly read the tables with plain SQL
 * through the fixture, so a fault in the store's own reading cannot hide one in its writing. Time
 * comes from the fixture's clock, which the tests move by hand, so stored times can be compared
 * exactly. Later tests add threads, a second connection or the sqlite3 program to see how the
 * store behaves while others use the same file.
 */
#include "core/store/sqlite_error.h"
#include "core/store/store_routines.h"
#include "store_fixture.h"
#include "utils/duplicate_normalizer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>
#include "support/test_suite.h"

namespace test_database_history {

using namespace quarlo;
using quarlo::test::hex_of;
using quarlo::test::LogCapture;
using quarlo::test::StoreFixture;

namespace {

const QString TEXT = QStringLiteral("text");
const QString IMAGE = QStringLiteral("image");
const QString FILEPATH = QStringLiteral("filepath");

QString t(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// The text form in which the store keeps a time, that many seconds from the start of the fixture's
// clock: at(10) stands for 12:00:10 UTC on 1 May 2024. A negative count gives a time before the
// start, which the age clean-up test uses for rows 25 hours old.
QString at(int secondsAfterStart) {
    return utc_time_text(test::START_TIME.addSecs(secondsAfterStart));
}

// Options with the text alone. The rest stay at their defaults, under which a repeated text is
// promoted and near duplicates are not looked for.
AddItemOptions withText(const QString& text) {
    AddItemOptions o;
    o.content_text = text;
    return o;
}

AddItemOptions withBlob(const QByteArray& blob) {
    AddItemOptions o;
    o.content_blob = blob;
    return o;
}

// Counts the commits of the store's connection from now on.
class CommitCounter {
public:
    // The hook belongs to the SQLite connection, so it is set inside a transaction, where that
    // connection is at hand. Closing the database while a counter lives would lose the hook with
    // the connection, and the count would stand still.
    explicit CommitCounter(Database& db) : db_(db) {
        db_.transaction(
            [this](SqliteConnection& c) { sqlite3_commit_hook(c.handle(), &hook, this); });
        // The transaction that installs the hook may be counted when it commits itself, so
        // counting starts from zero only once it has ended.
        commits = 0;
    }
    // SQLite keeps a bare pointer to this object. It must be taken out before the object goes, or
    // the next commit would write through a dangling pointer; the database therefore has to
    // outlive the counter.
    ~CommitCounter() {
        db_.transaction(
            [](SqliteConnection& c) { sqlite3_commit_hook(c.handle(), nullptr, nullptr); });
    }
    std::atomic<int> commits = 0;

private:
    // Returning 0 lets the commit go on. Any other value would make SQLite turn it into a
    // rollback.
    static int hook(void* self) {
        ++static_cast<CommitCounter*>(self)->commits;
        return 0;
    }
    Database& db_;
};

// Adds `count` unprotected rows in one statement, older than anything the test adds.
void addOldRows(StoreFixture& f, int count,
                const QString& createdAt = QStringLiteral("2020-01-01T00:00:00Z")) {
    // The recursive query counts from 1 to `count`, so in an empty table row i gets id i and the
    // text "old i"; several tests rely on that to name rows by number. The insert goes past
    // add_item: no cap is applied and no hash is given. The first number is produced without a
    // test, so a count of 0 would still add one row.
    f.db().transaction([&](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO clipboard_items (content_type, content_text, created_at) "
            "SELECT 'text', 'old ' || i, ? FROM n");
        s.bind_all(count, createdAt);
        s.run();
    });
}

// Both full-text indexes hold exactly the words of the rows there are: FTS5's own check
// compares each with the rows it covers.
QString indexFault(Database& db) {
    // The rank value 1 makes FTS5 compare the index with the content of the table and not just
    // with itself. A mismatch comes back as an SQLite error, whose text is returned; an empty
    // string means both indexes agree with their rows. The word index is checked first, so a fault
    // there hides one in the trigram index.
    try {
        db.transaction([](SqliteConnection& c) {
            c.exec("INSERT INTO clips_fts (clips_fts, rank) VALUES ('integrity-check', 1)");
            c.exec("INSERT INTO clips_trigram (clips_trigram, rank) VALUES ('integrity-check', 1)");
        });
        return {};
    } catch (const SqliteError& e) {
        return QString::fromUtf8(e.what());
    }
}

// The ids a search finds, sorted upwards because the search answers in its own display order. A
// row without an id becomes -1, which no expected list holds, so it makes the comparison fail
// instead of going unnoticed.
QList<qint64> foundIds(Database& db, const QString& text) {
    QList<qint64> found;
    for (const Record& row : db.advanced_search_items(text))
        found.append(record::id(row).value_or(-1));
    std::sort(found.begin(), found.end());
    return found;
}

// Writes a favorite straight into the table. An invalid QVariant is bound as null, which gives a
// favorite that points at no row.
void addFavorite(StoreFixture& f, const QVariant& itemId) {
    f.db().transaction([&](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            "INSERT INTO favorites (item_id, added_at, content_type, content_text, created_at) "
            "VALUES (?, 't', 'text', 'copy', 't')");
        s.bind_all(itemId);
        s.run();
    });
}

// The condition is pasted into the statement as it is, so it must be SQL written in the test. The
// default "1" is true for each row.
QList<qint64> ids(StoreFixture& f, const QByteArray& where = "1") {
    QList<qint64> out;
    for (const QVariantMap& row :
         f.rows("SELECT id FROM clipboard_items WHERE " + where + " ORDER BY id"))
        out.append(row.value(QStringLiteral("id")).toLongLong());
    return out;
}

// The history order: newest first, then higher id first.
QList<qint64> historyOrder(StoreFixture& f) {
    QList<qint64> out;
    for (const QVariantMap& row :
         f.rows("SELECT id FROM clipboard_items ORDER BY created_at DESC, id DESC"))
        out.append(row.value(QStringLiteral("id")).toLongLong());
    return out;
}

}  // namespace

// QtTest runs the private slots in the order they are declared, with init before and cleanup after
// each of them, and again for each row of a data table. A slot whose name ends in _data fills the
// table for the slot of the same name, so the two must be renamed together.
class TestDatabaseHistory : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> f_;
    StoreFixture& f() { return *f_; }
    Database& db() { return f_->db(); }

private Q_SLOTS:
    // A new folder, clock and settings for each run, so ids start at 1 again and no row of an
    // earlier test is left. init_db also creates the Database object here, on the main thread:
    // StoreFixture::db() creates it on first use without a lock, and the threads of later tests
    // must find it there.
    void init() {
        f_ = std::make_unique<StoreFixture>();
        db().init_db();
    }
    // Runs after a failed test too, so a failure does not leave its database to the next one.
    void cleanup() { f_.reset(); }

    void newItemIsStoredWithItsHashesAndTimes() {
        AddItemOptions o = withText(QStringLiteral(" Hello  World "));
        o.source_app = QStringLiteral("editor");
        o.is_sensitive = true;
        const std::optional<qint64> id = db().add_item(TEXT, 14, o);
        QVERIFY(id);
        const QVariantMap row = f().item(*id);
        QCOMPARE(row.value(t("content_text")).toString(), QStringLiteral(" Hello  World "));
        QCOMPARE(row.value(t("source_app")).toString(), QStringLiteral("editor"));
        QCOMPARE(row.value(t("created_at")).toString(), at(0));
        QCOMPARE(row.value(t("updated_at")).toString(), at(0));
        QCOMPARE(row.value(t("is_pinned")).toInt(), 0);
        QCOMPARE(row.value(t("is_sensitive")).toInt(), 1);
        // The size is stored as the caller gave it. Here it is also the true length: 1 + 5 + 2 + 5
        // + 1 characters, one byte each.
        QCOMPARE(row.value(t("size_bytes")).toInt(), 14);
        QCOMPARE(hex_of(row.value(t("normalized_hash"))),
                 normalized_hash(QStringLiteral(" Hello  World ")));
        QCOMPARE(hex_of(row.value(t("content_hash"))),
                 *content_digest(QStringLiteral(" Hello  World "), std::nullopt));
        // Both digests are kept as their 32 bytes, not as 64 characters of hex.
        QCOMPARE(row.value(t("content_hash")).toByteArray().size(), 32);
        QCOMPARE(row.value(t("normalized_hash")).typeId(), QMetaType::QByteArray);
        QVERIFY(!row.value(t("content_blob")).isValid());

        AddItemOptions given = withText(QStringLiteral("other"));
        given.normalized_hash_value = QStringLiteral("caller-hash");
        QCOMPARE(f().item(*db().add_item(TEXT, 5, given)).value(t("normalized_hash")).toString(),
                 QStringLiteral("caller-hash"));
        // An image has no text to normalize, so that column stays null and does not get the hash
        // of an empty text.
        const qint64 image = *db().add_item(IMAGE, 3, withBlob("PNG"));
        QVERIFY(!f().item(image).value(t("normalized_hash")).isValid());
    }

    // A capture hands over the UTF-8 it read and its hash: the row is the one the text alone
    // gives, stored as text, found by a search and a duplicate of the same text either way.
    void textGivenWithItsUtf8IsStoredAsText() {
        const QString text = QStringLiteral("Grüße aus Köln");
        AddItemOptions held = withText(text);
        held.content_text_utf8 = text.toUtf8();
        held.content_hash_value = *content_digest(text, std::nullopt);
        const qint64 id = *db().add_item(TEXT, held.content_text_utf8.size(), held);
        // The type is asked of SQLite because reading the value back as a string would look right
        // even if the UTF-8 bytes had been stored as a blob.
        QCOMPARE(f().scalar("SELECT typeof(content_text) FROM clipboard_items WHERE id = ?", id)
                     .toString(),
                 QStringLiteral("text"));
        QCOMPARE(f().item(id).value(t("content_text")).toString(), text);
        QCOMPARE(hex_of(f().item(id).value(t("content_hash"))), held.content_hash_value);
        QCOMPARE(f().scalar("SELECT rowid FROM clips_fts WHERE clips_fts MATCH 'köln'").toLongLong(),
                 id);
        // The plain text and the text with its UTF-8 and hash must lead to the same digest. If
        // they differed, one of these calls would add a second row and the count below would be 2.
        QCOMPARE(db().add_item(TEXT, 1, withText(text)), id);
        QCOMPARE(db().add_item(TEXT, 1, held), id);
        QCOMPARE(f().itemCount(), 1);

        // The given hash is taken on trust: "caller-hash" is no digest of "other", yet it is
        // stored unchanged. A caller that passes a wrong hash therefore breaks the finding of
        // duplicates for that row.
        AddItemOptions marked = withText(QStringLiteral("other"));
        marked.content_text_utf8 = QByteArrayLiteral("other");
        marked.content_hash_value = QStringLiteral("caller-hash");
        QCOMPARE(f().item(*db().add_item(TEXT, 5, marked)).value(t("content_hash")).toString(),
                 QStringLiteral("caller-hash"));
    }

    void sameTextTwiceKeepsOneRowAtTheTop() {
        // The rows are stored at seconds 0 and 5. The repeat at second 10 adds nothing: it gives
        // the first row the time 10, and so the place above the other. Source and size are
        // overwritten from the new call, even with a size of 99 for a text of 4 bytes.
        const qint64 first = f().addText(QStringLiteral("same"));
        f().clock.advance_secs(5);
        const qint64 other = f().addText(QStringLiteral("other"));
        f().clock.advance_secs(5);
        AddItemOptions again = withText(QStringLiteral("same"));
        again.source_app = QStringLiteral("browser");
        QCOMPARE(db().add_item(TEXT, 99, again), first);
        QCOMPARE(f().itemCount(), 2);
        QCOMPARE(historyOrder(f()), (QList<qint64>{first, other}));
        const QVariantMap row = f().item(first);
        QCOMPARE(row.value(t("created_at")).toString(), at(10));
        QCOMPARE(row.value(t("updated_at")).toString(), at(10));
        QCOMPARE(row.value(t("source_app")).toString(), QStringLiteral("browser"));
        QCOMPARE(row.value(t("size_bytes")).toInt(), 99);

        // Promotion without a source keeps the stored one; another kind is another item.
        QCOMPARE(db().add_item(TEXT, 4, withText(QStringLiteral("same"))), first);
        QCOMPARE(f().item(first).value(t("source_app")).toString(), QStringLiteral("browser"));
        // The content type is part of what makes a duplicate, so the same text as a link gets its
        // own row.
        QVERIFY(db().add_item(QStringLiteral("link"), 4, withText(QStringLiteral("same"))) !=
                first);
    }

    void duplicateIsRefusedWhenPromotionIsOff() {
        const qint64 id = f().addText(QStringLiteral("same"));
        const qint64 revision = f().revision();
        f().clock.advance_secs(5);
        AddItemOptions o = withText(QStringLiteral("same"));
        o.promote_duplicate = false;
        // The capture begins after the first insert, so the exact list below holds what was logged
        // from the refused call on. A refusal returns no id and leaves both the time and the
        // revision alone, so those who watch the revision see no change.
        LogCapture log;
        QCOMPARE(db().add_item(TEXT, 4, o), std::nullopt);
        QCOMPARE(f().item(id).value(t("created_at")).toString(), at(0));
        QCOMPARE(f().revision(), revision);
        QCOMPARE(log.lines(), QStringList{QStringLiteral("DEBUG Item skipped - duplicate.")});
    }

    void promotionsInOneSecondStepOneSecondApart() {
        // All three rows have the time of second 0. A promotion takes the later of now and the
        // latest stored time plus one second, so x gets 1 and y gets 2 although the clock stands
        // still. Without that step the order of two promotions in one second would fall back to
        // the ids and say nothing about which came last.
        const qint64 x = f().addText(QStringLiteral("x"));
        const qint64 y = f().addText(QStringLiteral("y"));
        const qint64 z = f().addText(QStringLiteral("z"));
        QVERIFY(db().promote_item(x));
        QVERIFY(db().promote_item(y));
        QCOMPARE(f().item(x).value(t("created_at")).toString(), at(1));
        QCOMPARE(f().item(y).value(t("created_at")).toString(), at(2));
        // New rows take plain now, so they sort below promotions that ran ahead of the clock.
        const qint64 w = f().addText(QStringLiteral("w"));
        QCOMPARE(f().item(w).value(t("created_at")).toString(), at(0));
        // y is at 2 and x at 1; w and z share second 0, where the higher id of w puts it first.
        // The repeat of z then goes to 2 + 1 = 3.
        QCOMPARE(historyOrder(f()), (QList<qint64>{y, x, w, z}));
        QCOMPARE(db().add_item(TEXT, 1, withText(QStringLiteral("z"))), z);
        QCOMPARE(f().item(z).value(t("created_at")).toString(), at(3));

        QVERIFY(!db().promote_item(9999));
        QVERIFY(db().promote_item(w, QStringLiteral("app"), 42));
        QCOMPARE(f().item(w).value(t("source_app")).toString(), QStringLiteral("app"));
        QCOMPARE(f().item(w).value(t("size_bytes")).toInt(), 42);
    }

    void latestTimeThatIsNoTimeLeavesPromotionAtNow() {
        // As text, 'zzzz' sorts after each real time and so is the latest one stored, but one
        // second cannot be added to it. The promotion must fall back to the clock, second 30, and
        // not fail or pass the broken value on.
        const qint64 a = f().addText(QStringLiteral("a"));
        f().addText(QStringLiteral("b"));
        db().transaction([](SqliteConnection& c) {
            c.exec("UPDATE clipboard_items SET created_at = 'zzzz' WHERE content_text = 'b'");
        });
        f().clock.advance_secs(30);
        QVERIFY(db().promote_item(a));
        QCOMPARE(f().item(a).value(t("created_at")).toString(), at(30));
    }

    void imagesAreDuplicatesByTheirBytes() {
        // Both blobs have 4 bytes and differ in the last one, so equal size is not enough for a
        // match. The digest covers the bytes when there is no text.
        const qint64 first = *db().add_item(IMAGE, 4, withBlob("AAAA"));
        QCOMPARE(db().add_item(IMAGE, 4, withBlob("AAAA")), first);
        const qint64 other = *db().add_item(IMAGE, 4, withBlob("AAAB"));
        QVERIFY(other != first);
        QCOMPARE(f().itemCount(), 2);
        QCOMPARE(hex_of(f().item(first).value(t("content_hash"))),
                 *content_digest(std::nullopt, QByteArray("AAAA")));
        // Nothing to compare by: never a duplicate.
        QVERIFY(db().add_item(IMAGE, 0, {}) != db().add_item(IMAGE, 0, {}));
    }

    void fileItemCopiedAgainTakesTheNewSnapshot() {
        // For a file item the path decides: other bytes under the same path are still the same
        // item. The stored snapshot is replaced by what the new call brings, and a call without
        // one clears it, so the row does not keep old contents beside a new size.
        AddItemOptions o = withText(QStringLiteral("/home/u/a.txt"));
        o.content_blob = QByteArray("zip-1");
        const qint64 id = *db().add_item(FILEPATH, 10, o);
        o.content_blob = QByteArray("zip-2");
        QCOMPARE(db().add_item(FILEPATH, 20, o), id);
        QCOMPARE(f().item(id).value(t("content_blob")).toByteArray(), QByteArray("zip-2"));
        o.content_blob.reset();
        QCOMPARE(db().add_item(FILEPATH, 30, o), id);
        QVERIFY(!f().item(id).value(t("content_blob")).isValid());
        QCOMPARE(f().item(id).value(t("size_bytes")).toInt(), 30);
    }

    void nearDuplicatesAreOneItemWhenAsked() {
        const qint64 id = f().addText(QStringLiteral("hello  world\r\n"));
        AddItemOptions o = withText(QStringLiteral(" hello\tworld "));
        QVERIFY(db().add_item(TEXT, 5, o) != id);  // not asked: a new row
        // The match is made on the normalized hash, and the row keeps its first spelling, with two
        // spaces and a line end. Only the lookup is loose; the stored text is not rewritten.
        o.content_text = QStringLiteral("hello world\n");
        o.use_normalized_duplicate = true;
        QCOMPARE(db().add_item(TEXT, 5, o), id);
        QCOMPARE(f().item(id).value(t("content_text")).toString(),
                 QStringLiteral("hello  world\r\n"));

        // A caller's own hash finds only rows stored with that hash.
        AddItemOptions custom = withText(QStringLiteral("first"));
        custom.normalized_hash_value = QStringLiteral("k1");
        const qint64 first = *db().add_item(TEXT, 5, custom);
        // The texts have nothing in common, so the match can come only from the shared key "k1".
        // This shows that a given hash replaces the computed one and is not used beside it.
        custom.content_text = QStringLiteral("second, quite different");
        custom.use_normalized_duplicate = true;
        QCOMPARE(db().add_item(TEXT, 5, custom), first);
    }

    // Digests an earlier version stored as hex text still find their duplicates and read back
    // the same; the store's filler turns them into bytes without a change of revision.
    void digestsStoredAsTextAreMatchedThenTurnedIntoBytes() {
        const qint64 id = *db().add_item(TEXT, 5, withText(QStringLiteral("hello")));
        const QString digest = *content_digest(QStringLiteral("hello"), std::nullopt);
        db().transaction([](SqliteConnection& c) {
            c.exec("UPDATE clipboard_items SET content_hash = lower(hex(content_hash)), "
                   "normalized_hash = lower(hex(normalized_hash))");
        });
        // Makes sure the row really is in the old form first. Without this check the lookups below
        // could pass on bytes and prove nothing about text.
        QCOMPARE(f().item(id).value(t("content_hash")).typeId(), QMetaType::QString);
        QCOMPARE(db().get_item(id)->value(record::CONTENT_HASH).toString(), digest);
        QCOMPARE(db().add_item(TEXT, 5, withText(QStringLiteral("hello"))), id);
        // The text differs, so the exact lookup cannot find the row. The hit has to come from the
        // normalized hash, which the row still holds as hex text while the caller's hash stands
        // for the same digest.
        AddItemOptions near = withText(QStringLiteral("HELLO, quite different"));
        near.normalized_hash_value = normalized_hash(QStringLiteral("hello"));
        near.use_normalized_duplicate = true;
        QCOMPARE(db().add_item(TEXT, 5, near), id);

        const qint64 revision = f().revision();
        // Each call does a limited piece of work and answers true while more may be left, so the
        // empty loop runs the filler to its end. The same calls that fill the substring index also
        // turn the text digests into bytes.
        while (db().fill_substring_index(50)) {
        }
        // The contents of the history are the same before and after the conversion, so the counter
        // must not move; a change would announce an edit that did not happen. The lookups above
        // are then repeated against the new form.
        QCOMPARE(f().revision(), revision);
        QCOMPARE(f().item(id).value(t("content_hash")).toByteArray().size(), 32);
        QCOMPARE(f().item(id).value(t("normalized_hash")).toByteArray().size(), 32);
        QCOMPARE(db().get_item(id)->value(record::CONTENT_HASH).toString(), digest);
        QCOMPARE(db().add_item(TEXT, 5, withText(QStringLiteral("hello"))), id);
        QCOMPARE(db().add_item(TEXT, 5, near), id);
        QCOMPARE(f().itemCount(), 1);
    }

    // The hash indexes hold only the first bytes of each hash: a row whose hashes share them
    // with a new text's, as bytes or as the hex text of an earlier version, is no duplicate.
    void hashesSharingTheirFirstBytesAreNoDuplicates_data() {
        QTest::addColumn<bool>("asText");
        QTest::newRow("bytes") << false;
        QTest::newRow("hex text") << true;
    }
    void hashesSharingTheirFirstBytesAreNoDuplicates() {
        QFETCH(bool, asText);
        const qint64 other = f().addText(QStringLiteral("another text"));
        // Keeps the first 8 hex digits, which are 4 bytes, and fills up with 56 zeros: 64 digits
        // or 32 bytes, the length of a real digest. A lookup that compared only the indexed
        // beginning would take this row for the new text.
        const auto sharing = [asText](const QString& hex) -> QVariant {
            const QString alike = hex.left(8) + QString(56, QLatin1Char('0'));
            return asText ? QVariant(alike) : QVariant(QByteArray::fromHex(alike.toLatin1()));
        };
        const QString text = QStringLiteral("hello");
        // rows() is used for its binding of values. The update returns no rows, and the one step
        // that finds this out also carries it out.
        f().rows("UPDATE clipboard_items SET content_hash = ?, normalized_hash = ? WHERE id = ?",
                 sharing(*content_digest(text, std::nullopt)), sharing(normalized_hash(text)), other);

        AddItemOptions o = withText(text);
        // With near duplicates asked for, both the exact and the normalized lookup meet a row that
        // only looks alike, and both must turn it down. The second add then has to find the true
        // row beside it.
        o.use_normalized_duplicate = true;
        const std::optional<qint64> added = db().add_item(TEXT, 5, o);
        QVERIFY(added && *added != other);
        QCOMPARE(db().find_exact_item(TEXT, text)->value(record::ID).toLongLong(), *added);
        QCOMPARE(db().add_item(TEXT, 5, o), added);
        QCOMPARE(f().itemCount(), 2);
    }

    void sizeLimit_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        // The limit is 15 * 1024 * 1024 = 15728640 bytes, and that size itself is still accepted.
        // One byte more is refused for text and images, while file lists have no limit: the last
        // row claims 2^40 bytes.
        QTest::newRow("text at the limit") << TEXT << qint64(15728640) << true;
        QTest::newRow("text above") << TEXT << qint64(15728641) << false;
        QTest::newRow("image above") << IMAGE << qint64(15728641) << false;
        QTest::newRow("file list of any size") << FILEPATH << (qint64(1) << 40) << true;
    }
    void sizeLimit() {
        QFETCH(QString, type);
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        LogCapture log;
        // The check goes by the size the caller states, not by the content: the text has 7 bytes
        // in each case. That lets the table test huge sizes without building them.
        QCOMPARE(db().add_item(type, size, withText(QStringLiteral("payload"))).has_value(),
                 accepted);
        QCOMPARE(f().itemCount(), accepted ? 1 : 0);
        if (!accepted)
            QCOMPARE(log.lines(),
                     QStringList{QStringLiteral(
                         "WARNING Item skipped - too large: 15728641 bytes (limit 15728640).")});
    }

    // A favorite with a null item_id is what NOT IN trips over: the cap must still work.
    void capSparesPinnedRowsAndFavoritesSources() {
        QList<qint64> added;
        for (int i = 1; i <= 6; ++i) {
            added.append(f().addText(QStringLiteral("item %1").arg(i)));
            f().clock.advance_secs(1);
        }
        db().set_pin_states({{added[1], true}});
        addFavorite(f(), added[2]);
        addFavorite(f(), QVariant());
        f().settings.set(QStringLiteral("history_max_items"), 1);

        LogCapture log;
        // Item 2 is pinned and item 3 is a favorite's source, so neither counts. Items 1, 4, 5, 6
        // and the new one make five unprotected rows against a cap of 1, and the four older ones
        // go. Three rows stay, and the next insert only swaps the newest.
        const qint64 newest = f().addText(QStringLiteral("newest"));
        QCOMPARE(ids(f()), (QList<qint64>{added[1], added[2], newest}));
        QVERIFY(log.contains(
            QStringLiteral("INFO History item cap enforced - removed 4 old item(s).")));
        f().addText(QStringLiteral("newer still"));
        QCOMPARE(ids(f()).size(), 3);
    }

    void capSetting_data() {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<int>("existing");
        QTest::addColumn<int>("kept");
        // Each case starts with `existing` old rows and adds one. With the text "7", 10 + 1 rows
        // are cut to 7; with 500000 the cap is held at 100000, so 100001 rows lose one.
        QTest::newRow("absent") << QVariant() << 1000 << 1000;
        QTest::newRow("zero acts as one") << QVariant(0) << 5 << 1;
        QTest::newRow("negative acts as one") << QVariant(-3) << 5 << 1;
        QTest::newRow("numeric text") << QVariant(QStringLiteral("7")) << 10 << 7;
        QTest::newRow("non-numeric text acts as 1000")
            << QVariant(QStringLiteral("abc")) << 1000 << 1000;
        QTest::newRow("stored null acts as 1000") << QVariant::fromValue(nullptr) << 1000 << 1000;
        QTest::newRow("huge acts as 100000") << QVariant(500000) << 100000 << 100000;
    }
    void capSetting() {
        QFETCH(QVariant, setting);
        QFETCH(int, existing);
        QFETCH(int, kept);
        // An invalid QVariant stands for a setting that was never written. The null case is a
        // valid QVariant holding nullptr, so it is written and tests a stored null, not an absent
        // key.
        if (setting.isValid())
            QVERIFY(f().settings.set(QStringLiteral("history_max_items"), setting));
        addOldRows(f(), existing);
        f().addText(QStringLiteral("new"));
        QCOMPARE(f().itemCount(), qint64(kept));
        QVERIFY(f().item(existing + 1).value(t("content_text")).isValid());  // the newest stays
    }

    // The cap keeps its count of unprotected rows between inserts; every other change, on
    // this connection or another, must make it count again.
    void capCountFollowsEveryOtherChange() {
        f().settings.set(QStringLiteral("history_max_items"), 3);
        // Each add moves the clock by a second, so the rows have different ages and it is certain
        // which one the cap removes.
        const auto add = [this](const char* text) {
            f().clock.advance_secs(1);
            return f().addText(QString::fromLatin1(text));
        };
        const qint64 a = add("a"), b = add("b"), c = add("c");
        db().set_pin_states({{a, true}});
        // With a pinned, only b, c and d count, which is exactly the cap of 3, so nothing goes. A
        // count kept from before the pin would have been 4 and cost b.
        const qint64 d = add("d");
        QCOMPARE(ids(f()), (QList<qint64>{a, b, c, d}));

        db().set_pin_states({{a, false}});
        // Unpinning makes a count again: a, b, c, d and e are five, so the two oldest go. A count
        // left from before would be one short and would remove only one of them.
        const qint64 e = add("e");
        QCOMPARE(ids(f()), (QList<qint64>{c, d, e}));

        // A favorite stored by another connection protects c.
        {
            SqliteConnection other(f().dbPath(), SqliteConnection::Mode::ReadWriteCreate, 1000);
            SqliteStatement s = other.prepare(
                "INSERT INTO favorites (item_id, added_at, content_type, created_at) "
                "VALUES (?, 't', 'text', 't')");
            s.bind_all(c);
            s.run();
        }
        // c is now protected from outside, so d, e and g are the three that count and all of them
        // stay. The store cannot have seen the insert on its own connection, so it has to notice
        // that the file was changed by another.
        const qint64 g = add("g");
        QCOMPARE(ids(f()), (QList<qint64>{c, d, e, g}));

        // A promotion keeps the count; a rolled-back insert does not disturb it.
        QCOMPARE(add("d"), d);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db().transaction([](SqliteConnection& conn) {
            conn.exec("DELETE FROM clipboard_items");
            throw std::runtime_error("abandon");
        }));
        const qint64 h = add("h");
        QCOMPARE(ids(f()), (QList<qint64>{c, d, g, h}));
        // The restored row is one more that counts. The next insert must again leave three
        // unprotected rows, and c beside them makes four.
        db().restore_item({{record::ID, e},
                           {record::CONTENT_TEXT, QStringLiteral("e")},
                           {record::CREATED_AT, at(100)}});
        add("i");
        QCOMPARE(ids(f()).size(), 4);
        QVERIFY(ids(f()).contains(c));
    }

    void deleteItemsSummarisesWhatWasRemoved() {
        const qint64 text = f().addText(QStringLiteral("text"));
        const qint64 image = *db().add_item(IMAGE, 5, withBlob("12345"));
        // An empty blob is a row like the others: it is counted as deleted and adds 0 to the blob
        // bytes, so the sum below is the 5 bytes of the first image.
        const qint64 empty = *db().add_item(IMAGE, 0, withBlob(QByteArray("")));
        db().transaction([&](SqliteConnection& c) {
            c.exec("INSERT INTO tags (name, created_at) VALUES ('t', 't')");
            SqliteStatement s = c.prepare(
                "INSERT INTO clipboard_item_tags (item_id, tag_id, created_at) VALUES (?, 1, 't')");
            s.bind_all(image);
            s.run();
            SqliteStatement fmt = c.prepare(
                "INSERT INTO clipboard_formats (item_id, format_name) VALUES (?, 'html')");
            fmt.bind_all(image);
            fmt.run();
        });

        const DeletionSummary none = db().delete_items_detailed({404, 405});
        QVERIFY(!none);
        QCOMPARE(none.count, 0);
        QVERIFY(none.item_ids.isEmpty());

        // The unknown id 404 is passed over: it neither fails the call nor shows up in the
        // summary, which lists only rows that were there.
        const DeletionSummary summary = db().delete_items_detailed({image, empty, 404});
        QCOMPARE(summary.count, 2);
        QCOMPARE(summary.item_ids, (QList<qint64>{image, empty}));
        QCOMPARE(summary.blob_bytes, 5);
        QCOMPARE(ids(f()), QList<qint64>{text});
        // The tag link and the stored format belonged to the image and must go with it, or they
        // would point at an id that no longer exists.
        QCOMPARE(f().scalar("SELECT COUNT(*) FROM clipboard_item_tags").toInt(), 0);
        QCOMPARE(f().scalar("SELECT COUNT(*) FROM clipboard_formats").toInt(), 0);
        QCOMPARE(db().delete_items({text}), 1);

        // An empty list is no change, so the revision must stand still.
        const qint64 revision = f().revision();
        QVERIFY(!db().delete_items_detailed({}));
        QCOMPARE(f().revision(), revision);
    }

    // More ids than one SQLite statement takes (32766): chunks inside one transaction, one
    // summary.
    void longIdListsRunInChunksOfOneTransaction() {
        addOldRows(f(), 1200);
        // The list holds the 1200 real ids and then 35000 that do not exist, 36200 in all, so at
        // least two statements are needed. The counter is created only after the rows are in, and
        // one commit shows that the chunks succeed or fail together.
        QList<qint64> list = ids(f());
        for (qint64 missing = 5000; missing < 40000; ++missing)
            list.append(missing);
        CommitCounter commits(db());
        const DeletionSummary summary = db().delete_items_detailed(list);
        QCOMPARE(summary.count, 1200);
        QCOMPARE(summary.item_ids.size(), 1200);
        QCOMPARE(commits.commits.load(), 1);
        QCOMPARE(f().itemCount(), 0);
    }

    void restoreItemPutsTheRowBackOrSaysItCouldNot() {
        const qint64 id = f().addText(QStringLiteral("restore me"));
        db().set_pin_states({{id, true}});
        const QVariantMap before = f().item(id);
        db().delete_items({id});
        QVariantMap record = before;
        // A key that is no column of the table is ignored, so a record carrying extra data for
        // display can be handed back as it is.
        record.insert(QStringLiteral("_tags"), QStringLiteral("ignored"));
        QVERIFY(db().restore_item(record));
        // The whole row is compared, so the id, times, pin state and hashes all have to come back
        // unchanged and not be made anew.
        QCOMPARE(f().item(id), before);
        QVERIFY(!db().restore_item(record));  // the id is taken now

        QVERIFY(!db().restore_item(
            {{record::ID, 900}, {record::CONTENT_TYPE, QStringLiteral("html")}}));
        // A time that is present but null is refused, while the record below, which has no time at
        // all, gets the current one. Absent means a default, null means a bad record.
        QVERIFY(!db().restore_item({{record::ID, 901}, {record::CREATED_AT, QVariant()}}));
        QVERIFY(f().item(900).isEmpty() && f().item(901).isEmpty());

        f().clock.advance_secs(7);
        // Without an id the row gets a new one. The type becomes text, the time is now, and both
        // hashes are computed from the text, so the row can be found as a duplicate later. The
        // size is not computed: it is 0 although the text has 5 bytes.
        QVERIFY(db().restore_item({{record::CONTENT_TEXT, QStringLiteral("fresh")},
                                   {record::IS_PINNED, true},
                                   {record::IS_SENSITIVE, 1}}));
        const QVariantMap fresh =
            f().rows("SELECT * FROM clipboard_items ORDER BY id DESC LIMIT 1").first();
        QVERIFY(fresh.value(t("id")).toLongLong() > id);
        QCOMPARE(fresh.value(t("content_type")).toString(), TEXT);
        QCOMPARE(fresh.value(t("created_at")).toString(), at(7));
        QCOMPARE(fresh.value(t("is_pinned")).toInt(), 1);
        QCOMPARE(fresh.value(t("is_sensitive")).toInt(), 1);
        QCOMPARE(fresh.value(t("size_bytes")).toInt(), 0);
        QCOMPARE(hex_of(fresh.value(t("normalized_hash"))),
                 normalized_hash(QStringLiteral("fresh")));
        QCOMPARE(hex_of(fresh.value(t("content_hash"))),
                 *content_digest(QStringLiteral("fresh"), std::nullopt));
    }

    void updateTextRewritesHashesAndSize() {
        AddItemOptions o = withText(QStringLiteral("https://a.example"));
        const qint64 id = *db().add_item(QStringLiteral("link"), 17, o);
        f().clock.advance_secs(60);
        const QString edited = QString::fromUtf16(u"é✓ edited");
        QVERIFY(db().update_text(id, edited));
        const QVariantMap row = f().item(id);
        QCOMPARE(row.value(t("content_type")).toString(), QStringLiteral("link"));
        QCOMPARE(row.value(t("content_text")).toString(), edited);
        // The size is counted in UTF-8 and not in characters: 2 bytes for the first letter, 3 for
        // the check mark and 7 for the rest make 12, while the text has 9 characters.
        QCOMPARE(row.value(t("size_bytes")).toInt(), 12);
        QCOMPARE(hex_of(row.value(t("normalized_hash"))), normalized_hash(edited));
        QCOMPARE(hex_of(row.value(t("content_hash"))), *content_digest(edited, std::nullopt));
        // An edit changes only the time of the update. The time of creation stays, so the edited
        // item keeps its place in the history.
        QCOMPARE(row.value(t("updated_at")).toString(), at(60));
        QCOMPARE(row.value(t("created_at")).toString(), at(0));
        QVERIFY(!db().update_text(4040, edited));
    }

    void setPinStatesReportsEachId() {
        const qint64 a = f().addText(QStringLiteral("a"));
        const qint64 b = f().addText(QStringLiteral("b"));
        f().clock.advance_secs(9);
        const QMap<qint64, bool> result = db().set_pin_states({{a, true}, {b, false}, {777, true}});
        // The value says whether the row was found, not whether its state changed or what it is
        // now: b was unpinned already and reports true, and only the unknown 777 reports false.
        // Even b gets a new update time.
        QCOMPARE(result, (QMap<qint64, bool>{{a, true}, {b, true}, {777, false}}));
        QCOMPARE(f().item(a).value(t("is_pinned")).toInt(), 1);
        QCOMPARE(f().item(b).value(t("is_pinned")).toInt(), 0);
        QCOMPARE(f().item(a).value(t("updated_at")).toString(), at(9));
        QCOMPARE(f().item(b).value(t("updated_at")).toString(), at(9));
        QCOMPARE(db().set_pin_states({{a, true}}), (QMap<qint64, bool>{{a, true}}));
        QCOMPARE(f().item(a).value(t("is_pinned")).toInt(), 1);
        QVERIFY(db().set_pin_states({}).isEmpty());
    }

    void clearingRemovesOneSideOnly() {
        const qint64 pinned = *db().add_item(IMAGE, 3, withBlob("abc"));
        db().set_pin_states({{pinned, true}});
        const qint64 source = f().addText(QStringLiteral("favorite source"));
        addFavorite(f(), source);
        const qint64 image = *db().add_item(IMAGE, 4, withBlob("wxyz"));

        LogCapture log;
        const DeletionSummary unpinned = db().clear_unpinned_detailed();
        QCOMPARE(unpinned.count, 2);
        // Unlike the cap, a clear does not spare the source of a favorite; only the pin counts.
        // The favorite itself stays, because it carries its own copy of the content.
        QCOMPARE(unpinned.item_ids, (QList<qint64>{source, image}));
        QCOMPARE(unpinned.blob_bytes, 4);
        QCOMPARE(ids(f()), QList<qint64>{pinned});
        QCOMPARE(f().scalar("SELECT COUNT(*) FROM favorites").toInt(), 1);  // keeps its copy

        const DeletionSummary pinnedGone = db().clear_pinned_detailed();
        QCOMPARE(pinnedGone.count, 1);
        QCOMPARE(pinnedGone.blob_bytes, 3);
        QCOMPARE(f().itemCount(), 0);
        QCOMPARE(log.lines(),
                 (QStringList{QStringLiteral("INFO clear_unpinned: removed 2 item(s)."),
                              QStringLiteral("INFO clear_pinned: removed 1 item(s).")}));
    }

    // A clear of a long history runs in batches: another writer gets through while it runs,
    // and what was stored, promoted or pinned meanwhile stays.
    void clearLetsOtherWritesThroughAndKeepsWhatTheyChanged() {
        constexpr int ROWS = 30000;
        // Raised above the number of rows, so that the insert made during the clear does not set
        // off the cap. Otherwise it could not be told which of the two removed a row.
        f().settings.set(QStringLiteral("history_max_items"), 100000);
        addOldRows(f(), ROWS);
        DeletionSummary summary;
        std::thread clearing([&] { summary = db().clear_unpinned_detailed(); });
        // The first batch is committed: the clear has begun and runs on.
        QVERIFY(QTest::qWaitFor([&] { return f().itemCount() < ROWS; }, 30000));
        const qint64 added = f().addText(QStringLiteral("copied while clearing"));
        // The last rows are used because they are still there when the first batch is gone. Both
        // calls must report success, which they can do only if the rows still exist.
        QVERIFY(db().promote_item(ROWS));
        QCOMPARE(db().set_pin_states({{ROWS - 1, true}}), (QMap<qint64, bool>{{ROWS - 1, true}}));
        // Read before the join: more rows than the three that stay prove that the writes got in
        // while the clear was still working, and did not just wait for its end.
        const qint64 left = f().itemCount();
        clearing.join();
        QVERIFY2(left > 3, qPrintable(QStringLiteral("only %1 rows left when the writes got through").arg(left)));
        QCOMPARE(ids(f()), (QList<qint64>{ROWS - 1, ROWS, added}));
        // The promoted and the pinned row were part of the clear when it began and dropped out of
        // it, so 30000 - 2 were removed. The summary must leave them out too, since its ids are
        // reported as deleted.
        QCOMPARE(summary.count, ROWS - 2);
        QCOMPARE(summary.item_ids.size(), ROWS - 2);
        QVERIFY(!summary.item_ids.contains(ROWS) && !summary.item_ids.contains(ROWS - 1));
        QCOMPARE(indexFault(db()), QString());
        QCOMPARE(foundIds(db(), QStringLiteral("old")), (QList<qint64>{ROWS - 1, ROWS}));
        // The search starts inside the word "old", so only the substring index can answer it. The
        // search for "old" goes to whole words, and together they show that both indexes kept the
        // surviving rows.
        QCOMPARE(foundIds(db(), QStringLiteral("ld 29999")), QList<qint64>{ROWS - 1});
        QCOMPARE(foundIds(db(), QStringLiteral("\"while clearing\"")), QList<qint64>{added});
    }

    // Whichever way a clear takes the rows' words out (row by row, or by rebuilding the indexes
    // when few rows stay), both indexes end whole and find what stays; a row deleted on its own
    // while the clear runs goes from them too.
    void clearLeavesBothIndexesWhole_data() {
        QTest::addColumn<int>("unpinned");
        QTest::addColumn<int>("pinned");
        QTest::addColumn<bool>("clearPinned");
        // The numbers set how many rows stay compared with how many go, on either side of the pin.
        // The first and last case leave 3 and 5 rows of many thousands, the two in the middle
        // leave thousands.
        QTest::newRow("unpinned, few stay") << 20000 << 3 << false;
        QTest::newRow("unpinned, many stay") << 3000 << 6000 << false;
        QTest::newRow("pinned, many stay") << 6000 << 3000 << true;
        QTest::newRow("pinned, few stay") << 5 << 8000 << true;
    }
    void clearLeavesBothIndexesWhole() {
        QFETCH(int, unpinned);
        QFETCH(int, pinned);
        QFETCH(bool, clearPinned);
        f().settings.set(QStringLiteral("history_max_items"), 100000);
        addOldRows(f(), pinned + unpinned);
        db().transaction([&](SqliteConnection& c) {
            SqliteStatement s = c.prepare("UPDATE clipboard_items SET is_pinned = 1 WHERE id <= ?");
            s.bind_all(pinned);
            s.run();
        });
        // The rows of the side that stays, but one deleted while the clear runs.
        const qint64 first = clearPinned ? pinned + 1 : 1;
        const qint64 last = clearPinned ? pinned + unpinned : pinned;
        QList<qint64> staying;
        for (qint64 id = first + 1; id <= last; ++id)
            staying.append(id);
        std::thread clearing([&] {
            if (clearPinned)
                db().clear_pinned_detailed();
            else
                db().clear_unpinned_detailed();
        });
        QVERIFY(QTest::qWaitFor([&] { return f().itemCount() < pinned + unpinned; }, 30000));
        const qint64 added = f().addText(QStringLiteral("copied while clearing"));
        const qint64 deleted = db().delete_items({first});
        clearing.join();
        QCOMPARE(deleted, qint64(1));
        staying.append(added);
        QCOMPARE(indexFault(db()), QString());
        // This is FTS5's own table with one entry for each indexed row, so it counts what the word
        // index holds and not what the history holds. An entry left behind by a removed row would
        // show here.
        QCOMPARE(f().scalar("SELECT COUNT(*) FROM clips_fts_docsize").toLongLong(), qint64(staying.size()));
        // The last entry is the text added during the clear. It does not contain "old", so it is
        // left out of this comparison and searched for on its own.
        QCOMPARE(foundIds(db(), QStringLiteral("old")), staying.mid(0, staying.size() - 1));
        QCOMPARE(foundIds(db(), QStringLiteral("copied")), QList<qint64>{added});
        QCOMPARE(foundIds(db(), QStringLiteral("ied while")), QList<qint64>{added});
    }

    // A clear killed half way: the next start finds it recorded, lists and counts only the
    // rows that stay, and finishes it; the pinned rows and the copies made after it began
    // stay. The file after the kill is a copy taken between two batches, the clear held at
    // the store's lock meanwhile.
    void aClearKilledHalfWayIsFinishedByTheNextStart() {
        constexpr int ROWS = 100000;
        f().settings.set(QStringLiteral("history_max_items"), ROWS);
        addOldRows(f(), ROWS);
        // Ids 7 and 50000, and so the texts "old 7" and "old 50000". The searches below tell the
        // two apart: "ld 5" matches only the second.
        const QList<qint64> pinned{7, ROWS / 2};
        db().set_pin_states({{pinned.at(0), true}, {pinned.at(1), true}});
        std::thread clearing([&] { db().clear_unpinned_detailed(); });
        QVERIFY(QTest::qWaitFor([&] { return f().itemCount() < ROWS; }, 30000));
        const qint64 added = f().addText(QStringLiteral("copied while clearing"));
        const QString killed = f().env.path(QStringLiteral("killed.db"));
        QProcess sqlite;
        // The transaction does nothing but hold the store's write lock, so the clear stands still
        // between two batches while the other program copies the file. The copy is then one
        // committed state, with the clear begun and not finished.
        db().transaction([&](SqliteConnection&) {
            sqlite.start(QStringLiteral("sqlite3"),
                         {f().dbPath(), QStringLiteral(".backup '%1'").arg(killed)});
            sqlite.waitForFinished(60000);
        });
        // The clear in the first database runs on to its end and must wipe its record there. The
        // copy still has it, as the file of a killed program would.
        clearing.join();
        QCOMPARE(sqlite.exitCode(), 0);
        QVERIFY(!db().recorded_history_clear());

        Database after(killed, f().settings, f().clock);
        after.init_db();
        const std::optional<HistoryClear> recorded = after.recorded_history_clear();
        QVERIFY(recorded);
        QVERIFY(!recorded->pinned);
        // The record keeps the highest id there was when the clear began. The text copied later
        // has a higher id, so finishing the clear cannot touch it.
        QCOMPARE(recorded->last_id, qint64(ROWS));
        // Counted by plain SQL, which sees the doomed rows that are still in the table. item_count
        // and the searches below must hide them and report only the three that stay.
        const qint64 raw = after.transaction([](SqliteConnection& c) {
            return c.scalar("SELECT COUNT(*) FROM clipboard_items").toLongLong();
        });
        QVERIFY2(raw > 3 && raw < ROWS, qPrintable(QString::number(raw)));
        // The order of the list, not of the ids: pinned rows come first, the higher id leading
        // because their times are equal, and the newer text follows although it was created years
        // later.
        const QList<qint64> staying{pinned.at(1), pinned.at(0), added};
        QCOMPARE(after.item_count(), qint64(staying.size()));
        QList<qint64> listed;
        for (const Record& row : after.advanced_search_items())
            listed.append(record::id(row).value_or(-1));
        QCOMPARE(listed, staying);
        QCOMPARE(after.advanced_search_items(QStringLiteral("old")).size(), 2);
        QCOMPARE(after.advanced_search_items(QStringLiteral("ld 5")).size(), 1);
        QStringList damage;
        after.set_damage_handler([&damage](const QString& error) { damage.append(error); });
        // A half-finished clear must not pass for a damaged index: the handler may not be called
        // here, nor after the clear is finished.
        after.check_full_text_index();
        QCOMPARE(damage, QStringList());

        const DeletionSummary finished = after.finish_recorded_history_clear();
        QCOMPARE(finished.count, raw - 3);
        QVERIFY(!after.recorded_history_clear());
        QList<qint64> left = after.transaction([](SqliteConnection& c) {
            SqliteStatement s = c.prepare("SELECT id FROM clipboard_items ORDER BY id");
            QList<qint64> ids;
            while (s.step())
                ids.append(s.column_int(0));
            return ids;
        });
        QCOMPARE(left, (QList<qint64>{pinned.at(0), pinned.at(1), added}));
        QCOMPARE(indexFault(after), QString());
        QCOMPARE(foundIds(after, QStringLiteral("old")), (QList<qint64>{pinned.at(0), pinned.at(1)}));
        after.check_full_text_index();
        QCOMPARE(damage, QStringList());
        // With no record left there is nothing to finish, so calling it again is harmless and
        // reports 0.
        QCOMPARE(after.finish_recorded_history_clear().count, qint64(0));
    }

    // A read sees the last commit while a write is open, and does not wait for it.
    void readsDoNotWaitForAWrite() {
        const qint64 before = f().addText(QStringLiteral("committed"));
        std::atomic<bool> writing = false;
        std::atomic<bool> release = false;
        std::thread writer([&] {
            db().transaction([&](SqliteConnection& c) {
                c.exec("DELETE FROM clipboard_items");
                // Set after the delete and before the commit, so the test goes on only while the
                // change is made but not yet visible. The transaction is held open until `release`
                // is set.
                writing = true;
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
        });
        QVERIFY(QTest::qWaitFor([&] { return writing.load(); }, 5000));
        std::atomic<qint64> count = -1;
        std::atomic<qint64> found = -1;
        // The reads run on a thread of their own, so a read that waits for the writer shows up as
        // a timeout and does not hang the test. `found` is stored last, which means the count is
        // in place once it is no longer -1.
        std::thread reader([&] {
            count = db().item_count();
            found = db().get_item(before) ? 1 : 0;
        });
        // The answer is kept and checked only after both joins. The writer has to be released
        // first in either case, or it would hold its transaction and the join would never return.
        const bool answered = QTest::qWaitFor([&] { return found >= 0; }, 3000);
        release = true;
        writer.join();
        reader.join();
        QVERIFY(answered);
        QCOMPARE(count.load(), qint64(1));
        QCOMPARE(found.load(), qint64(1));
        QCOMPARE(db().item_count(), qint64(0));
    }

    // After close() a read opens the file as it is then: a file put in its place (a restored
    // copy) is read, not the one the reads had open before.
    void readsAfterCloseSeeTheFileInPlace() {
        f().addText(QStringLiteral("one"));
        QCOMPARE(db().item_count(), qint64(1));
        const QString copy = f().env.path(QStringLiteral("copy.db"));
        // Closed before the copy is made and again before the files are swapped, so no open
        // connection still works on the file that is replaced. The next call on the store opens it
        // again by itself.
        db().close();
        QVERIFY(QFile::copy(f().dbPath(), copy));
        f().addText(QStringLiteral("two"));
        QCOMPARE(db().item_count(), qint64(2));
        db().close();
        // The old file has to go first, because QFile::rename does not replace an existing one.
        // The copy holds only "one", so an answer of 2 would come from the file the reads had open
        // before.
        QVERIFY(QFile::remove(f().dbPath()));
        QVERIFY(QFile::rename(copy, f().dbPath()));
        QCOMPARE(db().item_count(), qint64(1));
    }

    // Another program that opens the store and closes it again after reads ran here still
    // finds this program's later writes: the reads must not drop the locks that tell that
    // program it is not the last one (it would then take the write-ahead log away).
    void writesAfterReadsReachAnotherProgram() {
        const auto count_elsewhere = [&] {
            QProcess sqlite;
            sqlite.start(QStringLiteral("sqlite3"),
                         {f().dbPath(), QStringLiteral("SELECT COUNT(*) FROM clipboard_items")});
            if (!sqlite.waitForFinished(20000))
                return QByteArray("no answer");
            return sqlite.readAllStandardOutput().trimmed();
        };
        f().addText(QStringLiteral("one"));
        // The read here matters: on POSIX systems a process that closes any descriptor of a file
        // loses all its locks on that file. A read that opened and closed the file on its own
        // would do this, and the other program would then see no one else using it.
        QCOMPARE(db().item_count(), qint64(1));
        QCOMPARE(count_elsewhere(), QByteArray("1"));
        // This write comes after the other program has closed the file. The second run must see
        // it, which fails if the first one took the log away under the store.
        f().addText(QStringLiteral("two"));
        QCOMPARE(db().item_count(), qint64(2));
        QCOMPARE(count_elsewhere(), QByteArray("2"));
    }

    void ageCleanUpRemovesOldUnprotectedRowsInBatches() {
        // Without an argument the limit is 24 hours, so rows of 25 hours are due. They get the ids
        // 1 to 1200, and the three rows below follow: 1201 pinned, 1202 the source of a favorite,
        // 1203 not quite 12 hours old.
        addOldRows(f(), 1200, at(-25 * 3600));
        db().transaction([](SqliteConnection& c) {
            c.exec(
                "INSERT INTO clipboard_items (content_type, content_text, created_at, is_pinned) "
                "VALUES ('text', 'old pinned', '2020-01-01T00:00:00Z', 1), "
                "('text', 'old source', '2020-01-01T00:00:00Z', 0), "
                "('text', 'recent', '2024-05-01T00:00:01Z', 0)");
        });
        addFavorite(f(), 1202);
        addFavorite(f(), QVariant());

        LogCapture log;
        CommitCounter commits(db());
        const DeletionSummary summary = db().cleanup_old_items_detailed();
        QCOMPARE(summary.count, 1200);
        QCOMPARE(summary.item_ids.size(), 1200);
        QCOMPARE(summary.item_ids.first(), 1);
        // One commit for each batch lets other writers in between, and there is no further commit
        // for an empty one.
        QCOMPARE(commits.commits.load(), 3);  // 500, 500, 200
        QCOMPARE(ids(f()), (QList<qint64>{1201, 1202, 1203}));
        QVERIFY(log.contains(
            QStringLiteral("INFO cleanup_old_items: removed 1200 item(s) older than 24h.")));

        QVERIFY(!db().cleanup_old_items_detailed(24));
        QVERIFY(log.contains(
            QStringLiteral("DEBUG cleanup_old_items: nothing to remove (max_age=24h).")));
        // A negative age counts as 0: everything unprotected before now goes.
        f().clock.advance_secs(1);
        QCOMPARE(db().cleanup_old_items_detailed(-5, 0).item_ids, QList<qint64>{1203});
    }

    void importedItemMetadata() {
        const qint64 id = f().addText(QStringLiteral("imported"));
        QVERIFY(
            db().update_imported_item_metadata(id, QStringLiteral("2019-01-01T00:00:00Z"), true));
        QVariantMap row = f().item(id);
        QCOMPARE(row.value(t("created_at")).toString(), QStringLiteral("2019-01-01T00:00:00Z"));
        QCOMPARE(row.value(t("is_pinned")).toInt(), 1);
        QCOMPARE(row.value(t("updated_at")).toString(), at(0));
        // Leaving out the time keeps the stored one, but leaving out the pin state clears it. A
        // caller that wants to keep a pin has to pass it each time.
        QVERIFY(db().update_imported_item_metadata(id));
        row = f().item(id);
        QCOMPARE(row.value(t("created_at")).toString(), QStringLiteral("2019-01-01T00:00:00Z"));
        QCOMPARE(row.value(t("is_pinned")).toInt(), 0);
        QVERIFY(!db().update_imported_item_metadata(31337));
    }

    void compactStorageGivesFreedSpaceBack() {
        const QByteArray big(4 * 1024 * 1024, 'x');
        const qint64 id = *db().add_item(IMAGE, big.size(), withBlob(big));
        // Until a checkpoint the blob may sit in the write-ahead log, and the size of the main
        // file would say nothing. This first call moves it over, so the size measured next really
        // contains the 4 MiB.
        db().compact_storage();
        const qint64 full = QFileInfo(f().dbPath()).size();
        QVERIFY(full > big.size());  // checkpointed into the file
        db().delete_items({id});
        LogCapture log;
        db().compact_storage(true);
        // Deleting alone only marks the pages as free and leaves the file as long as it was. Less
        // than a quarter of the size shows that the space went back to the disk.
        QVERIFY(QFileInfo(f().dbPath()).size() < full / 4);
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(f().itemCount(), 0);
    }

    // Four writers at once: nothing fails, nothing is lost, the counter adds up.
    void concurrentWritersLoseNothing() {
        f().settings.set(QStringLiteral("history_max_items"), 100000);
        const qint64 startRevision = f().revision();
        // Each thread writes only to its own tally, so these need no lock; the main thread reads
        // them after the joins. The text shared by all threads is counted in the atomics instead.
        struct Tally {
            QList<qint64> kept;
            qint64 inserts = 0;
            qint64 deletes = 0;
            QString error;
        };
        Tally tallies[4];
        std::atomic<qint64> shared_id = 0;
        std::atomic<int> shared_inserts = 0;
        std::atomic<int> shared_adds = 0;
        QElapsedTimer timer;
        timer.start();
        std::vector<std::thread> threads;
        for (int w = 0; w < 4; ++w) {
            threads.emplace_back([&, w] {
                Tally& tally = tallies[w];
                try {
                    for (int n = 0; timer.elapsed() < 2500; ++n) {
                        const QString text = QStringLiteral("writer %1 item %2").arg(w).arg(n);
                        const qint64 id = *db().add_item(TEXT, text.size(), withText(text));
                        tally.kept.append(id);
                        ++tally.inserts;
                        // Deletes a text of the thread's own at each third turn, n = 2, 5, 8 and
                        // so on, so no two threads aim at one row. That gives inserts / 3 deletes,
                        // rounded down: 20 inserts make 6.
                        if (n % 3 == 2) {
                            const qint64 victim = tally.kept.takeAt(tally.kept.size() / 2);
                            tally.deletes += db().delete_items_detailed({victim}).count;
                        }
                        if (n % 5 == 0) {
                            const qint64 id =
                                *db().add_item(TEXT, 6, withText(QStringLiteral("shared")));
                            ++shared_adds;
                            qint64 expected = 0;
                            // The first thread to get here puts its id in place of the 0 and
                            // counts as the one insert. For the others the exchange fails and
                            // leaves the stored id in `expected`, which must equal their own; a
                            // different id means the same text was inserted twice.
                            if (shared_id.compare_exchange_strong(expected, id))
                                ++shared_inserts;
                            else if (expected != id)
                                throw std::runtime_error("the shared text got a second row");
                        }
                    }
                } catch (const std::exception& e) {
                    // An exception that leaves a thread function ends the program, so the message
                    // is kept and checked after the join.
                    tally.error = QString::fromUtf8(e.what());
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();

        qint64 inserts = shared_inserts;
        qint64 deletes = 0;
        QList<qint64> expected{shared_id.load()};
        for (const Tally& tally : tallies) {
            QVERIFY2(tally.error.isEmpty(), qPrintable(tally.error));
            QVERIFY(tally.inserts > 20);
            QCOMPARE(tally.deletes, tally.inserts / 3);
            inserts += tally.inserts;
            deletes += tally.deletes;
            expected += tally.kept;
        }
        std::sort(expected.begin(), expected.end());
        QCOMPARE(ids(f()), expected);
        QCOMPARE(f().itemCount(), inserts - deletes);
        const qint64 promotions = shared_adds - shared_inserts;
        // Each insert, delete and promotion raises the revision by one. If each writer made 100
        // inserts, there would be 401 with the shared one, 4 * 33 = 132 deletes and 4 * 20 = 80
        // shared adds, 79 of them promotions: 612 in all. A lost update would leave the counter
        // below the sum.
        QCOMPARE(f().revision() - startRevision, inserts + deletes + promotions);
    }
};

}  // namespace test_database_history

QUARLO_TEST_GUILESS_MAIN(test_database_history::TestDatabaseHistory)
#include "test_database_history.moc"
