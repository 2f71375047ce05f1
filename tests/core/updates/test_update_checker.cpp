/*
 * Runs version comparison, feed download and scheduled checks against a local HTTP server, so no
 * test needs a real host. Direct tests pass options to fetch_latest_update(), which returns a
 * result for failures as well as successes. Manager tests start work through check_now() or
 * start() and read the outcome from check_finished, so they need a running event loop. Server,
 * settings file and environment are rebuilt for every test and every data row, so a canned answer
 * must be set before the check that is meant to receive it.
 */
#include "core/updates/update_checker.h"
#include "core/updates/update_manager.h"
#include "support/local_http_server.h"
#include "support/test_environment.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <chrono>
#include <memory>
#include "support/test_suite.h"

namespace test_update_checker {

using namespace quarlo;
using namespace std::chrono_literals;
using test::HttpAnswer;

namespace {

// Serves both as the path requested from the local server and as the expected path in the address
// update_feed_url() builds, so a change to the feed location has to be made here too.
const QString FEED_PATH = QStringLiteral("/updates/quarlo-clipboard-manager/latest.json");

// A feed document of exactly `size` bytes naming `version`.
QByteArray feed_of_size(const QByteArray& version, qsizetype size) {
    // The padding makes up whatever the fixed text leaves over. For version 2.0.2 the head is 36
    // bytes and the tail 2, so a size of 100 gets 62 filler characters. The size must not be
    // smaller than head and tail together.
    const QByteArray head = "{\"latest_version\": \"" + version + "\", \"pad\": \"";
    const QByteArray tail = "\"}";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// Sets only status and body; the other fields keep their defaults, which the rows for endless or
// silent servers override on their own HttpAnswer.
HttpAnswer complete(const QByteArray& body, int status = 200) {
    HttpAnswer answer;
    answer.status = status;
    answer.body = body;
    return answer;
}

}  // namespace

// Qt Test calls each private slot as a test. A slot named like a test plus _data fills the table
// that QFETCH reads, and the test then runs once per row.
class TestUpdateChecker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row. The environment comes
    // first because the settings paths are taken from it.
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        settings_ = std::make_unique<ConfigManager>(env_->path(QStringLiteral("config.json")),
                                                    env_->path(QStringLiteral("install_defaults.json")));
        server_ = std::make_unique<test::LocalHttpServer>();
    }
    // Takes things down in reverse order, so the settings object is gone before the environment
    // that supplied its paths.
    void cleanup() {
        server_.reset();
        settings_.reset();
        env_.reset();
    }

