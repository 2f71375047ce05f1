// Select mode of the history on a real X display with a window manager, in English, German
// and right-to-left Arabic: the toolbar with a few rows ticked at the panel's narrowest and a
// usual width, and the select-by-tag menu. Each scene checks that no toolbar button or label
// is cut off; with QUARLO_SHOT_DIR set each is saved as a PNG (scripts/multi-select-shots).

#include "core/store/database.h"
#include "history_rows.h"
#include "support/panel_world.h"
#include "support/screen_shot.h"
#include "support/shot_languages.h"
#include "ui/items/virtual_item_list.h"
#include "ui/panel/history_list_area.h"
#include "ui/panel/history_multi_select.h"
#include "ui/panel/multi_select_toolbar.h"
#include "ui/panel/panel_geometry.h"
#include "ui/panel/quarlo_clipboard_window.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include "support/test_suite.h"

namespace test_multi_select_shots {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Ticks rows of the history by real mouse clicks and fails when the toolbar clips, hides or
// misplaces something, before a picture of that state is saved. Each data row gets a fresh world
// with six rows, sets the language, builds the panel and ticks three rows; the toolbar check then
// returns its complaints as text, an empty list meaning a pass. A toolbar scene ends there with
// its shot. A menu scene goes on to open the tag menu, which a timer reads, shoots and closes, and
// then compares the menu's entries and place with the button.
QStringList toolbar_faults(const MultiSelectToolbar& bar) {
    QStringList faults;
    for (const QPushButton* button : bar.findChildren<QPushButton*>()) {
        if (!button->isVisible())
            faults << u"button hidden: %1"_s.arg(button->objectName());
        else if (button->width() < button->sizeHint().width())
            faults << u"button cut off: %1"_s.arg(button->text());
        else if (!bar.rect().contains(QRect(button->mapTo(&bar, QPoint()), button->size())))
            faults << u"button outside the bar: %1"_s.arg(button->text());
    }
    const QLabel& count = *bar.count_label();
    if (count.width() < count.sizeHint().width())
        faults << u"label cut off: %1"_s.arg(count.text());
    return faults;
}

}  // namespace

class TestMultiSelectShots : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PanelWorld> world_;

    // Row i is dated 600 * (i + 1) seconds back, so the first text is 10 minutes old and the last
    // an hour. Three different tags go on four of the rows; the menu scene counts on exactly
    // these.
    void add_rows() {
        const QStringList texts = {
            u"Quarterly planning: budget review on Thursday at 10:00"_s,
            u"https://example.org/team/roadmap"_s,
            u"Flat 4B, 12 Harbour Street"_s,
            u"Thanks, talk soon!"_s,
            u"Invoice 2023-117 paid in full"_s,
            u"Old VPN settings: gateway vpn.example.net"_s,
        };
        QList<HistoryRow> rows;
        for (int i = 0; i < texts.size(); ++i) {
            const QString type = texts[i].startsWith(u"https://") ? u"link"_s : u"text"_s;
            rows.append({.type = type, .text = texts[i], .source = u"Notes"_s,
                         .created_at = utc_time_text(QDateTime::currentDateTimeUtc().addSecs(-600 * (i + 1)))});
        }
        const QList<qint64> ids = insert_rows(world_->store, rows);
        tag_item(world_->store, ids[0], u"Work"_s);
        tag_item(world_->store, ids[1], u"Work"_s);
        tag_item(world_->store, ids[2], u"Home"_s);
        // The ampersand matters: a menu takes a single one as a shortcut mark, so the menu scene
        // expects it doubled.
        tag_item(world_->store, ids[4], u"Invoices & receipts"_s);
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip all scenes, so none runs on a platform without real
    // windows.
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), u"xcb"_s); }

    void init() {
        world_ = std::make_unique<PanelWorld>();
        add_rows();
    }

    void cleanup() {
        world_.reset();
    }

    void scenes_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<int>("width");
        for (const QString& language : {u"en"_s, u"de"_s, u"ar"_s}) {
            QTest::newRow(qPrintable(u"multiselect_narrow_"_s + language)) << language << u"toolbar"_s << panel::MIN_W;
            QTest::newRow(qPrintable(u"multiselect_"_s + language)) << language << u"toolbar"_s << 900;
            QTest::newRow(qPrintable(u"multiselect_tag_menu_"_s + language)) << language << u"menu"_s << 900;
        }
    }

    void scenes() {
        QFETCH(QString, language);
        QFETCH(QString, scene);
        QFETCH(int, width);
        use_language(language);
        QuarloClipboardWindow& panel = world_->build_panel();
        QCursor::setPos(120, 80);
        panel.show_window();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.resize(width, 620);
        VirtualItemList& list = *panel.history_area()->list();
        // The clicks below need the indexes 0, 2 and 3 to exist, so the rows must be listed first.
        QTRY_COMPARE(list.model()->rowCount(), 6);
        HistoryMultiSelect& select = *world_->multi_select();
        select.set_select_mode(true);
        for (const int row : {0, 2, 3})
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(row, 0)).center());
        QCOMPARE(select.selected_ids().size(), qsizetype(3));
        // Gives layout and painting time to settle before sizes are measured.
        QTest::qWait(150);
        const QStringList faults = toolbar_faults(*select.toolbar());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
        const QString name = QString::fromLatin1(QTest::currentDataTag());

        if (scene == u"toolbar") {
            test::save_window_shot(panel, name);
            panel.hide_window();
            return;
        }
        QStringList entries;
        QRect menu_area;
        // Started before the click, so the menu is handled even if the click does not return until
        // the menu closes.
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            // Stopped before the wait below, which runs the event loop: another tick there would
            // add the entries a second time.
            look.stop();
            for (const QAction* action : menu->actions())
                entries << action->text();
            QTest::qWait(150);
            menu_area = menu->frameGeometry();
            // The menu may reach beyond the panel, so the shot covers the rectangle around both.
            test::save_screen_area(panel.frameGeometry().united(menu_area), name);
            menu->close();
        });
        look.start(10);
        select.toolbar()->select_by_tag_button()->click();
        // The slot runs to its end before this check gets its turn, so once entries are seen,
        // menu_area is set too.
        QTRY_VERIFY(!entries.isEmpty());
        QCOMPARE(entries.size(), 6);  // three tags, a separator and the two Stack submenus
        QVERIFY(entries.contains(u"Invoices && receipts (1)"_s));
        const QRect button(select.toolbar()->select_by_tag_button()->mapToGlobal(QPoint()),
                           select.toolbar()->select_by_tag_button()->size());
        // QRect::bottom() is top + height - 1: for a button at 100 with height 30 it is 129, and a
        // menu touching it starts at 130, a difference of 1.
        QVERIFY2(qAbs(menu_area.top() - button.bottom()) <= 4, "the menu opens just below the button");
        // In a right-to-left layout the leading edge is the right one, so the right edges are
        // compared there.
        const int leading_gap = QApplication::isRightToLeft() ? button.right() - menu_area.right()
                                                              : menu_area.left() - button.left();
        QVERIFY2(qAbs(leading_gap) <= 4, "the menu starts at the button's leading edge");
        panel.hide_window();
    }
};

// The application object has to exist before the test creates widgets, and it outlives the test
// object because it is declared first.
int suite_main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestMultiSelectShots test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_multi_select_shots

QUARLO_TEST_RUN(test_multi_select_shots::suite_main)

#include "test_multi_select_shots.moc"
