// Shows every page of the settings window on the X server in English, German and
// right-to-left Arabic, checks that no page scrolls sideways and that no button text is cut,
// and saves each page as a PNG when QUARLO_SHOT_DIR names a folder.

#include "core/store/database.h"
#include "settings_fixture.h"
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

private Q_SLOTS:
    void everyPage_data() {
        test::add_language_rows();
    }
    void everyPage() {
        QFETCH(QString, language);
        test::use_language(language);
        test::SettingsFixture fixture;
        SupportersResult cached;
        cached.ok = true;
        cached.supporters = {u"Ada Lovelace"_s, u"Łukasz"_s, u"李雷"_s, u"<b>not bold</b>"_s};
        cached.updated_at = u"2026-12-01"_s;
        save_supporters_cache(cached, fixture.env.path(u"supporters_cache.json"_s));
        // A store with a little in it, so the data pages show their store controls.
        Database db(fixture.env.path(u"data/data.db"_s), fixture.settings, system_clock());
        db.init_db();
        AddItemOptions text;
        text.content_text = u"Meeting notes for Friday"_s;
        text.source_app = u"Text Editor"_s;
        db.add_item(u"text"_s, 24, text);
        SettingsServices services = fixture.services();
        services.db = &db;
        auto window = std::make_unique<SettingsWindow>(fixture.callbacks(), services);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QString folder = qEnvironmentVariable("QUARLO_SHOT_DIR");
        const QSize screen = QGuiApplication::primaryScreen()->size();
        const QString size = u"%1x%2"_s.arg(screen.width()).arg(screen.height());
        for (int page = 0; page < SettingsWindow::PAGE_COUNT; ++page) {
            window->navigation_button(page)->click();
            QTest::qWait(page == 14 ? 400 : 80);
            QScrollArea* scroll = window->section_scroll_area(page);
            QVERIFY2(scroll->horizontalScrollBar()->maximum() == 0, qPrintable(QString::number(page)));
            for (QPushButton* button : window->section_page(page)->findChildren<QPushButton*>()) {
                if (!button->isVisible() || button->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
                    continue;
                QVERIFY2(button->width() >= button->minimumSizeHint().width() - 1,
                         qPrintable(u"page %1: %2"_s.arg(page).arg(button->text())));
            }
            if (!folder.isEmpty()) {
                const QString name = u"settings-%1-%2-%3.png"_s.arg(size, language).arg(page, 2, 10, QLatin1Char('0'));
                QVERIFY(window->grab().save(QDir(folder).filePath(name)));
                // A long page is looked at down to its end too.
                if (QScrollBar* bar = scroll->verticalScrollBar(); bar->maximum() > 0) {
                    bar->setValue(bar->maximum());
                    QTest::qWait(50);
                    QVERIFY(window->grab().save(QDir(folder).filePath(name.chopped(4) + u"-end.png"_s)));
                    bar->setValue(0);
                }
            }
        }
        if (!folder.isEmpty()) {
            window->search_box()->setText(u"alt+v"_s);
            QTest::qWait(100);
            QVERIFY(window->grab().save(QDir(folder).filePath(u"settings-%1-%2-search.png"_s.arg(size, language))));
        }
    }
};

}  // namespace test_settings_shots

QUARLO_TEST_MAIN(test_settings_shots::TestSettingsShots)
#include "test_settings_shots.moc"