    void versionsCompare_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("order");
        QTest::newRow("equal") << "2.0.1" << "2.0.1" << 0;
        QTest::newRow("missing pieces are zero") << "2.0" << "2.0.0" << 0;
        // Digits within one dotted piece are joined: "1-rc2" becomes 12, which is greater than 1.
        // A release candidate therefore ranks above the plain release, and the feed test below
        // relies on the same outcome.
        QTest::newRow("release candidate piece") << "2.0.1-rc2" << "2.0.1" << 1;
        QTest::newRow("digits inside a piece") << "1b3" << "13" << 0;
        // A piece with no digits counts as zero, as does a missing piece or an empty text.
        QTest::newRow("piece without digits") << "2.beta" << "2.0" << 0;
        QTest::newRow("empty text") << "" << "0" << 0;
        QTest::newRow("numeric, not textual") << "2.10" << "2.9" << 1;
        QTest::newRow("older") << "1.9.9" << "2.0" << -1;
        QTest::newRow("leading zeros") << "2.010" << "2.10" << 0;
        // 25 digits do not fit a 64-bit integer, so pieces of this length cannot be compared by
        // converting them to a built-in number.
        QTest::newRow("25 digits beat 24") << "1000000000000000000000000" << "999999999999999999999999" << 1;
        QTest::newRow("long equal pieces") << "98765432109876543210987654321" << "098765432109876543210987654321" << 0;
    }
    void versionsCompare() {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, order);
        QCOMPARE(compare_versions(left, right), order);
        // Swapping the sides must flip the sign and nothing else, which also pins the results to
        // exactly -1, 0 and 1.
        QCOMPARE(compare_versions(right, left), -order);
    }

    void destinationFollowsTheChannel_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("destination");
        QTest::newRow("store") << "store" << store_url();
        // The channel is matched without regard to case or surrounding blanks. Whatever is not the
        // store, including an empty channel, leads to the website.
        QTest::newRow("store in capitals with blanks") << "  STORE " << store_url();
        QTest::newRow("exe") << "exe" << website_url();
        QTest::newRow("empty") << "" << website_url();
    }
    void destinationFollowsTheChannel() {
        QFETCH(QString, channel);
        QFETCH(QString, destination);
        QCOMPARE(update_destination(channel), destination);
    }

    void thisBuildIsNeverAStoreInstall() {
        QCOMPARE(detect_install_channel(), QStringLiteral("exe"));
        QCOMPARE(website_url(), QString::fromLatin1(PRODUCT_PAGE_URL));
        QVERIFY(store_url().startsWith(QStringLiteral("ms-windows-store://pdp/?ProductId=")));
    }

    void withoutAWebHostNothingIsAsked() {
        QCOMPARE(default_update_url(), QString());
        QCOMPARE(update_feed_url(QStringLiteral("example.org")),
                 QStringLiteral("https://example.org") + FEED_PATH);
        // An expected message that never arrives fails the test, so this also checks that the
        // failure is logged. It has to be registered before the call that logs it.
        QTest::ignoreMessage(QtDebugMsg, "Update check failed: No web host is configured.");
        UpdateFetchOptions request = options();
        // With no address in the request, the fetch falls back to the default one, which is empty
        // in this build, and reports that as an error result.
        request.update_url.reset();
        const UpdateCheckResult result = fetch_latest_update(request);
        QVERIFY(!result.ok);
        QCOMPARE(result.error, QStringLiteral("No web host is configured."));
    }

    void feedVersionsAreCompared_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("available");
        QTest::newRow("same") << "2.0.1" << QByteArray(R"({"latest_version": "2.0.1"})") << "2.0.1" << false;
        QTest::newRow("older") << "2.0.1" << QByteArray(R"({"latest_version": "1.9.0"})") << "1.9.0" << false;
        // Blanks around the version are trimmed before it is compared and reported, and unknown
        // keys such as notes do no harm.
        QTest::newRow("newer") << "2.0.1" << QByteArray(R"({"latest_version": " 2.0.2 ", "notes": [1]})") << "2.0.2" << true;
        QTest::newRow("release candidate") << "2.0.1" << QByteArray(R"({"latest_version": "2.0.1-rc2"})") << "2.0.1-rc2" << true;
        // The versions compare as equal, yet the result reports the feed's own spelling, "2.0",
        // not a padded form.
        QTest::newRow("2.0 against 2.0.0") << "2.0.0" << QByteArray(R"({"latest_version": "2.0"})") << "2.0" << false;
        // A JSON number is accepted and turned into text, so 3 is reported as "3". The failure
        // table shows that true and null are not.
        QTest::newRow("a number") << "2.0.1" << QByteArray(R"({"latest_version": 3})") << "3" << true;
    }
    void feedVersionsAreCompared() {
        QFETCH(QString, current);
        QFETCH(QByteArray, feed);
        QFETCH(QString, latest);
        QFETCH(bool, available);
        server_->answer(complete(feed));
        UpdateFetchOptions request = options();
        request.current_version = current;
        const UpdateCheckResult result = fetch_latest_update(request);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.current_version, current);
        QCOMPARE(result.latest_version, latest);
        QCOMPARE(result.update_available, available);
        QVERIFY(!result.skipped);
        QCOMPARE(result.channel, QStringLiteral("exe"));
        QCOMPARE(result.update_url, website_url());
        // The time stamp must parse as an ISO date and end in Z, which marks it as UTC.
        QVERIFY(QDateTime::fromString(result.checked_at, Qt::ISODate).isValid());
        QVERIFY(result.checked_at.endsWith(QLatin1Char('Z')));
    }

    void theRequestCarriesNothingOfTheUser() {
        server_->answer(complete(R"({"latest_version": "2.0.1"})"));
        // Builds the address with the production function so that its path is tested as well. That
        // function yields https, and server_ speaks plain http, hence the change of scheme.
        QUrl url(update_feed_url(QStringLiteral("127.0.0.1:%1").arg(server_->port())));
        url.setScheme(QStringLiteral("http"));
        UpdateFetchOptions request = options();
        request.update_url = url.toString();
        QVERIFY(fetch_latest_update(request).ok);
        QCOMPARE(server_->requests().size(), 1);
        // The first line is the request line and the rest are headers. Splitting at the line feed
        // leaves a carriage return on each line, which the later trimmed() calls remove.
        const QList<QByteArray> lines = server_->requests().first().trimmed().split('\n');
        QCOMPARE(lines.first().trimmed(), "GET " + FEED_PATH.toLatin1() + " HTTP/1.1");
        QStringList names;
        for (const QByteArray& line : lines.mid(1)) {
            const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
            const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
            names.append(QString::fromLatin1(name));
            if (name == "user-agent")
                QCOMPARE(value, QByteArray("QuarloClipboardManager/2.0.1"));
            if (name == "accept-language")
                QCOMPARE(value, QByteArray("*"));
        }
        // The value check in the loop does nothing when the header is absent, so its presence
        // needs a check of its own. Accept-Language may be missing, but if sent it must be "*".
        QVERIFY(names.contains(QStringLiteral("user-agent")));
        for (const char* refused : {"cookie", "content-length", "authorization", "referer"})
            QVERIFY2(!names.contains(QLatin1String(refused)), refused);
        QCOMPARE(server_->request_bodies().first(), QByteArray());
    }

    void failuresAreResultsNeverDialogs_data() {
        QTest::addColumn<HttpAnswer>("answer");
        QTest::addColumn<QString>("error");  // empty: any text
        // The bytes ff and fe never occur in valid UTF-8. The version before them is readable, so
        // the row shows that the whole body is checked, not just the part in use.
        const QByteArray bad_utf8 = "{\"latest_version\": \"2.0.2\", \"x\": \"\xff\xfe\"}";
        // The cap is inclusive: a body of exactly the maximum size succeeds and one more byte
        // fails.
        QTest::newRow("exactly the cap") << complete(feed_of_size("2.0.2", MAX_UPDATE_RESPONSE_BYTES)) << QString();
        QTest::newRow("one byte over") << complete(feed_of_size("2.0.2", MAX_UPDATE_RESPONSE_BYTES + 1))
                                       << "Update response is too large.";
        // Without a declared length the size cannot be known beforehand, so the limit has to act
        // on the bytes as they arrive.
        HttpAnswer endless;
        endless.kind = HttpAnswer::Kind::Endless;
        endless.body = "{\"latest_version\": \"2.0.2\", \"pad\": \"";
        QTest::newRow("endless, no length") << endless << "Update response is too large.";
        HttpAnswer overstated = endless;
        overstated.content_length = 100 * MAX_UPDATE_RESPONSE_BYTES;
        QTest::newRow("endless under a large length") << overstated << "Update response is too large.";
        // The declared length is far below what the server sends. The wording of the error is left
        // open; what counts is that the check fails.
        HttpAnswer understated = endless;
        understated.content_length = 100;
        QTest::newRow("endless under a small length") << understated << QString();
        // The body names a newer version on purpose: an error status must win over a usable
        // document.
        QTest::newRow("404") << complete(R"({"latest_version": "9"})", 404) << QString();
        QTest::newRow("500") << complete(R"({"latest_version": "9"})", 500) << QString();
        QTest::newRow("array") << complete(R"(["2.0.2"])") << "Update response is not a JSON object.";
        QTest::newRow("version missing") << complete(R"({"version": "2.0.2"})") << "latest_version is missing.";
        QTest::newRow("version blank") << complete(R"({"latest_version": "  "})") << "latest_version is missing.";
        QTest::newRow("version null") << complete(R"({"latest_version": null})") << "latest_version is missing.";
        QTest::newRow("version true") << complete(R"({"latest_version": true})") << "latest_version is missing.";
        QTest::newRow("invalid UTF-8") << complete(bad_utf8) << "Update response is not valid UTF-8.";
        // Nesting this deep would exhaust the stack of a parser that recurses without a limit. The
        // check must come back with an ordinary error.
        QTest::newRow("100000 nested brackets")
            << complete(QByteArray(100000, '[') + QByteArray(100000, ']')) << QString();
        QTest::newRow("not JSON") << complete("<html>hello</html>") << QString();
        // Here and in the next row the server stops sending, so only the time-out from options()
        // can end the request.
        HttpAnswer silence;
        silence.kind = HttpAnswer::Kind::HeadersThenSilence;
        silence.content_length = 100;
        QTest::newRow("headers then silence") << silence << QString();
        HttpAnswer mute;
        mute.kind = HttpAnswer::Kind::Silent;
        QTest::newRow("accepts, never answers") << mute << QString();
    }
    void failuresAreResultsNeverDialogs() {
        QFETCH(HttpAnswer, answer);
        QFETCH(QString, error);
        server_->answer(answer);
        QElapsedTimer clock;
        clock.start();
        // One row of the table is a success. It is picked out by its tag, so renaming the row
        // means changing this text too.
        const bool accepted = QByteArray(QTest::currentDataTag()) == "exactly the cap";
        // Registered for failing rows only, because the accepted row logs no failure and an unmet
        // expectation would fail it.
        if (!accepted)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Update check failed: .+")));
        const UpdateCheckResult result = fetch_latest_update(options());
        // Leaves ample room above the 1 s time-out for slow machines while still catching a
        // request that hangs.
        QVERIFY2(clock.elapsed() < 5000, "the time-out is 1 s");
        QCOMPARE(result.ok, accepted);
        if (accepted) {
            QCOMPARE(result.latest_version, QStringLiteral("2.0.2"));
            return;
        }
        QVERIFY(!result.error.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(result.error, error);
        // A failed result carries no version and no address to offer, but still tells which
        // version and channel made the check.
        QCOMPARE(result.latest_version, QString());
        QCOMPARE(result.update_url, QString());
        QCOMPARE(result.current_version, QStringLiteral("2.0.1"));
        QCOMPARE(result.channel, QStringLiteral("exe"));
        QVERIFY(!result.update_available && !result.skipped);
    }

    void aSelfSignedCertificateFails() {
        test::LocalHttpServer tls(QStringLiteral(UPDATES_FIXTURES "/self_signed_cert.pem"),
                                  QStringLiteral(UPDATES_FIXTURES "/self_signed_key.pem"));
        tls.answer(complete(R"({"latest_version": "9.0"})"));
        UpdateFetchOptions request = options();
        request.update_url = tls.url(FEED_PATH);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Update check failed: .*[Cc]ertificate")));
        const UpdateCheckResult result = fetch_latest_update(request);
        QVERIFY(!result.ok);
        // The first letter is left out so that both "Certificate" and "certificate" match.
        QVERIFY2(result.error.contains(QStringLiteral("ertificate")), qPrintable(result.error));
        // The connection has to break off during the TLS handshake, before any HTTP request is
        // sent.
        QCOMPARE(tls.requests().size(), 0);
    }

    void refusedAddresses_data() {
        QTest::addColumn<QString>("url");
        // Plain http is refused for a foreign host only; the other tests use it with the local
        // server. The ftp row shows that a loopback address does not excuse another scheme.
        QTest::newRow("plain http to another host") << "http://example.org/latest.json";
        QTest::newRow("another scheme") << "ftp://127.0.0.1/latest.json";
        QTest::newRow("no host") << "https:///latest.json";
    }
    void refusedAddresses() {
        QFETCH(QString, url);
        UpdateFetchOptions request = options();
        request.update_url = url;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Update check failed: Refused address")));
        QVERIFY(!fetch_latest_update(request).ok);
    }

    void noRedirectFromHttpsToHttp() {
        // Trusted here only, so that the TLS server's redirect is what fails.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificates(QStringLiteral(UPDATES_FIXTURES "/self_signed_cert.pem"));
        QSslConfiguration::setDefaultConfiguration(trusting);
        // The default configuration is shared by the whole process, and a failing QVERIFY returns
        // early. The guard puts the old one back on every way out, so later tests do not trust the
        // certificate.
        const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(before); });
        test::LocalHttpServer tls(QStringLiteral(UPDATES_FIXTURES "/self_signed_cert.pem"),
                                  QStringLiteral(UPDATES_FIXTURES "/self_signed_key.pem"));
        tls.answer(complete(R"({"latest_version": "9.0"})"));
        UpdateFetchOptions trusted = options();
        trusted.update_url = tls.url(FEED_PATH);
        // Proves that the certificate is accepted now. Without this step the failure further down
        // could be a TLS error and would say nothing about the redirect.
        QVERIFY2(fetch_latest_update(trusted).ok, "the trusted server answers");
        HttpAnswer redirect = complete({}, 302);
        redirect.extra_headers = "Location: " + server_->url(FEED_PATH).toLatin1() + "\r\n";
        tls.answer(redirect);
        // The redirect target holds a valid feed, so following it would make the check succeed and
        // the test fail. The connection count then shows that it was not even contacted.
        server_->answer(complete(R"({"latest_version": "9.0"})"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Update check failed: ")));
        QVERIFY(!fetch_latest_update(trusted).ok);
        QCOMPARE(server_->connections(), 0);
    }

    void theSkippedVersionHoldsOnlyForAutomaticChecks_data() {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("skipped_version");
        QTest::addColumn<bool>("offered");
        QTest::newRow("automatic, skipped") << false << "2.0.2" << false;
        QTest::newRow("manual, skipped") << true << "2.0.2" << true;
        QTest::newRow("automatic, an older skip") << false << "2.0.1.5" << true;
    }
    void theSkippedVersionHoldsOnlyForAutomaticChecks() {
        QFETCH(bool, manual);
        QFETCH(QString, skipped_version);
        QFETCH(bool, offered);
        server_->answer(complete(R"({"latest_version": "2.0.2"})"));
        UpdateManager manager(manager_options());
        manager.skip_version(skipped_version);
        QCOMPARE(settings_->get(keys::SKIP_UPDATE_VERSION).toString(), skipped_version);
        QSignalSpy finished(&manager, &UpdateManager::check_finished);
        QSignalSpy available(&manager, &UpdateManager::update_available);
        QVERIFY(!manager.last_result());
        // Returns true once a check has been started; the result comes later through the signal.
        QVERIFY(manager.check_now(manual));
        QVERIFY(finished.wait(5000));
        // Gives a second check_finished or a late update_available time to arrive, so that the
        // counts below mean something.
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        // The signal carries the result first and the manual flag second.
        const auto result = finished.first().at(0).value<UpdateCheckResult>();
        QCOMPARE(finished.first().at(1).toBool(), manual);
        QCOMPARE(result.update_available, offered);
        // A version held back is reported as skipped and not as available, so exactly one of the
        // two flags is set in these rows.
        QCOMPARE(result.skipped, !offered);
        QCOMPARE(available.size(), offered ? 1 : 0);
        QCOMPARE(manager.last_result()->latest_version, QStringLiteral("2.0.2"));
    }

    void anEmptySkipIsIgnored() {
        UpdateManager manager(manager_options());
        manager.skip_version(QStringLiteral("2.0.2"));
        // An empty version must not wipe the skip stored before it.
        manager.skip_version(QString());
        QCOMPARE(settings_->get(keys::SKIP_UPDATE_VERSION).toString(), QStringLiteral("2.0.2"));
    }

    void startChecksAtOnceThenPerInterval() {
        server_->answer(complete(R"({"latest_version": "2.0.1"})"));
        UpdateManagerOptions setup = manager_options();
        setup.interval_ms = 300;
        UpdateManager manager(setup);
        QSignalSpy finished(&manager, &UpdateManager::check_finished);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Update manager started: url=http://127.0.0.1:\\d+/updates/quarlo-clipboard-manager/latest.json startup_check=true interval_ms=300$")));
        manager.start();
        // A second start must do no harm while the manager is already started.
        manager.start();
        QVERIFY(finished.wait(2000));
        // Checks made by start() count as automatic, so a skipped version applies to them.
        QVERIFY(finished.first().at(1).toBool() == false);
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() >= 2, 3000);
        manager.stop();
        // Lets a check already under way report before the count is taken. The 700 ms after that
        // span two intervals of 300 ms, so a timer still running would show up.
        QTest::qWait(100);
        const qsizetype stopped_at = finished.size();
        QTest::qWait(700);
        QCOMPARE(finished.size(), stopped_at);
    }

    void aCheckWaitingOnASilentServerHoldsNothingUp() {
        HttpAnswer mute;
        mute.kind = HttpAnswer::Kind::Silent;
        server_->answer(mute);
        UpdateManagerOptions setup = manager_options();
        // Much longer than the test itself, so the request is still open at each step below and
        // cannot end by timing out.
        setup.timeout = 30s;
        auto manager = std::make_unique<UpdateManager>(setup);
        QSignalSpy finished(manager.get(), &UpdateManager::check_finished);
        QVERIFY(manager->check_now(true));
        int ticks = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, this, [&] { ++ticks; });
        // At 5 ms per beat the 300 ms wait has room for about 60 ticks. Asking for only 20
        // tolerates a busy machine but still fails if the check blocks the event loop.
        beat.start(5);
        QTRY_VERIFY(server_->connections() == 1);
        QTest::qWait(300);
        QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
        // Only one check runs at a time; further calls are turned down, whether manual or not.
        QVERIFY(!manager->check_now(false));
        QVERIFY(!manager->check_now(true));
        QElapsedTimer clock;
        clock.start();
        // Destroying the manager must drop the open request instead of waiting out its 30 s, and
        // must not emit check_finished afterwards.
        manager.reset();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(50);
        QCOMPARE(finished.size(), 0);
    }

    void stopLetsARunningCheckFinish() {
        HttpAnswer silence;
        silence.kind = HttpAnswer::Kind::HeadersThenSilence;
        silence.content_length = 10;
        server_->answer(silence);
        UpdateManager manager(manager_options());
        QSignalSpy finished(&manager, &UpdateManager::check_finished);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Update manager started")));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Update check failed: ")));
        manager.start();
        // Waits until the request has reached the server, so that stop() falls in the middle of a
        // check.
        QTRY_VERIFY(server_->connections() == 1);
        manager.stop();
        // stop() ends the schedule, not the running check, which still reports its time-out.
        QVERIFY(finished.wait(5000));
        QVERIFY(!finished.first().at(0).value<UpdateCheckResult>().ok);
        // Once that check is over the manager takes a new manual one, even though it has been
        // stopped.
        QVERIFY(manager.check_now(true));
    }

private:
    // Leaves current_version at its default, which the tests expect to be 2.0.1. The settings
    // pointer is borrowed from settings_.
    UpdateFetchOptions options() const {
        UpdateFetchOptions out;
        out.update_url = server_->url(FEED_PATH);
        out.timeout = 1s;
        out.settings = settings_.get();
        return out;
    }
    // The manager borrows settings_ too. Each test's manager is gone when the test function
    // returns, before cleanup() deletes the settings.
    UpdateManagerOptions manager_options() const {
        UpdateManagerOptions out;
        out.update_url = server_->url(FEED_PATH);
        out.timeout = 1s;
        out.settings = settings_.get();
        return out;
    }

    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> settings_;
    std::unique_ptr<test::LocalHttpServer> server_;
};

}  // namespace test_update_checker

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// declaration.
QUARLO_TEST_GUILESS_MAIN(test_update_checker::TestUpdateChecker)
#include "test_update_checker.moc"
