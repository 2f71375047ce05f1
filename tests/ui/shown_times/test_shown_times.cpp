// Every place that shows a stored UTC time shows it in local time, written as the interface
// language writes times, as one run in that language's direction; none shows the stored text.

#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QtTest>
#include <ctime>

#include "core/store/store_fixture.h"
#include "core/updates/update_manager.h"
#include "support/local_http_server.h"
#include "support/test_suite.h"
#include "ui/items/item_detail_drawer.h"
#include "ui/panel/pause_banner.h"
#include "ui/settings/settings_fixture.h"
#include "ui/tray/quarlo_clipboard_tray.h"
#include "utils/manual_clock.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

namespace test_shown_times {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// With the zone that initTestCase sets, this moment is 12:21:24 on the same date. Hour and half of
// the day differ from the stored text, so a UTC time passed through unchanged cannot look right by
// chance.
const QString STORED = u"2026-12-17T06:51:24Z"_s;
// Lies 11 minutes 24 seconds before STORED, so for the clock that the banner and the tray are
// given, a pause that ends at STORED is still running.
const QDateTime BEFORE_IT = QDateTime(QDate(2026, 12, 17), QTime(6, 40), Qt::UTC);

test::HttpAnswer answer_with(const QByteArray& body) {
    test::HttpAnswer answer;
    answer.body = body;
    return answer;
}

// A missing label yields a text that no expected time matches, so the test fails with a readable
// message and does not dereference null.
QString label_text(QWidget* root, const QString& name) {
    const auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : u"<missing>"_s;
}

// Both versions are equal, so the result announces nothing newer. The version text is also what
// show_stored_time waits for on the page before it reads the time.
UpdateCheckResult checked_at(const QString& time) {
    UpdateCheckResult result;
    result.ok = true;
    result.current_version = u"2.0.1"_s;
    result.latest_version = u"2.0.1"_s;
    result.checked_at = time;
    return result;
}

}  // namespace

// Two routes are tested. everyPlace() crosses places with languages: it sets the language, lets
// show_stored_time() build the one widget under test, and looks for the expected run in the text
// that comes back. The other test builds the updates page when a check has already finished, so
// the time comes from the manager's last result and not from a signal.
class TestShownTimes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Local time is 5 h 30 min ahead of UTC, so a shown time proves its conversion.
        qputenv("TZ", "XST-05:30");
        // Makes the C library read the changed TZ before the tests convert a time.
        tzset();
    }

    // Five places times three languages give 15 rows.
    void everyPlace_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown");
        // Each text is wrapped in an isolate: U+2066 opens a left-to-right run, U+2067 a
        // right-to-left one, and U+2069 closes it. The Arabic row uses Arabic-Indic digits for
        // 17/12/2026 12:21, with a right-to-left mark before each slash.
        const struct {
            const char* code;
            QString date_time;
            QString time_of_day;
        } languages[] = {
            {"en", u"\u206612/17/26 12:21 PM\u2069"_s, u"\u206612:21 PM\u2069"_s},
            {"de", u"\u206617.12.26 12:21\u2069"_s, u"\u206612:21\u2069"_s},
            {"ar",
             u"\u2067\u0661\u0667\u200f/\u0661\u0662\u200f/\u0662\u0660\u0662\u0666 "
             u"\u0661\u0662:\u0662\u0661 \u0645\u2069"_s,
             u"\u2067\u0661\u0662:\u0662\u0661 \u0645\u2069"_s},
        };
        // The flag picks which of a language's two texts is expected: date with time, or the time
        // of day alone.
        const struct {
            const char* place;
            bool date;
        } places[] = {
            {"detail drawer: created", true},
            {"updates page: last check", true},
            {"supporters page: the list's date", true},
            {"pause banner: end of the pause", false},
            {"tray menu: end of the pause", false},  // the tray's tooltip names no time
        };
        for (const auto& place : places) {
            for (const auto& language : languages)
                QTest::addRow("%s, %s", place.place, language.code)
                    << QString::fromLatin1(place.place) << QString::fromLatin1(language.code)
                    << (place.date ? language.date_time : language.time_of_day);
        }
    }

    // The language is set before the widgets are built, because their texts are made from it.
    void everyPlace() {
        QFETCH(QString, place);
        QFETCH(QString, language);
        QFETCH(QString, shown);
        i18n::init(paths::locale_dir(), language);
        QString text;
        show_stored_time(place, &text);
        // A failed check inside the helper returns from the helper alone, so this test has to stop
        // itself before it judges an incomplete text.
        if (QTest::currentTestFailed())
            return;
        // Tests for containment, since a label may put words around the time.
        QVERIFY2(text.contains(shown), qPrintable(text));
        // The bare 06:51 also catches a UTC time that was reformatted but not converted.
        QVERIFY2(!text.contains(STORED) && !text.contains(u"06:51"_s), qPrintable(text));
    }

    // The page built after a check shows that check's own time the same way.
    void updatesPageBuiltAfterACheck() {
        i18n::init(paths::locale_dir(), u"de"_s);
        test::SettingsFixture fixture;
        test::LocalHttpServer server;
        server.answer(answer_with(R"({"latest_version": "2.0.1"})"));
        UpdateManager manager(update_options(fixture, server));
        QVERIFY(manager.check_now(true));
        QTRY_VERIFY_WITH_TIMEOUT(manager.last_result().has_value(), 10000);
        // The check stamps its own time, so the expected text has to be computed from the result
        // and cannot be a constant.
        const QDateTime checked =
            QDateTime::fromString(manager.last_result()->checked_at, Qt::ISODate);
        QVERIFY(checked.isValid());
        SettingsServices services = fixture.services();
        // The window gets the manager after the result has arrived, so the page must read it while
        // being built.
        services.update_manager = &manager;
        SettingsWindow window(fixture.callbacks(), services);
        window.show_section(u"updates"_s);
        QCOMPARE(label_text(window.section_page(13), u"settingsLastChecked"_s),
                 u"\u2066"_s +
                     QLocale(u"de"_s).toString(checked.toLocalTime(), QLocale::ShortFormat) +
                     u"\u2069"_s);
        // Stops the manager while the window, the server and the fixture still exist.
        manager.shutdown();
    }

