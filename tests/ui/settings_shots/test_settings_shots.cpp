// Shows every page of the settings window on the X server in English, German and
// right-to-left Arabic, as this build has them and the Updates and Supporters pages also as a
// build with a web host has them; checks that no page scrolls sideways and that no button
// text is cut, and saves each page as a PNG when QUARLO_SHOT_DIR names a folder.

#include "core/store/database.h"
#include "core/updates/update_manager.h"
#include "settings_fixture.h"
#include "support/local_http_server.h"
#include "utils/clock.h"
#include "support/shot_languages.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include "support/test_suite.h"

namespace test_settings_shots {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

class TestSettingsShots : public QObject {
    Q_OBJECT

private:
    static QString screen_size() {
        const QSize screen = QGuiApplication::primaryScreen()->size();
        return u"%1x%2"_s.arg(screen.width()).arg(screen.height());
    }

    // Opens `page`, checks it and saves it as settings-SIZE-LANGUAGE-PAGE`suffix`.png.
    static void look_at(SettingsWindow& window, int page, const QString& language, const QString& suffix) {
        window.navigation_button(page)->click();
        QTest::qWait(page == 14 ? 400 : 80);
        QScrollArea* scroll = window.section_scroll_area(page);
        QVERIFY2(scroll->horizontalScrollBar()->maximum() == 0, qPrintable(QString::number(page)));
        for (QPushButton* button : window.section_page(page)->findChildren<QPushButton*>()) {
            if (!button->isVisible() || button->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
                continue;
            QVERIFY2(button->width() >= button->minimumSizeHint().width() - 1,
                     qPrintable(u"page %1: %2"_s.arg(page).arg(button->text())));
        }
        const QString folder = qEnvironmentVariable("QUARLO_SHOT_DIR");
        if (folder.isEmpty())
            return;
        const QString name =
            u"settings-%1-%2-%3%4.png"_s.arg(screen_size(), language).arg(page, 2, 10, QLatin1Char('0')).arg(suffix);
        QVERIFY(window.grab().save(QDir(folder).filePath(name)));
        // A long page is looked at down to its end too.
        if (QScrollBar* bar = scroll->verticalScrollBar(); bar->maximum() > 0) {
            bar->setValue(bar->maximum());
            QTest::qWait(50);
            QVERIFY(window.grab().save(QDir(folder).filePath(name.chopped(4) + u"-end.png"_s)));
            bar->setValue(0);
        }
    }

private Q_SLOTS:
    void everyPage_data() {
        test::add_language_rows();
    }
    void everyPage() {
        QFETCH(QString, language);
        test::use_language(language);
        test::SettingsFixture fixture;
        // This build names no web host: its update manager has no feed to check.
        UpdateManagerOptions updates;
        updates.update_url = QString();
        updates.settings = &fixture.settings;
        UpdateManager manager(updates);
        // A store with a little in it, so the data pages show their store controls.
        Database db(fixture.env.path(u"data/data.db"_s), fixture.settings, system_clock());
        db.init_db();
        AddItemOptions text;
        text.content_text = u"Meeting notes for Friday"_s;
        text.source_app = u"Text Editor"_s;
        db.add_item(u"text"_s, 24, text);
        SettingsServices services = fixture.services();
        services.db = &db;
        services.update_manager = &manager;
        auto window = std::make_unique<SettingsWindow>(fixture.callbacks(), services);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QString folder = qEnvironmentVariable("QUARLO_SHOT_DIR");
        const QString size = screen_size();
        for (int page = 0; page < SettingsWindow::PAGE_COUNT; ++page) {
            look_at(*window, page, language, QString());
            if (QTest::currentTestFailed())
                return;
        }
        if (!folder.isEmpty()) {
            window->search_box()->setText(u"alt+v"_s);
            QTest::qWait(100);
            QVERIFY(window->grab().save(QDir(folder).filePath(u"settings-%1-%2-search.png"_s.arg(size, language))));
        }
    }

    // Updates after a check that found a newer version; Supporters from the saved list after a
    // failed download.
    void pagesOfABuildWithAWebHost_data() {
        test::add_language_rows();
    }
    void pagesOfABuildWithAWebHost() {
        QFETCH(QString, language);
        test::use_language(language);
        test::SettingsFixture fixture;
        SupportersResult cached;
        cached.ok = true;
        cached.supporters = {u"Ada Lovelace"_s, u"Łukasz"_s, u"李雷"_s, u"<b>not bold</b>"_s};
        cached.updated_at = u"2026-12-01T09:30:00Z"_s;
        save_supporters_cache(cached, fixture.env.path(u"supporters_cache.json"_s));
        test::LocalHttpServer feed;
        test::HttpAnswer newer;
        newer.body = R"({"latest_version": "2.1.0"})";
        feed.answer(newer);
        test::LocalHttpServer list;
        test::HttpAnswer unavailable;
        unavailable.status = 503;
        list.answer(unavailable);
        UpdateManagerOptions options;
        options.update_url = feed.url(u"/updates/quarlo-clipboard-manager/latest.json"_s);
        options.settings = &fixture.settings;
        options.initial_delay_ms = 3600000;
        UpdateManager manager(options);
        QVERIFY(manager.check_now(true));
        QTRY_VERIFY_WITH_TIMEOUT(manager.last_result().has_value(), 10000);
        SettingsServices services = fixture.services();
        services.update_manager = &manager;
        services.supporters.url = list.url(u"/supporters/QuarloClipboardManager.json"_s);
        auto window = std::make_unique<SettingsWindow>(fixture.callbacks(), services);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        for (int page : {13, 14}) {
            look_at(*window, page, language, u"-host"_s);
            if (QTest::currentTestFailed())
                return;
        }
        window->shutdown_tasks();
        manager.shutdown();
    }
};

}  // namespace test_settings_shots

QUARLO_TEST_MAIN(test_settings_shots::TestSettingsShots)
#include "test_settings_shots.moc"
