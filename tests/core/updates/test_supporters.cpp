/*
 * Checks the supporters list from download to cache against a local HTTP server and a temporary
 * folder. Payloads are first parsed directly, to pin what is accepted, trimmed, cut or refused.
 * Whole fetches then run with a prepared server answer and, where needed, a cache file written
 * beforehand; the result, the file and the requests the server saw are compared. The last tests
 * cover several threads sharing one cache file and the background fetch at startup.
 */
#include "core/updates/supporters.h"
#include "core/updates/supporters_startup_fetch.h"
#include "support/local_http_server.h"
#include "support/test_environment.h"
#include "utils/json_bridge.h"
#include "utils/paths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <chrono>
#include <memory>

#include <sys/stat.h>
#include "support/test_suite.h"

namespace test_supporters {

using namespace quarlo;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using test::HttpAnswer;

namespace {

// Used twice: as the expected end of the public address and as the path requested from the local
// server.
const QString LIST_PATH = QStringLiteral("/supporters/QuarloClipboardManager.json");

// Payloads go through the application's own JSON parser, so that numbers, nulls and nested objects
// reach the code under test as the types that parser produces.
QVariant json_of(const QByteArray& text) {
    return json::parse(text);
}

// Leaves the answer's kind at its default, unlike the tests that choose Silent or Endless.
HttpAnswer complete(const QByteArray& body, int status = 200) {
    HttpAnswer answer;
    answer.status = status;
    answer.body = body;
    return answer;
}

// A list document of exactly `size` bytes.
QByteArray list_of_size(qsizetype size) {
    // The padding goes into the note, so the document stays valid JSON at whatever size is asked
    // for. The head takes 33 bytes and the tail 2, so a size of 100 gets 65 letters of padding;
    // the size must be at least 35.
    const QByteArray head = "{\"supporters\": [\"Ada\"], \"note\": \"";
    const QByteArray tail = "\"}";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// Numbering starts at zero: names(3, "n") gives n0, n1 and n2.
QStringList names(int count, const QString& prefix) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(prefix + QString::number(i));
    return out;
}

}  // namespace

// Each test prepares server_ and perhaps a file at cache_, then passes options() to the code under
// test, which ties the request to both.
class TestSupporters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and before each data row, so no request count or
    // cache file carries over. cache_ is only a path here; a test that wants a cache writes it
    // itself.
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        server_ = std::make_unique<test::LocalHttpServer>();
        cache_ = env_->path(QStringLiteral("data/supporters_cache.json"));
    }
    // Torn down in the reverse order of init(), so the server is gone before the environment is.
    void cleanup() {
        server_.reset();
        env_.reset();
    }

    // supporters_list_url takes a bare host name and is expected to add the https scheme and the
    // list path.
    void addressesAndCacheFile() {
        QCOMPARE(default_supporters_url(), QString());
        QCOMPARE(supporters_list_url(QStringLiteral("example.org")), QStringLiteral("https://example.org") + LIST_PATH);
        QCOMPARE(supporters_cache_file(), QDir(paths::data_dir()).filePath(QStringLiteral("supporters_cache.json")));
    }

    void documentsAreValidated_data() {
        QTest::addColumn<QVariant>("payload");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("updated_at");
        // The blank entry is dropped and "  Ada  " is trimmed. In the object, a name of only
        // spaces counts as missing, so display_name is used.
        QTest::newRow("blank, padded, object with display name")
            << json_of(R"({"supporters": ["  ", "  Ada  ", {"name": " ", "display_name": "Grace"}]})")
            << QStringList{u"Ada"_s, u"Grace"_s} << QString() << QString();
        // A numeric name is passed over in favour of the title, and entries that are neither text
        // nor an object are dropped without refusing the document.
        QTest::newRow("number name, text title")
            << json_of(R"({"supporters": [{"name": 7, "title": "Dr. Who"}, 5, null, ["x"]]})")
            << QStringList{u"Dr. Who"_s} << QString() << QString();
        // A missing list is not an error: the result is still ok, with no names and with its other
        // texts trimmed.
        QTest::newRow("no list") << json_of(R"({"note": " thanks ", "updated_at": " 2026-01-02 "})")
                                 << QStringList{} << "thanks" << "2026-01-02";
        // A null list is treated like a missing one. Numbers are accepted as text for the note and
        // the date, though not for names.
        QTest::newRow("null list, numbers as text")
            << json_of(R"({"supporters": null, "note": 12, "updated_at": 20260102})") << QStringList{} << "12"
            << "20260102";
        // Only the first 500 entries are kept, n0 to n499.
        QVariantList six_hundred;
        for (const QString& name : names(600, QStringLiteral("n")))
            six_hundred.append(name);
        QTest::newRow("600 names") << QVariant(QVariantMap{{u"supporters"_s, six_hundred}}) << names(500, QStringLiteral("n"))
                                   << QString() << QString();
        // The limit of 500 applies to raw entries, before blanks are dropped. "Late" is entry 501,
        // so it is never reached and the result is empty.
        QVariantList blank_first(500, QStringLiteral(" "));
        blank_first.append(QStringLiteral("Late"));
        QTest::newRow("500 blanks first") << QVariant(QVariantMap{{u"supporters"_s, blank_first}}) << QStringList{}
                                          << QString() << QString();
        const QString long_name = QString(130, QLatin1Char('a'));
        QTest::newRow("130 characters") << QVariant(QVariantMap{{u"supporters"_s, QVariantList{long_name}}})
                                        << QStringList{QString(120, QLatin1Char('a'))} << QString() << QString();
        // 119 letters and a character outside the basic plane: cut at code points.
        const QString astral = QString(119, QLatin1Char('b')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("zz");
        // The emoji takes two UTF-16 units, so the expected name is 120 code points but 121 units
        // long. Cutting at 120 units would keep only the first half of the pair.
        QTest::newRow("code points, not halves")
            << QVariant(QVariantMap{{u"supporters"_s, QVariantList{astral}}})
            << QStringList{QString(119, QLatin1Char('b')) + QString::fromUtf8("\xF0\x9F\x98\x80")} << QString()
            << QString();
        // Notes have a longer limit than names: 1500 characters are cut to 1000.
        QTest::newRow("long note") << QVariant(QVariantMap{{u"note"_s, QString(1500, QLatin1Char('n'))}}) << QStringList{}
                                   << QString(1000, QLatin1Char('n')) << QString();
    }
    void documentsAreValidated() {
        QFETCH(QVariant, payload);
        QFETCH(QStringList, expected);
        QFETCH(QString, note);
        QFETCH(QString, updated_at);
        // A parsed payload starts out as not cached; that flag belongs to results read back from
        // the cache file.
        const SupportersResult result = parse_supporters_payload(payload);
        QVERIFY(result.ok);
        QVERIFY(!result.cached);
        QCOMPARE(result.supporters, expected);
        QCOMPARE(result.note, note);
        QCOMPARE(result.updated_at, updated_at);
        QCOMPARE(result.error, QString());
    }

    // Only the wrong kind of container is refused. A null list is absent here because it counts as
    // an empty one.
    void invalidDocumentsAreRefused_data() {
        QTest::addColumn<QVariant>("payload");
        QTest::addColumn<QString>("error");
        QTest::newRow("list of names as the root") << json_of(R"(["Ada"])") << "Supporters JSON root must be an object.";
        QTest::newRow("text as the list") << json_of(R"({"supporters": "Ada"})") << "supporters must be a list.";
        QTest::newRow("object as the list") << json_of(R"({"supporters": {"name": "Ada"}})") << "supporters must be a list.";
    }
    // The parser refuses by throwing. Callers that return a result carry the same text in its
    // error field, as anUnreadableCacheSaysWhy shows for the cache.
    void invalidDocumentsAreRefused() {
        QFETCH(QVariant, payload);
        QFETCH(QString, error);
        try {
            parse_supporters_payload(payload);
            QFAIL("accepted");
        } catch (const SupportersError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    void aDownloadIsCachedWithNamesAsTheyAre() {
        server_->answer(complete(R"({"supporters": ["Zoë", "Łukasz", "李雷", {"name": "Ayşe"}], "updated_at": "2026-12-01", "note": "danke"})"));
        const SupportersResult result = fetch_supporters(options());
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(!result.cached);
        const QStringList expected{QStringLiteral("Zoë"), QStringLiteral("Łukasz"), QStringLiteral("李雷"), QStringLiteral("Ayşe")};
        QCOMPARE(result.supporters, expected);
        const QByteArray file = test::readFile(cache_);
        QVERIFY(file.contains("\"Zoë\""));
        QVERIFY(file.contains("\"李雷\""));
        QVERIFY(file.endsWith("}\n"));
        QVERIFY(file.startsWith("{\n  \"app\": \"Quarlo Clipboard\",\n  \"updated_at\": \"2026-12-01\",\n  \"supporters\": ["));
        const QVariantMap stored = json::parse(file).toMap();
        // The five keys are app, updated_at, supporters, note and cached_at.
        QCOMPARE(stored.keys().size(), 5);
        QVERIFY(stored.value(QStringLiteral("cached_at")).toString().endsWith(QLatin1Char('Z')));
        // The mask drops the file type bits and leaves the permissions, which must let only the
        // owner read and write.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(cache_).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
        QVERIFY(!QFile::exists(cache_ + QStringLiteral(".tmp")));

        // Reading the file back must give the same names, now flagged as cached. The request count
        // below stays at one, so this step did not go to the server.
        const SupportersResult back = load_cached_supporters(cache_);
        QVERIFY(back.ok);
        QVERIFY(back.cached);
        QCOMPARE(back.supporters, expected);
        QCOMPARE(back.updated_at, QStringLiteral("2026-12-01"));
        QCOMPARE(back.note, QStringLiteral("danke"));
        QCOMPARE(server_->requests().size(), 1);
        QVERIFY(server_->requests().first().contains("User-Agent: QuarloClipboardManager/2.0.1\r\n"));
        // Header names are case-insensitive, hence the lower-casing before the search.
        QVERIFY(!server_->requests().first().toLower().contains("cookie"));
    }

    void theSizeCapHolds_data() {
        QTest::addColumn<HttpAnswer>("answer");
        QTest::addColumn<bool>("ok");
        QTest::newRow("exactly the cap") << complete(list_of_size(MAX_SUPPORTERS_RESPONSE_BYTES)) << true;
        QTest::newRow("one byte over") << complete(list_of_size(MAX_SUPPORTERS_RESPONSE_BYTES + 1)) << false;
        // This body opens a list and never finishes it. The expected error is the one about size,
        // so the download has to be stopped by the cap and not by the timeout.
        HttpAnswer endless;
        endless.kind = HttpAnswer::Kind::Endless;
        endless.body = "{\"supporters\": [\"";
        QTest::newRow("endless") << endless << false;
    }
    void theSizeCapHolds() {
        QFETCH(HttpAnswer, answer);
        QFETCH(bool, ok);
        server_->answer(answer);
        // With the cache switched off, a refused download shows up as a plain failure with its own
        // error.
        SupportersFetchOptions request = options();
        request.use_cache = false;
        const SupportersResult result = fetch_supporters(request);
        QCOMPARE(result.ok, ok);
        if (ok) {
            QCOMPARE(result.supporters, QStringList{QStringLiteral("Ada")});
        } else {
            QCOMPARE(result.error, QStringLiteral("Supporters response is too large."));
            QVERIFY(!QFile::exists(cache_));
        }
    }

    // A usable cache turns each kind of failure into an ok result marked as cached. Without one,
    // or with one that cannot be parsed, both flags are false.
    void failedDownloadsFallBackToTheCache_data() {
        QTest::addColumn<QByteArray>("cache");  // null: no cache file
        QTest::addColumn<HttpAnswer>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("cached");
        const QByteArray good = R"({"updated_at": "2026-11-30", "supporters": ["Ada", "Zoë"], "note": ""})";
        HttpAnswer mute;
        // A silent server stands for being offline, so these rows last until the one-second
        // timeout from options().
        mute.kind = HttpAnswer::Kind::Silent;
        QTest::newRow("offline with a cache") << good << mute << true << true;
        QTest::newRow("offline without a cache") << QByteArray() << mute << false << false;
        QTest::newRow("offline with a damaged cache") << QByteArray("{\"supporters\": [") << mute << false << false;
        // The byte c3 opens a two-byte UTF-8 sequence, but 28 is not a valid second byte.
        QTest::newRow("invalid UTF-8 with a cache")
            << good << complete("{\"supporters\": [\"\xc3\x28\"]}") << true << true;
        // The body "{}" would be accepted as a document without a list, so it is the status alone
        // that makes this download fail.
        QTest::newRow("404 with a cache") << good << complete("{}", 404) << true << true;
        QTest::newRow("too large with a cache") << good << complete(list_of_size(MAX_SUPPORTERS_RESPONSE_BYTES + 1))
                                                << true << true;
    }
    void failedDownloadsFallBackToTheCache() {
        QFETCH(QByteArray, cache);
        QFETCH(HttpAnswer, answer);
        QFETCH(bool, ok);
        QFETCH(bool, cached);
        if (!cache.isNull())
            test::writeFile(cache_, cache);
        server_->answer(answer);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Supporters fetch failed: .+")));
        const SupportersResult result = fetch_supporters(options());
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.cached, cached);
        // The error stays filled in even when the cache supplied the names, so ok together with a
        // non-empty error means a fallback.
        QVERIFY(!result.error.isEmpty());
        QVERIFY(!result.error.startsWith(QStringLiteral("Supporters cache")));  // the download's failure
        if (ok) {
            QCOMPARE(result.supporters, (QStringList{QStringLiteral("Ada"), QStringLiteral("Zoë")}));
            QCOMPARE(result.updated_at, QStringLiteral("2026-11-30"));
        } else {
            QVERIFY(result.supporters.isEmpty());
        }
        // A failed download never touches the cache.
        QCOMPARE(QFile::exists(cache_), !cache.isNull());
        // The comparison is byte for byte, so rewriting the same names in another layout would
        // fail too.
        if (!cache.isNull())
            QCOMPARE(test::readFile(cache_), cache);
    }

    // A direct load marks its result as cached even when it fails, whereas a failed fetch with no
    // usable cache reports cached as false.
    void anUnreadableCacheSaysWhy() {
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Supporters cache read failed: ")));
        const SupportersResult missing = load_cached_supporters(cache_);
        QVERIFY(!missing.ok);
        QVERIFY(missing.cached);
        QVERIFY(!missing.error.isEmpty());
        // This is valid JSON with the wrong root, so the file is read and parsed before the
        // supporters check refuses it.
        test::writeFile(cache_, "[1, 2]");
        QTest::ignoreMessage(QtDebugMsg, "Supporters cache read failed: Supporters JSON root must be an object.");
        QCOMPARE(load_cached_supporters(cache_).error, QStringLiteral("Supporters JSON root must be an object."));
    }

    // Only the error is set, so ok keeps its default. Saving such a result must leave the earlier
    // list byte for byte as it was.
    void aFailedResultIsNeverCached() {
        test::writeFile(cache_, R"({"supporters": ["Ada"]})");
        SupportersResult failed;
        failed.error = QStringLiteral("offline");
        save_supporters_cache(failed, cache_);
        QCOMPARE(test::readFile(cache_), QByteArray(R"({"supporters": ["Ada"]})"));
    }

    // Six threads fetch five times each and save to the same file, while the test's own thread
    // keeps loading it.
    void overlappingDownloadsLeaveOneValidCache() {
        QStringList many = names(400, QStringLiteral("Supporter "));
        QVariantMap document{{QStringLiteral("supporters"), many}};
        server_->answer(complete(json::dump(document)));
        std::vector<std::unique_ptr<QThread>> threads;
        std::atomic<int> good{0};
        for (int i = 0; i < 6; ++i) {
            // The lambda captures by reference, so the locals it uses must last until the threads
            // are done. The counter is atomic because the threads increment it concurrently.
            threads.emplace_back(QThread::create([&] {
                for (int round = 0; round < 5; ++round) {
                    if (fetch_supporters(options()).ok)
                        ++good;
                }
            }));
            threads.back()->start();
        }
        // Meanwhile a reader only ever sees a whole list.
        QElapsedTimer clock;
        // The clock limits the reading loop to 20 seconds, so a stuck download cannot keep it
        // spinning.
        clock.start();
        bool all_done = false;
        while (!all_done && clock.elapsed() < 20000) {
            // Until the first save there is no file, and that is not a failure. Once it exists,
            // each load must succeed with all 400 names; a half-written file would fail one of the
            // two checks.
            if (QFile::exists(cache_)) {
                const SupportersResult seen = load_cached_supporters(cache_);
                QVERIFY2(seen.ok, qPrintable(seen.error));
                QCOMPARE(seen.supporters.size(), 400);
            }
            all_done = std::all_of(threads.begin(), threads.end(), [](const auto& t) { return t->isFinished(); });
        }
        // The threads have to end before the count is compared and before their QThread objects
        // are destroyed.
        for (auto& thread : threads)
            thread->wait();
        // Six threads times five rounds: each of the 30 downloads must succeed.
        QCOMPARE(good.load(), 30);
        QCOMPARE(load_cached_supporters(cache_).supporters, many);
        QVERIFY(!QFile::exists(cache_ + QStringLiteral(".tmp")));
    }

    // The three outcomes are a fresh download, a failed one with a cache to fall back on, and a
    // failed one without.
    void startupFetchLogsItsOutcome_data() {
        QTest::addColumn<QByteArray>("cache");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("line");
        QTest::newRow("refreshed") << QByteArray() << true << "Supporters cache refreshed on startup.";
        QTest::newRow("cache used") << QByteArray(R"({"supporters": ["Ada"]})") << false
                                    << "Supporters cache used after startup fetch failed.";
        QTest::newRow("nothing") << QByteArray() << false << "Supporters unavailable on startup and no cache exists.";
    }
    void startupFetchLogsItsOutcome() {
        QFETCH(QByteArray, cache);
        QFETCH(bool, online);
        QFETCH(QString, line);
        if (!cache.isNull())
            test::writeFile(cache_, cache);
        // Offline is played by status 500 here, which fails at once instead of running into the
        // timeout.
        server_->answer(complete(online ? R"({"supporters": ["Ada"]})" : "{}", online ? 200 : 500));
        // Registered before the fetch starts, since the line may come at any moment after that.
        // QTest fails the test if it never does.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(line));
        SupportersStartupFetch fetch(options());
        // The second start() must do nothing, which the request count of one confirms.
        fetch.start();
        fetch.start();
        QTRY_VERIFY(server_->requests().size() == 1);
        QTest::qWait(300);  // the line comes from the fetch's own thread
        // Counted again after the wait, so that a late second request is caught as well.
        QCOMPARE(server_->requests().size(), 1);
    }

    void stoppingTheStartupFetchNeverWaitsForTheServer() {
        HttpAnswer mute;
        mute.kind = HttpAnswer::Kind::Silent;
        server_->answer(mute);
        SupportersFetchOptions request = options();
        // Far above the one-second limit checked below, so the test can pass only if destruction
        // cuts the request short rather than waiting for the timeout.
        request.timeout = 30s;
        auto fetch = std::make_unique<SupportersStartupFetch>(request);
        fetch->start();
        // Waits until the server has the connection, so that the fetch is destroyed in the middle
        // of a request and not before it began.
        QTRY_VERIFY(server_->connections() == 1);
        QElapsedTimer clock;
        clock.start();
        fetch.reset();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!QFile::exists(cache_));
    }

private:
    // Valid only after init(), because it reads server_ and cache_. It changes nothing, and the
    // overlapping downloads call it from several threads. Tests adjust the returned copy when they
    // need another timeout or no cache.
    SupportersFetchOptions options() const {
        SupportersFetchOptions out;
        out.url = server_->url(LIST_PATH);
        out.timeout = 1s;
        out.cache_file = cache_;
        return out;
    }

    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<test::LocalHttpServer> server_;
    QString cache_;
};

}  // namespace test_supporters

QUARLO_TEST_GUILESS_MAIN(test_supporters::TestSupporters)
#include "test_supporters.moc"
