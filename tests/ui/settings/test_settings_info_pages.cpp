// The About, Updates & Contact and Supporters pages in a build with a web host and in one
// without, with the update check and the supporters list served by a local server.

#include "core/updates/update_manager.h"
#include "platform/fake/fake_desktop_opener.h"
#include "settings_fixture.h"
#include "support/local_http_server.h"
#include "utils/constants.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include "support/test_suite.h"

namespace test_settings_info_pages {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// A label that is not there gives a marker text, so a comparison with the expected text fails and
// prints it instead of crashing on a null pointer.
QString label_text(QWidget* root, const QString& name) {
    const auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : u"<missing>"_s;
}

// Sets the body alone and leaves the answer's other fields at their defaults.
test::HttpAnswer feed(const QByteArray& body) {
    test::HttpAnswer answer;
    answer.body = body;
    return answer;
}

// A "web_host" column: a build without a web host and one with.
void add_build_rows() {
    QTest::addColumn<bool>("web_host");
    QTest::newRow("without a web host") << false;
    QTest::newRow("with a web host") << true;
}

// Status 503 makes the download fail although the server was reached, which sends the Supporters
// page to its cache or, with none, to its "unavailable" text.
test::HttpAnswer unavailable() {
    test::HttpAnswer answer;
    answer.status = 503;
    return answer;
}

// Collects the supporter labels, which all share one object name. A label not set to plain text
// puts an extra "<rich>" before its own text, so Ada in such a label gives two entries and the
// comparison with the expected list fails.
QStringList supporter_names(QWidget* root) {
    QStringList names;
    for (QLabel* label : root->findChildren<QLabel*>(u"settingsSupporter"_s)) {
        if (label->textFormat() != Qt::PlainText)
            names << u"<rich>"_s;
        names << label->text();
    }
    return names;
}

}  // namespace

