/*
 * Checks the store's small building blocks one at a time: text folding for search, LIKE patterns,
 * content digests, UTC time text, the JSON form of values that hold bytes, the binding of null and
 * empty values, the fair mutex and the deletion summary. A slot ending in _data fills the rows of
 * a table, and Qt Test runs the slot of the same name once for each row. Tests that need SQL open
 * an in-memory database of their own, so the slots share no state and can run in any order.
 */
#include "core/store/deletion_summary.h"
#include "core/store/fair_mutex.h"
#include "core/store/json_column.h"
#include "core/store/sqlite_connection.h"
#include "core/store/store_routines.h"
#include "utils/json_bridge.h"

#include <QCryptographicHash>
#include <QtTest>

#include <atomic>
#include <thread>

#include <unistd.h>
#include "support/test_suite.h"
#include "support/thread_sleep_wait.h"

namespace test_store_routines {

using namespace quarlo;

namespace {

// Reads up to the terminating zero, so a text with U+0000 inside it would be cut there.
QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Written out instead of computed, so that content_digest is held against a fixed value and not
// against the hash routine it may use itself.
const QString EMPTY_SHA256 =
    QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

}  // namespace

class TestStoreRoutines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void searchFold_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("folded");
        QTest::newRow("sharp s folds to ss") << s(u"Straße") << QStringLiteral("strasse");
        QTest::newRow("capitals") << QStringLiteral("STRASSE") << QStringLiteral("strasse");
        QTest::newRow("accent dropped") << s(u"École") << QStringLiteral("ecole");
        // E followed by the combining accent U+0301 must fold like the single character in the row
        // above, or the same word typed on two systems would not be found.
        QTest::newRow("decomposed accent") << s(u"E\u0301cole") << QStringLiteral("ecole");
        // U+FB01 is one character that stands for the two letters f and i.
        QTest::newRow("compatibility ligature") << s(u"\uFB01le") << QStringLiteral("file");
        // Lower-casing U+0130 by the full Unicode rules gives i and a combining dot, so the dot
        // has to go the way of the other accents.
        QTest::newRow("dotted capital I") << s(u"\u0130stanbul") << QStringLiteral("istanbul");
        // The last capital becomes the ordinary small sigma and not the word-final form, so a
        // letter folds alike wherever it stands in a word.
        QTest::newRow("greek final sigma") << s(u"ΣΟΦΟΣ") << s(u"σοφοσ");
        // U+1F600 takes two UTF-16 units; folding unit by unit must not drop or change either of
        // them.
        QTest::newRow("outside the BMP kept") << s(u"a\U0001F600b") << s(u"a\U0001F600b");
        QTest::newRow("empty") << QString() << QString();
    }
    void searchFold() {
        QFETCH(QString, input);
        QFETCH(QString, folded);
        QCOMPARE(search_fold(input), folded);
    }

    // Run through SQLite's own LIKE, as the queries use it.
    void likePatternMatchesOnlyTheLiteralText_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("matches");
        QTest::newRow("percent literal")
            << QStringLiteral("50%") << QStringLiteral("a 50% cut") << true;
        QTest::newRow("percent is no wildcard")
            << QStringLiteral("50%") << QStringLiteral("500 cut") << false;
        QTest::newRow("underscore literal")
            << QStringLiteral("a_b") << QStringLiteral("xa_by") << true;
        QTest::newRow("underscore is no wildcard")
            << QStringLiteral("a_b") << QStringLiteral("axb") << false;
        QTest::newRow("backslash literal")
            << QStringLiteral("c:\\dir") << QStringLiteral("c:\\dir\\x") << true;
        // Left unescaped, the backslash would be read as the escape sign before d, and the pattern
        // would match c:dir.
        QTest::newRow("backslash kept")
            << QStringLiteral("c:\\dir") << QStringLiteral("c:dir") << false;
        // SQLite's LIKE ignores case for ASCII letters by default, so the pattern itself need not
        // change case.
        QTest::newRow("ascii case ignored")
            << QStringLiteral("Hello") << QStringLiteral("say hello") << true;
        QTest::newRow("empty matches all") << QString() << QStringLiteral("x") << true;
    }
    void likePatternMatchesOnlyTheLiteralText() {
        QFETCH(QString, value);
        QFETCH(QString, candidate);
        QFETCH(bool, matches);
        SqliteConnection c(QStringLiteral(":memory:"), SqliteConnection::Mode::ReadWriteCreate, 0);
        // The C++ literal holds a single backslash, which is what SQLite takes as the escape
        // character. like_pattern therefore has to escape the percent sign, the underscore and the
        // backslash itself, and has to let the value match anywhere: a_b is found inside xa_by.
        QCOMPARE(c.scalar("SELECT ? LIKE ? ESCAPE '\\'", candidate, like_pattern(value)).toInt(),
                 matches ? 1 : 0);
    }

    void contentDigest() {
        // The length is given because the data holds a zero byte, at which a plain literal would
        // end.
        const QByteArray bytes("\x89PNG\0\1", 6);
        const QString bytes_hash = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        QCOMPARE(content_digest(QStringLiteral(""), std::nullopt), EMPTY_SHA256);
        QCOMPARE(content_digest(QStringLiteral(""), bytes), EMPTY_SHA256);  // text wins
        QCOMPARE(content_digest(std::nullopt, bytes), bytes_hash);
        // A null QByteArray inside a filled optional still counts as content and is digested as
        // zero bytes; only two absent values, as in the next check, give no digest.
        QCOMPARE(content_digest(std::nullopt, QByteArray()), EMPTY_SHA256);
        QCOMPARE(content_digest(std::nullopt, std::nullopt), std::nullopt);
        // A high surrogate without its partner has no UTF-8 form. The digest treats it as a
        // question mark, so the text hashes like a?b instead of failing.
        QString lone = QStringLiteral("a");
        lone.append(QChar(0xD800));
        lone.append(QLatin1Char('b'));
        QCOMPARE(content_digest(lone, std::nullopt),
                 content_digest(QStringLiteral("a?b"), std::nullopt));
        // SHA-256 gives 32 bytes, written as 64 hexadecimal digits.
        QCOMPARE(content_digest(s(u"é"), std::nullopt)->size(), 64);
    }

    void utcTimeText() {
        // 10:15:30.999 at one hour ahead of UTC is 09:15:30.999 UTC; the milliseconds are cut off,
        // not rounded up to 31 seconds.
        const QDateTime local(QDate(2024, 3, 1), QTime(10, 15, 30, 999), Qt::OffsetFromUTC, 3600);
        QCOMPARE(utc_time_text(local), QStringLiteral("2024-03-01T09:15:30Z"));
        // Many European clocks skip 02:30 on this day, so a parser that went through local time
        // could shift the result.
        QCOMPARE(parse_utc_time_text(QStringLiteral("2024-03-31T02:30:00Z")),
                 QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC));
        // The fraction and the offset are ignored: the result is 02:30 UTC, not 21:30 UTC of the
        // day before.
        QCOMPARE(parse_utc_time_text(QStringLiteral("2024-03-31T02:30:00.123+05:00")),
                 QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC));
        QCOMPARE(parse_utc_time_text(QStringLiteral("not a time at all")), std::nullopt);
        QCOMPARE(parse_utc_time_text(QStringLiteral("2024-02-30T10:00:00Z")), std::nullopt);
        QCOMPARE(parse_utc_time_text(QStringLiteral("2024-03-31")), std::nullopt);
    }

    void jsonColumnRoundTripsBytesThroughStoredText() {
        const QVariantMap original{
            {QStringLiteral("blob"), QByteArray("\0\xff\x10", 3)},
            {QStringLiteral("empty"), QByteArray("")},
            {QStringLiteral("nested"),
             QVariantList{QByteArray("x"), QVariantMap{{QStringLiteral("n"), 2}}, QVariant()}},
            {QStringLiteral("text"), QStringLiteral("t")},
            {QStringLiteral("flag"), true},
            {QStringLiteral("real"), 1.5},
        };
        const QByteArray stored = json::dump(json_safe(original), json::Layout::CompactSorted);
        // The bytes 00 FF 10 are AP8Q in base64. The wrapping object marks them as bytes, since
        // JSON has no such type.
        QVERIFY(stored.contains("{\"__bytes_base64__\":\"AP8Q\"}"));
        const QVariantMap back = json_restore(json::parse(stored)).toMap();
        QCOMPARE(back.value(QStringLiteral("blob")).toByteArray(), QByteArray("\0\xff\x10", 3));
        // Empty bytes must come back as bytes, not as empty text or null.
        QCOMPARE(back.value(QStringLiteral("empty")).typeId(), QMetaType::QByteArray);
        const QVariantList nested = back.value(QStringLiteral("nested")).toList();
        QCOMPARE(nested.at(0).toByteArray(), QByteArray("x"));
        QCOMPARE(nested.at(1).toMap().value(QStringLiteral("n")).toLongLong(), 2);
        QVERIFY(!nested.at(2).isValid());
        QCOMPARE(back.value(QStringLiteral("text")).toString(), QStringLiteral("t"));
        QCOMPARE(back.value(QStringLiteral("flag")).toBool(), true);
        QCOMPARE(back.value(QStringLiteral("real")).toDouble(), 1.5);
    }

    void jsonRestoreOfBytesObjects_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QVariant>("restored");
        QTest::newRow("valid") << QByteArray(R"({"__bytes_base64__":"aGk="})")
                               << QVariant(QByteArray("hi"));
        // The asterisk is outside the base64 alphabet. The whole value is refused, where a lenient
        // decoder would skip the sign and return some bytes.
        QTest::newRow("invalid base64 is empty bytes")
            << QByteArray(R"({"__bytes_base64__":"a*b="})") << QVariant(QByteArray());
        QTest::newRow("non-text value is empty bytes")
            << QByteArray(R"({"__bytes_base64__":5})") << QVariant(QByteArray());
        // Only an object whose sole key is the marker stands for bytes. With a second key it is
        // ordinary data and comes back whole.
        QTest::newRow("with another key stays an object")
            << QByteArray(R"({"__bytes_base64__":"aGk=","x":1})")
            << QVariant(QVariantMap{{QStringLiteral("__bytes_base64__"), QStringLiteral("aGk=")},
                                    {QStringLiteral("x"), qint64(1)}});
    }
    void jsonRestoreOfBytesObjects() {
        QFETCH(QByteArray, stored);
        QFETCH(QVariant, restored);
        const QVariant back = json_restore(json::parse(stored));
        QCOMPARE(back.typeId(), restored.typeId());
        QCOMPARE(back, restored);
    }

    void jsonSafeWritesOtherValuesAsText() {
        const QVariant safe = json_safe(QVariantMap{{QStringLiteral("d"), QDate(2024, 1, 2)}});
        QCOMPARE(safe.toMap().value(QStringLiteral("d")).toString(), QStringLiteral("2024-01-02"));
    }

    // Null and empty are different values to the store (a digest of empty text exists).
    void statementKeepsNullApartFromEmpty() {
        SqliteConnection c(QStringLiteral(":memory:"), SqliteConnection::Mode::ReadWriteCreate, 0);
        // typeof reports the type SQLite received, which shows how each C++ value was bound.
        QCOMPARE(c.scalar("SELECT typeof(?)", QVariant()).toString(), QStringLiteral("null"));
        // A default-constructed QByteArray is null to Qt, but is bound as a blob of length zero;
        // the QString below likewise becomes empty text.
        QCOMPARE(c.scalar("SELECT typeof(?)", QByteArray()).toString(), QStringLiteral("blob"));
        QCOMPARE(c.scalar("SELECT typeof(?)", QString()).toString(), QStringLiteral("text"));
        QCOMPARE(c.scalar("SELECT typeof(?)", std::optional<QString>()).toString(),
                 QStringLiteral("null"));
        QCOMPARE(c.scalar("SELECT typeof(?)", true).toString(), QStringLiteral("integer"));
        QCOMPARE(c.scalar("SELECT ?", QByteArray("")).typeId(), QMetaType::QByteArray);
        // 2 to the power of 40 does not fit 32 bits, so a binding or a read narrowed to int would
        // fail here.
        QCOMPARE(c.scalar("SELECT ?", qint64(1) << 40).toLongLong(), qint64(1) << 40);
        QCOMPARE(c.scalar("SELECT ?", s(u"Straße ✓")).toString(), s(u"Straße ✓"));
        // A NULL value and a result without rows both give an invalid QVariant, so scalar does not
        // tell them apart.
        QVERIFY(!c.scalar("SELECT NULL").isValid());
        QVERIFY(!c.scalar("SELECT 1 WHERE 0").isValid());
    }

    // A thread that unlocks and locks again at once must not overtake one already waiting.
    void fairMutexServesWaitersInOrder() {
        FairMutex mutex;
        std::atomic<bool> waiterHadIt = false;
        std::atomic<pid_t> waiterId = 0;
        mutex.lock();
        std::thread waiter([&] {
            // Published before the lock call, because the main thread needs the kernel's thread id
            // to watch this thread fall asleep.
            waiterId = gettid();
            mutex.lock();
            waiterHadIt = true;
            mutex.unlock();
        });
        while (waiterId == 0)
            std::this_thread::yield();
        // Asleep only once it holds a ticket and waits for its turn.
        const bool queued = test::wait_until_thread_sleeps(waiterId);
        // The first unlock must pass the turn to the waiter, so the lock that follows returns only
        // after the waiter has set its flag and unlocked.
        for (int round = 0; round < 3; ++round) {
            mutex.unlock();
            mutex.lock();
        }
        // Read while the mutex is still held: had the waiter been passed over, it could set the
        // flag only after the unlock below.
        const bool overtaken = !waiterHadIt;
        mutex.unlock();
        waiter.join();
        // Checked after the join, because a failing QVERIFY returns at once, and destroying a
        // thread that is still joinable ends the program.
        QVERIFY(queued);
        QVERIFY(!overtaken);
    }

    void deletionSummaryIsTrueOnlyWhenRowsWereAffected() {
        DeletionSummary summary;
        QVERIFY(!summary);
        // Freed bytes alone do not make the summary true; the count of rows decides.
        summary.blob_bytes = 10;
        QVERIFY(!summary);
        summary.count = 1;
        QVERIFY(bool(summary));
    }
};

}  // namespace test_store_routines

QUARLO_TEST_GUILESS_MAIN(test_store_routines::TestStoreRoutines)
#include "test_store_routines.moc"