private:
    // The options keep a pointer to the fixture's settings, so callers declare the fixture before
    // the manager and it is destroyed later. The initial delay is one hour, far longer than a test
    // runs.
    static UpdateManagerOptions update_options(test::SettingsFixture& fixture,
                                               const test::LocalHttpServer& server) {
        UpdateManagerOptions options;
        options.update_url = server.url(u"/updates/quarlo-clipboard-manager/latest.json"_s);
        options.settings = &fixture.settings;
        options.initial_delay_ms = 3600000;
        return options;
    }

    // What `place` shows for the stored time.
    void show_stored_time(const QString& place, QString* text) {
        if (place.startsWith(u"detail drawer"_s)) {
            test::StoreFixture store;
            store.db().init_db();
            QWidget panel;
            ItemDetailDrawer drawer(store.db(), &panel);
            drawer.show_item({{record::ID, 1},
                              {record::CONTENT_TYPE, u"text"_s},
                              {record::CONTENT_TEXT, u"x"_s},
                              {record::CREATED_AT, STORED}});
            // Keys and values are separate labels matched by index, hence the size check. If no
            // key matches, the text stays empty and the caller's containment check fails.
            const QList<QLabel*> keys = drawer.findChildren<QLabel*>(u"detailMetaKey"_s);
            const QList<QLabel*> values = drawer.findChildren<QLabel*>(u"detailMetaValue"_s);
            QCOMPARE(keys.size(), values.size());
            for (qsizetype i = 0; i < keys.size(); ++i) {
                if (keys[i]->text() == i18n::get(u"details.created"_s))
                    *text = values[i]->text();
            }
        } else if (place.startsWith(u"updates page"_s)) {
            test::SettingsFixture fixture;
            test::LocalHttpServer server;
            UpdateManager manager(update_options(fixture, server));
            SettingsServices services = fixture.services();
            services.update_manager = &manager;
            SettingsWindow window(fixture.callbacks(), services);
            window.show_section(u"updates"_s);
            // A check that ends, automatic or not, reaches the page through this signal.
            Q_EMIT manager.check_finished(checked_at(STORED), false);
            QWidget* page = window.section_page(13);
            // The version label shows that the page has taken in the result, so the time is read
            // after that.
            QTRY_VERIFY(label_text(page, u"settingsLatestVersion"_s) == u"2.0.1"_s);
            *text = label_text(page, u"settingsLastChecked"_s);
        } else if (place.startsWith(u"supporters page"_s)) {
            test::SettingsFixture fixture;
            test::LocalHttpServer server;
            server.answer(
                answer_with(R"({"supporters": ["Ada"], "updated_at": "2026-12-17T06:51:24Z"})"));
            SettingsServices services = fixture.services();
            services.supporters.url = server.url(u"/supporters/QuarloClipboardManager.json"_s);
            SettingsWindow window(fixture.callbacks(), services);
            window.show_section(u"supporters"_s);
            QWidget* page = window.section_page(14);
            // The list arrives over HTTP, and until then the status holds the loading text, which
            // has no date.
            QTRY_VERIFY_WITH_TIMEOUT(label_text(page, u"settingsSupportersStatus"_s) !=
                                         i18n::get(u"supporters.loading"_s),
                                     10000);
            *text = label_text(page, u"settingsSupportersStatus"_s);
            window.shutdown_tasks();
        } else {
            test::TestEnvironment env;
            ConfigManager settings(env.path(u"config.json"_s), env.path(u"defaults.json"_s));
            // The pause banner and the tray share these settings: paused, with STORED as the end.
            settings.update({{keys::CLIPBOARD_PAUSED, true},
                             {keys::CLIPBOARD_PAUSE_UNTIL, STORED},
                             {keys::CLIPBOARD_PAUSE_MODE, u"15m"_s}});
            const ManualClock clock(BEFORE_IT);
            if (place.startsWith(u"pause banner"_s)) {
                QWidget panel;
                PauseBanner banner(settings, clock, &panel);
                banner.refresh();
                *text = banner.text();
            } else {
                QuarloClipboardTray tray({}, settings, clock);
                QMenu* menu = tray.findChild<QSystemTrayIcon*>()->contextMenu();
                // Unlike exec(), popup() returns at once, so the first action can be read while
                // the menu is open and the menu then hidden.
                menu->popup(QPoint(100, 100));
                *text = menu->actions().first()->text();
                menu->hide();
            }
        }
    }
};

}  // namespace test_shown_times

QUARLO_TEST_MAIN(test_shown_times::TestShownTimes)
#include "test_shown_times.moc"