// Drives the info pages through real SettingsWindow objects and finds their widgets by object
// name. Downloads go to a LocalHttpServer, whose address reaches the page through the
// SettingsServices copy or the UpdateManager options, and results arrive while the QTRY macros run
// the event loop. Sections are fetched by index here: 12 is About, 13 Updates and 14 Supporters,
// so a change in the order of sections has to be followed in these numbers.
class TestSettingsInfoPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        // Some expected texts are English literals, such as "Not checked yet", so the language is
        // fixed.
        i18n::init(paths::locale_dir(), u"en"_s);
        fixture_ = std::make_unique<test::SettingsFixture>();
    }
    void cleanup() { fixture_.reset(); }

    // With no update manager in the services the page still opens and shows its idle texts; the
    // button then answers with a message instead of starting a check.
    void withoutManagerTheUpdatesPageIsIdle() {
        auto window = fixture_->window();
        window->show_section(u"updates"_s);
        QWidget* page = window->section_page(13);
        QCOMPARE(label_text(page, u"settingsCurrentVersion"_s), QString::fromLatin1(APP_VERSION));
        QCOMPARE(label_text(page, u"settingsLatestVersion"_s), i18n::get(u"common.unknown"_s));
        QCOMPARE(label_text(page, u"settingsLastChecked"_s), u"Not checked yet"_s);
        QCOMPARE(label_text(page, u"settingsUpdateStatus"_s), i18n::get(u"settings.update_status_idle"_s));
        test::button_named(page, u"settingsCheckUpdates"_s)->click();
        QCOMPARE(label_text(page, u"settingsUpdateStatus"_s), i18n::get(u"settings.update_checker_unavailable"_s));
    }

    void aManualCheckShowsTheLatestVersion() {
        test::LocalHttpServer server;
        // 2.1.0 is newer than the running program, so the check has to end in "available".
        server.answer(feed(R"({"latest_version": "2.1.0"})"));
        // The server and the manager are declared before the window, so the window that points to
        // the manager is destroyed first.
        UpdateManager manager(options(server));
        SettingsServices services = fixture_->services();
        services.update_manager = &manager;
        SettingsWindow window(fixture_->callbacks(), services);
        window.show_section(u"updates"_s);
        QWidget* page = window.section_page(13);
        auto* check = test::button_named(page, u"settingsCheckUpdates"_s);
        check->click();
        // Read straight after the click, before the test waits for the answer, so the page must
        // switch to "checking" at once.
        QCOMPARE(label_text(page, u"settingsUpdateStatus"_s), i18n::get(u"settings.update_status_checking"_s));
        QVERIFY(!check->isEnabled());
        // The button being enabled again marks the end of the check, and the texts below are read
        // only after it.
        QTRY_VERIFY_WITH_TIMEOUT(check->isEnabled(), 10000);
        QCOMPARE(label_text(page, u"settingsLatestVersion"_s), u"2.1.0"_s);
        // The page puts the version between left-to-right isolate marks, so the expected text
        // carries them too.
        QCOMPARE(label_text(page, u"settingsUpdateStatus"_s),
                 i18n::get(u"settings.update_status_available"_s, {{u"version"_s, u"\u20662.1.0\u2069"_s}}));
        // The stamp of the check arrived; how a time is written is looked at elsewhere.
        QVERIFY(label_text(page, u"settingsLastChecked"_s) != u"Not checked yet"_s);
        // Ends the manager's work while the server and the window still exist.
        manager.shutdown();
    }

    void anAutomaticCheckOfASkippedVersion() {
        test::LocalHttpServer server;
        server.answer(feed(R"({"latest_version": "2.1.0"})"));
        UpdateManagerOptions setup = options(server);
        // No delay, so start() leads to the automatic check right away instead of after the hour
        // that options() sets.
        setup.initial_delay_ms = 0;
        UpdateManager manager(setup);
        // Skipped before the check starts. The same feed without this call gives "available", as
        // in the manual check above.
        manager.skip_version(u"2.1.0"_s);
        SettingsServices services = fixture_->services();
        services.update_manager = &manager;
        SettingsWindow window(fixture_->callbacks(), services);
        window.show_section(u"updates"_s);
        // The window is hidden: the page follows the check anyway.
        manager.start();
        QTRY_COMPARE_WITH_TIMEOUT(label_text(window.section_page(13), u"settingsUpdateStatus"_s),
                                  i18n::get(u"settings.update_status_skipped"_s, {{u"version"_s, u"\u20662.1.0\u2069"_s}}),
                                  10000);
        manager.shutdown();
    }

    void aCheckAlreadyRunningIsSaid() {
        test::LocalHttpServer server;
        test::HttpAnswer silent;
        // The server gives no answer, so the first check is still running when the button is
        // clicked.
        silent.kind = test::HttpAnswer::Kind::Silent;
        server.answer(silent);
        UpdateManager manager(options(server));
        SettingsServices services = fixture_->services();
        services.update_manager = &manager;
        SettingsWindow window(fixture_->callbacks(), services);
        window.show_section(u"updates"_s);
        // Started directly on the manager, not by the page; the result confirms that a check
        // really began.
        QVERIFY(manager.check_now(false));
        auto* check = test::button_named(window.section_page(13), u"settingsCheckUpdates"_s);
        check->click();
        QCOMPARE(label_text(window.section_page(13), u"settingsUpdateStatus"_s),
                 i18n::get(u"settings.update_check_running"_s));
        // The click started no check of its own, so the button must not be left disabled waiting
        // for one.
        QVERIFY(check->isEnabled());
        manager.shutdown();
    }

    void updatesPageSaysWhetherTheBuildChecks_data() { add_build_rows(); }

    // The program starts the automatic check in either build; without a host it can only
    // fail, and the page says instead that this build does not check.
    void updatesPageSaysWhetherTheBuildChecks() {
        QFETCH(bool, web_host);
        test::LocalHttpServer server;
        // The feed names the running version, so a check that succeeds ends in "current". This has
        // to follow the program's version.
        server.answer(feed(R"({"latest_version": "2.0.1"})"));
        UpdateManagerOptions setup = options(server);
        // An empty address is what a build without a web host gives the manager.
        if (!web_host)
            setup.update_url = QString();
        setup.initial_delay_ms = 0;
        UpdateManager manager(setup);
        SettingsServices services = fixture_->services();
        services.update_manager = &manager;
        SettingsWindow window(fixture_->callbacks(), services);
        window.show_section(u"updates"_s);
        QWidget* page = window.section_page(13);
        int delivered = 0;
        // Connected after the window was made and through the queue, so by the time the counter
        // rises the page has already handled the same signal. Counting in a direct connection
        // could let the checks below run too early.
        QObject after_the_page;
        connect(&manager, &UpdateManager::check_finished, &after_the_page, [&delivered] { ++delivered; },
                Qt::QueuedConnection);
        manager.start();
        // The check has to finish in both builds, with or without success; waiting for a
        // successful one would hang the row without a host until the timeout.
        QTRY_COMPARE_WITH_TIMEOUT(delivered, 1, 10000);
        QCOMPARE(manager.last_result()->ok, web_host);
        QCOMPARE(label_text(page, u"settingsUpdateStatus"_s),
                 i18n::get(web_host ? u"settings.update_status_current"_s : u"settings.update_checks_not_in_build"_s));
        // Compares the presence of the widget with the build: without a host the button and the
        // two labels must not exist at all, rather than be hidden.
        QCOMPARE(test::button_named(page, u"settingsCheckUpdates"_s) != nullptr, web_host);
        QCOMPARE(page->findChild<QLabel*>(u"settingsLastChecked"_s) != nullptr, web_host);
        QCOMPARE(page->findChild<QLabel*>(u"settingsLatestVersion"_s) != nullptr, web_host);
        // The version and the website button belong to the page in either build.
        QCOMPARE(label_text(page, u"settingsCurrentVersion"_s), QString::fromLatin1(APP_VERSION));
        QVERIFY(test::button_named(page, u"settingsOpenWebsite"_s));
        manager.shutdown();
    }

    void supportersPageSaysWhetherTheBuildDownloads_data() { add_build_rows(); }

    void supportersPageSaysWhetherTheBuildDownloads() {
        QFETCH(bool, web_host);
        test::LocalHttpServer server;
        server.answer(feed(R"({"supporters": ["Ada"], "updated_at": "2026-12-01"})"));
        // The plain fixture window stands for the build without a host; the server is running but
        // its address is not passed on.
        auto window = web_host ? window_with_supporters(server) : fixture_->window();
        window->show_section(u"supporters"_s);
        QWidget* page = window->section_page(14);
        if (web_host) {
            // The names arrive from the download, so the comparison is retried while events run.
            // The bullet is part of the label's text.
            QTRY_COMPARE(supporter_names(page), QStringList{u"• Ada"_s});
            QCOMPARE(label_text(page, u"settingsSupportersStatus"_s),
                     i18n::get(u"supporters.loaded"_s, {{u"updated"_s, u"\u20662026-12-01\u2069"_s}}));
            // The address shown and opened is the one the list comes from.
            const QString address = server.url(u"/supporters/QuarloClipboardManager.json"_s);
            QPushButton* shown = test::button_named(page, u"settingsSupportersAddress"_s);
            QCOMPARE(shown->text(), address.mid(address.indexOf(u"//"_s) + 2));
            // Made before the click, so that the opened address is recorded in it.
            FakeDesktopOpener opener;
            shown->click();
            QCOMPARE(opener.opened, QList<QUrl>{QUrl(address)});
            QVERIFY(test::button_named(page, u"settingsSupportersRefresh"_s));
            return;
        }
        // Lets anything the page may have queued run first, so that a late change of the texts
        // would be seen.
        QCoreApplication::processEvents();
        QCOMPARE(label_text(page, u"settingsSupportersStatus"_s), i18n::get(u"supporters.not_in_build"_s));
        QStringList texts;
        // All labels of the page are gathered, not just known ones, so an extra line would fail
        // the comparison with the heading and the message.
        for (QLabel* label : page->findChildren<QLabel*>())
            texts << label->text();
        QCOMPARE(texts, (QStringList{u"Supporters"_s, i18n::get(u"supporters.not_in_build"_s)}));
        QVERIFY(page->findChildren<QPushButton*>().isEmpty());
        QVERIFY(!page->findChild<QWidget*>(u"settingsSupportersList"_s));
    }

    void contactButtonsOpenTheMakersAddresses() {
        FakeDesktopOpener opener;
        auto window = fixture_->window();
        window->show_section(u"updates"_s);
        QWidget* page = window->section_page(13);
        // Clicked in the order of the expected list below, since the opener records addresses in
        // the order they are opened.
        for (const QString& name : {u"settingsOpenWebsite"_s, u"settingsEmail"_s, u"settingsFollowX"_s})
            test::button_named(page, name)->click();
        QCOMPARE(opener.opened, QList<QUrl>({QUrl(QString::fromLatin1(PRODUCT_PAGE_URL)),
                                             QUrl(u"mailto:"_s + QString::fromLatin1(CONTACT_EMAIL)),
                                             QUrl(QString::fromLatin1(SOCIAL_X_URL))}));
    }

    void aboutNamesTheProgramAndVersion() {
        auto window = fixture_->window();
        window->show_section(u"about"_s);
        const QString text = label_text(window->section_page(12), u"settingsAboutText"_s);
        // The label holds rich text: the name in bold, two fixed spaces, the version in isolate
        // marks and a line break. The version is a literal and has to follow the program's.
        QVERIFY2(text.startsWith(u"<div dir=\"ltr\"><b>Quarlo Clipboard</b>&nbsp;&nbsp;\u2066v2.0.1\u2069<br>"_s),
                 qPrintable(text));
        QVERIFY(!text.contains(u"Windows"_s));
    }

    void supportersFromTheCacheAreShownAsWritten() {
        SupportersResult cached;
        cached.ok = true;
        // The second name holds markup on purpose: it must appear letter by letter, neither
        // rendered nor escaped.
        cached.supporters = {u"Ada"_s, u"<b>Bold</b> & <img src=x>"_s};
        cached.updated_at = u"2026-12-01"_s;
        // The cache must be on disk before the window is made, as the page falls back on it when
        // the download fails.
        save_supporters_cache(cached, fixture_->env.path(u"supporters_cache.json"_s));
        test::LocalHttpServer server;
        server.answer(unavailable());
        auto window = window_with_supporters(server);
        window->show_section(u"supporters"_s);
        QWidget* page = window->section_page(14);
        // The cached list is not announced at once: the page says "loading" until the server's 503
        // has arrived.
        QCOMPARE(label_text(page, u"settingsSupportersStatus"_s), i18n::get(u"supporters.loading"_s));
        QTRY_COMPARE(label_text(page, u"settingsSupportersStatus"_s),
                     i18n::get(u"supporters.loaded_cached"_s, {{u"updated"_s, u"\u20662026-12-01\u2069"_s}}));
        QVERIFY(test::button_named(page, u"settingsSupportersRefresh"_s)->isEnabled());
        // No "<rich>" entry in the result also proves that both labels are plain text.
        QCOMPARE(supporter_names(page), QStringList({u"• Ada"_s, u"• <b>Bold</b> & <img src=x>"_s}));
    }

    void anEmptyDownloadedList() {
        test::LocalHttpServer server;
        // The feed has no date either, so the status below gives "unknown" in its place.
        server.answer(feed(R"({"supporters": []})"));
        SettingsServices services = fixture_->services();
        services.supporters.url = server.url(u"/supporters/QuarloClipboardManager.json"_s);
        SettingsWindow window(fixture_->callbacks(), services);
        window.show_section(u"supporters"_s);
        QWidget* page = window.section_page(14);
        QTRY_COMPARE(label_text(page, u"settingsSupportersStatus"_s),
                     i18n::get(u"supporters.loaded"_s, {{u"updated"_s, i18n::get(u"common.unknown"_s)}}));
        QStringList texts;
        // Reads all labels inside the list, whatever their names, so the "empty" note must be the
        // only one there.
        for (QLabel* label : page->findChild<QWidget*>(u"settingsSupportersList"_s)->findChildren<QLabel*>())
            texts << label->text();
        QCOMPARE(texts, QStringList({i18n::get(u"supporters.empty"_s)}));
    }

    void noListAtAll() {
        test::LocalHttpServer server;
        // The download fails and this test writes no cache, so the page has nothing to fall back
        // on.
        server.answer(unavailable());
        auto window = window_with_supporters(server);
        window->show_section(u"supporters"_s);
        QWidget* page = window->section_page(14);
        QTRY_COMPARE(label_text(page, u"settingsSupportersStatus"_s), i18n::get(u"supporters.unavailable"_s));
        QVERIFY(supporter_names(page).isEmpty());
    }

    void shutdownEndsARunningDownload() {
        test::LocalHttpServer server;
        test::HttpAnswer silent;
        // A download that gets no answer is still running when the shutdown comes.
        silent.kind = test::HttpAnswer::Kind::Silent;
        server.answer(silent);
        SettingsServices services = fixture_->services();
        services.supporters.url = server.url(u"/supporters/QuarloClipboardManager.json"_s);
        SettingsWindow window(fixture_->callbacks(), services);
        window.show_section(u"supporters"_s);
        // Waits for the connection, or the shutdown could come before the download had begun and
        // prove nothing.
        QTRY_COMPARE(server.connections(), 1);
        QElapsedTimer took;
        took.start();
        window.shutdown_tasks();
        // The shutdown must cut the download off instead of waiting for it to time out.
        QVERIFY(took.elapsed() < 2000);
        // Gives a late result 50 ms to arrive; the status must still say "loading", so an
        // interrupted download is not reported as a failed one.
        QTest::qWait(50);
        QCOMPARE(label_text(window.section_page(14), u"settingsSupportersStatus"_s), i18n::get(u"supporters.loading"_s));
    }

