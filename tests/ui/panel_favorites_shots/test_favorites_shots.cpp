// The Favorites tab and its category manager on a real X display with a window manager, in
// English, German and right-to-left Arabic: the chips, the tool buttons and the list over a
// few categories, and the manager with built-in and own categories. Each scene checks that no
// chip, row label or button is cut off; with QUARLO_SHOT_DIR set each is saved as a PNG
// (scripts/favorites-shots).

#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "store_fixture.h"
#include "support/cut_off_parts.h"
#include "support/dialog_queue.h"
#include "support/panel_world.h"
#include "support/screen_shot.h"
#include "support/shot_languages.h"
#include "ui/items/virtual_item_list.h"
#include "ui/panel/favorite_category_manager.h"
#include "ui/panel/favorites_panel.h"
#include "ui/panel/quarlo_clipboard_window.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include "support/test_suite.h"

namespace test_favorites_shots {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

// Photographs the Favorites tab after measuring it for clipped parts, one language and scene at a
// time. init() gives each data row its own PanelWorld with the same favorites, and scenes() sets
// the language, builds and shows the panel, then waits until the loaded page belongs to the
// current request. The tab is checked in all scenes; the manager scene goes on to open the dialog,
// which is inspected from a queued callback while the click that opened it is still running.
class TestFavoritesShots : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PanelWorld> world_;

    Database& db() { return world_->store.db(); }

    void add_favorites() {
        // Puts the store's clock 3 * 3600 = 10800 seconds behind the real time before the first
        // favorite is added.
        world_->store.clock.set(QDateTime::currentDateTimeUtc().addSecs(-3 * 3600));
        // Six different categories occur in these eight entries. scenes() expects 7 chips and 6
        // manager rows, so check both counts again after adding or dropping a category name.
        const QList<std::pair<QString, QString>> favorites = {
            {u"Work"_s, u"Quarterly planning: budget review on Thursday at 10:00"_s},
            {u"Work"_s, u"https://example.org/team/roadmap"_s},
            {u"Personal"_s, u"Flat 4B, 12 Harbour Street"_s},
            {u"Passwords"_s, u"correct horse battery staple"_s},
            {u"General"_s, u"Thanks, talk soon!"_s},
            {u"Archive"_s, u"Invoice 2023-117 paid in full"_s},
            {u"Archive"_s, u"Old VPN settings: gateway vpn.example.net"_s},
            {u"clients"_s, u"Ada Lovelace, Analytical Engines Ltd"_s},
        };
        for (const auto& [category, text] : favorites) {
            const QString type = text.startsWith(u"https://") ? u"link"_s : u"text"_s;
            db().add_favorite({{record::CONTENT_TYPE, type}, {record::CONTENT_TEXT, text},
                               {record::SOURCE_APP, u"Notes"_s}},
                              category);
        }
    }

private Q_SLOTS:
    // On another platform plugin this check fails, and Qt Test then skips the scenes, so no
    // picture comes from a display without a real window system.
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), u"xcb"_s); }

    void init() {
        world_ = std::make_unique<PanelWorld>();
        add_favorites();
    }

    void cleanup() {
        // Runs after a failed check too, so the next scene starts without the old panel or its
        // store.
        world_.reset();
    }

    void scenes_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<int>("width");
        // Three languages with three scenes each give nine rows. The row name, such as
        // favorites_wide_de, is also the name passed on for the saved picture.
        for (const QString& language : {u"en"_s, u"de"_s, u"ar"_s}) {
            QTest::newRow(qPrintable(u"favorites_"_s + language)) << language << u"tab"_s << 700;
            QTest::newRow(qPrintable(u"favorites_wide_"_s + language)) << language << u"wide"_s << 1000;
            QTest::newRow(qPrintable(u"favorites_manager_"_s + language)) << language << u"manager"_s << 700;
        }
    }

    void scenes() {
        QFETCH(QString, language);
        QFETCH(QString, scene);
        QFETCH(int, width);
        use_language(language);
        world_->build_panel();
        QuarloClipboardWindow& panel = world_->panel();
        QCursor::setPos(200, 120);
        panel.show_window();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.resize(width, 660);
        panel.switch_tab(PanelTab::Favorites);
        FavoritesPanel& tab = *panel.favorites_panel();
        // The page arrives later than the tab switch. Equal generations show that the loaded page
        // answers the latest request and not an earlier one.
        QTRY_VERIFY(tab.page_context() && tab.page_context()->generation == tab.generation());
        if (scene == u"wide") {
            tab.category_button(u"Archive"_s)->click();
            QTRY_VERIFY(tab.page_context() && tab.page_context()->category == u"Archive"_s);
        }
        QVERIFY(tab.list()->isVisible());
        QCOMPARE(tab.category_buttons().size(), 7);
        // The returned faults become the failure message, so a failing run names each part that is
        // cut off.
        const QStringList faults = cut_off_parts(tab);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));

        if (scene != u"manager") {
            QTest::qWait(150);
            test::save_window_shot(panel, QString::fromLatin1(QTest::currentDataTag()));
            panel.hide_window();
            return;
        }
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        QStringList manager_faults;
        int rows = 0;
        // Queued before the click, because the dialog has been dealt with by the time click()
        // returns. Results go into locals: a failing QVERIFY in here would leave just the lambda,
        // skip accept() and keep the dialog open.
        DialogQueue look({[&](QDialog* manager) {
            QTest::qWait(150);
            rows = int(manager->findChildren<QFrame*>(u"favoriteCategoryRow"_s).size());
            manager_faults = cut_off_parts(*manager);
            // The frame includes the window manager's title bar and borders, so those must fit on
            // the screen as well.
            const QRect frame = manager->frameGeometry();
            if (!manager->screen()->availableGeometry().contains(frame))
                manager_faults << u"manager outside the screen"_s;
            test::save_window_shot(*manager, name);
            manager->accept();
        }});
        tab.manage_button()->click();
        QVERIFY(look.done());
        // The callback starts from rows = 0, so this also fails if the row widgets are no longer
        // found under their object name.
        QCOMPARE(rows, 6);
        QVERIFY2(manager_faults.isEmpty(), qPrintable(manager_faults.join(u"; "_s)));
        panel.hide_window();
    }
};

int suite_main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestFavoritesShots test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_favorites_shots

QUARLO_TEST_RUN(test_favorites_shots::suite_main)

#include "test_favorites_shots.moc"