private:
    // A window whose Supporters page downloads from `server`, as a build with a web host does.
    std::unique_ptr<SettingsWindow> window_with_supporters(const test::LocalHttpServer& server) {
        SettingsServices services = fixture_->services();
        // The address in the services is what tells the page that it may download.
        services.supporters.url = server.url(u"/supporters/QuarloClipboardManager.json"_s);
        return std::make_unique<SettingsWindow>(fixture_->callbacks(), services);
    }

    // Starting options for the managers of these tests; a test changes the copy it gets before
    // making its manager.
    UpdateManagerOptions options(const test::LocalHttpServer& server) {
        UpdateManagerOptions setup;
        setup.update_url = server.url(u"/updates/quarlo-clipboard-manager/latest.json"_s);
        // A bare pointer into the fixture: the managers are locals of the tests and so are gone
        // before cleanup() destroys the settings.
        setup.settings = &fixture_->settings;
        // One hour in milliseconds, far longer than a test runs, so no automatic check gets in the
        // way unless a test sets the delay to 0.
        setup.initial_delay_ms = 3600000;
        return setup;
    }

    // Made anew by init(), so settings and cache files of one test do not reach the next.
    std::unique_ptr<test::SettingsFixture> fixture_;
};

}  // namespace test_settings_info_pages

QUARLO_TEST_MAIN(test_settings_info_pages::TestSettingsInfoPages)
#include "test_settings_info_pages.moc"
