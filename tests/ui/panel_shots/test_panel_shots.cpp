// The panel on a real X display with a window manager, in English, German and right-to-left
// Arabic: the history flat, grouped by source and by day and as a gallery, with tag badges; the
// welcome banner, the pause banner, a toast with Undo at the bottom, the focus on the "All"
// chip and on the list, the detail drawer and the Stack drawer, which open on the rows'
// trailing side. Each scene
// checks that the header's controls are not cut off and that what the scene shows is on
// screen; with QUARLO_SHOT_DIR set each is saved there as a PNG (scripts/panel-shots).

#include "core/capture/capture_pause.h"
#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "history_rows.h"
#include "platform/window_chrome.h"
#include "store_fixture.h"
#include "support/panel_world.h"
#include "support/png_bytes.h"
#include "support/screen_shot.h"
#include "support/shot_languages.h"
#include "ui/items/item_detail_drawer.h"
#include "ui/items/virtual_item_list.h"
#include "ui/stack/stack_drawer.h"
#include "ui/panel/history_list_area.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/panel_header.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/pause_banner.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "ui/panel/welcome_banner.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include "support/test_suite.h"

namespace test_panel_shots {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Ages and offsets in this file are whole seconds, the unit ago() hands to addSecs(); DAY is 86400
// of them.
constexpr qint64 HOUR = 3600;
constexpr qint64 DAY = 24 * HOUR;

// Text of the moment `seconds` before now in UTC, read from the real clock. Row ages therefore
// stay the same relative to the day of the run, which the grouping by day depends on.
QString ago(qint64 seconds) {
    return utc_time_text(QDateTime::currentDateTimeUtc().addSecs(-seconds));
}

// Header controls too small for their text or icon, one line each.
QStringList cut_off_header_parts(const PanelHeader& header) {
    QStringList faults;
    // findChildren() searches all levels, so buttons inside nested containers are measured too.
    // Hidden ones are skipped because a layout does not keep their width up to date, and buttons
    // without text are left to the bounds check below.
    for (const QPushButton* button : header.findChildren<QPushButton*>()) {
        if (button->isVisible() && button->width() < button->sizeHint().width() &&
            !button->text().isEmpty())
            faults << u"button cut off: %1"_s.arg(button->text());
    }
    for (const QLabel* label : header.findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty() &&
            label->width() < label->sizeHint().width())
            faults << u"label cut off: %1"_s.arg(label->text());
    }
    // Every visible child is mapped into the header's own coordinates and must lie fully inside.
    // In a header 700 wide, a child at x 680 that is 30 wide ends at 709 and is reported. Children
    // that are windows of their own, such as menus, are placed on the screen and so are skipped.
    const QRect inside = header.rect();
    for (const QWidget* w : header.findChildren<QWidget*>()) {
        if (w->isVisible() && !w->isWindow() && !inside.contains(QRect(w->mapTo(&header, QPoint()), w->size())))
            faults << u"%1 outside the header"_s.arg(w->objectName());
    }
    return faults;
}

}  // namespace

// Runs one scene per row of scenes_data(). Each scene stores its settings and history first, then
// builds and shows the panel, brings it into the wanted state, checks geometry and visibility, and
// takes the shot last.
class TestPanelShots : public QObject {
    Q_OBJECT

private:
    // Replaced for every data row, since Qt Test calls init() and cleanup() around each one; no
    // scene sees another's settings, history or stack.
    std::unique_ptr<PanelWorld> world_;

    // A history of texts, links, an image and a file from a few programs over a week, two of
    // them tagged, one pinned.
    QList<Record> history() {
        // Ages run from two minutes to nine days in insertion order, and the pinned row is also
        // the newest, so sorting with or without pinned rows first gives the same sequence.
        // scenes() picks rows by position: 2 is the image, 3 the SQL text, 4 the PDF path. Adding
        // or moving a row here shifts those positions.
        const QList<qint64> ids = insert_rows(
            world_->store,
            {{.text = u"Meeting notes for Friday: budget, hiring and the launch plan"_s,
              .source = u"Notes"_s, .created_at = ago(120), .pinned = 1},
             {.type = u"link"_s, .text = u"https://example.org/docs/getting-started"_s,
              .source = u"Firefox"_s, .created_at = ago(15 * 60)},
             {.type = u"image"_s, .source = u"Screenshot"_s, .created_at = ago(2 * HOUR),
              .size = 24000, .blob = pngOf(QSize(320, 200), QColor(60, 170, 230))},
             {.text = u"SELECT id, name FROM customers WHERE active = 1;"_s,
              .source = u"python3 — ~/notes/todo.txt* (3.11.7)"_s, .created_at = ago(DAY + HOUR)},
             {.type = u"filepath"_s, .text = u"/home/sam/Documents/quarterly-report.pdf"_s,
              .source = u"Files"_s, .created_at = ago(3 * DAY)},
             {.text = u"Thanks, see you tomorrow!"_s, .source = u"Firefox"_s,
              .created_at = ago(9 * DAY)}});
        // One row gets two badges and another gets one, so both cases appear in the list.
        tag_item(world_->store, ids[0], u"work"_s);
        tag_item(world_->store, ids[0], u"q4"_s);
        tag_item(world_->store, ids[3], u"sql"_s);
        QList<Record> rows;
        for (const Record& row : db().advanced_search_items(QString(), {}))
            rows.append(row);
        // The tags of all rows are fetched in one call and then attached to the rows themselves,
        // because the page is rendered from these records. value() returns an empty list for an
        // untagged row, so ROW_TAGS is set on each of them.
        QMap<qint64, QList<Record>> tags = db().get_entity_tags_bulk(EntityKind::History, record::ids_of(rows));
        for (Record& row : rows) {
            QVariantList list;
            for (const Record& tag : tags.value(*record::id(row)))
                list.append(tag);
            row.insert(record::ROW_TAGS, list);
        }
        return rows;
    }

    Database& db() { return world_->store.db(); }

private Q_SLOTS:
    // Masks, exposure and focus are checked against a real X server. A failure here makes Qt Test
    // skip every scene instead of letting them run on another platform plugin.
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), u"xcb"_s); }

    void init() {
        world_ = std::make_unique<PanelWorld>();
    }

    void cleanup() {
        // Also runs after a failed check, which leaves scenes() before it reaches hide_window().
        world_.reset();
    }

    // Three languages with twelve scenes each, plus the flat list in four more languages, make 40
    // rows. The row name, such as panel_flat_en, is also the name under which the shot is saved.
    void scenes_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<int>("width");
        for (const QString& language : {u"en"_s, u"de"_s, u"ar"_s}) {
            for (const char* scene :
                 {"flat", "source", "date", "gallery", "welcome", "pause", "undo", "focus_chip", "focus_list"}) {
                const QString name = u"panel_%1_%2"_s.arg(QString::fromLatin1(scene), language);
                QTest::newRow(qPrintable(name)) << language << QString::fromLatin1(scene) << 700;
            }
            QTest::newRow(qPrintable(u"panel_wide_"_s + language)) << language << u"wide"_s << 1100;
            QTest::newRow(qPrintable(u"panel_details_"_s + language)) << language << u"details"_s << 900;
            QTest::newRow(qPrintable(u"panel_stack_"_s + language)) << language << u"stack"_s << 900;
        }
        // Scripts of their own, and Latin words among them in the rows.
        for (const QString& language : {u"ja"_s, u"zh_CN"_s, u"ko"_s, u"hi"_s})
            QTest::newRow(qPrintable(u"panel_flat_"_s + language)) << language << u"flat"_s << 700;
    }

    // The order matters: language, settings, pause, history and stack are all in place before
    // build_panel(), so the panel has to pick them up as it would at a normal start.
    void scenes() {
        QFETCH(QString, language);
        QFETCH(QString, scene);
        QFETCH(int, width);
        test::use_language(language);
        // Both keys are written in each scene rather than left to defaults. The gallery scene is
        // grouped by source as well, to show that the gallery still takes over.
        world_->store.settings.update({{keys::FIRST_RUN, scene == u"welcome"},
                             {keys::HISTORY_GROUP_MODE,
                              scene == u"source" || scene == u"gallery" ? u"source"_s
                              : scene == u"date"                         ? u"date"_s
                                                                         : u"none"_s}});
        if (scene == u"pause")
            pause_clipboard(world_->store.settings, system_clock(), 45, u"45m"_s);
        const QList<Record> rows = history();
        // The stack holds two rows in all scenes, but only the stack scene opens its drawer.
        world_->stack.add(rows.first());
        world_->stack.add(rows.at(1));

        world_->build_panel();
        QuarloClipboardWindow& panel = world_->panel();
        // A fixed pointer position keeps hover effects from differing between runs.
        QCursor::setPos(200, 120);
        panel.show_window();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.resize(width, 660);
        QCoreApplication::processEvents();
        // Without a compositing manager the transparent corners would show black: the panel
        // is cut to its rounded shape.
        if (!window_chrome().shows_translucency()) {
            QVERIFY(!panel.mask().contains(QPoint(0, 0)));
            QVERIFY(!panel.mask().contains(QPoint(panel.width() - 1, panel.height() - 1)));
            // An unset mask is an empty region that contains no point, so the two corner checks
            // alone would pass without any mask. This point in the middle of the top edge proves
            // that a shape was really applied.
            QVERIFY(panel.mask().contains(QPoint(panel.width() / 2, 0)));
        }

        QString text;
        if (scene == u"gallery") {
            panel.search_bar()->set_type_filter(u"image"_s);
            panel.render_history_page({rows.at(2)}, text);
        } else if (scene == u"wide") {
            // Matches the PDF path in row 4. The field and the rendered page get the same text, as
            // they would after a real search.
            text = u"report"_s;
            panel.search_bar()->search_field()->setText(text);
            panel.render_history_page({rows.at(4)}, text);
        } else {
            panel.render_history_page(rows, text);
        }
        if (scene == u"details")
            panel.show_item_details(rows.at(3));
        if (scene == u"stack")
            panel.toggle_stack_drawer();
        // The Undo callback does nothing, since the scene only checks that the offer is shown and
        // where it sits.
        if (scene == u"undo")
            panel.toast()->show_message(i18n::get(u"stack.added"_s), 60000, {},
                                        i18n::get(u"common.undo"_s), [] {});

        VirtualItemList& list = *panel.history_area()->list();
        QTRY_VERIFY(list.isVisible());
        const QList<Record>& shown = list.item_model()->items();
        if (scene == u"source" || scene == u"date") {
            // Section captions are items in the same model as the rows and are told apart by their
            // SECTION_LABEL key. Grouped by source, the six rows name five different sources.
            const int captions = int(std::count_if(shown.cbegin(), shown.cend(), [](const Record& r) {
                return r.contains(record::SECTION_LABEL);
            }));
            QVERIFY(captions >= 3);
        }
        if (scene == u"gallery")
            QVERIFY(list.gallery_mode());
        if (scene == u"welcome")
            QVERIFY(world_->welcome_banner()->isVisible());
        if (scene == u"pause") {
            QVERIFY(world_->pause_banner()->isVisible());
            // The expected time is formatted from the stored pause state, so the check holds in
            // each language.
            QVERIFY(world_->pause_banner()->text().contains(
                format_pause_until_local(get_pause_state(world_->store.settings, system_clock()).until)));
        }
        if (scene == u"undo") {
            QVERIFY(panel.toast()->undo_offered());
            const QRect toast(panel.toast()->mapTo(&panel, QPoint()), panel.toast()->size());
            QVERIFY(panel.rect().contains(toast));
            // QRect::bottom() is the last row inside the rectangle, hence the + 1: a toast at y
            // 600 with height 40 has bottom() 639 and ends at 640.
            QCOMPARE(toast.bottom() + 1, panel.height() - PanelToast::BOTTOM_GAP);
        }
        if (scene == u"focus_chip" || scene == u"focus_list") {
            QWidget* stop = scene == u"focus_chip" ? panel.findChild<QWidget*>(u"historyChip_all"_s)
                                                   : static_cast<QWidget*>(&list);
            // The Tab reason makes this count as keyboard focus, so a focus ring meant for
            // keyboard use is drawn in the shot. The window manager may activate the window late,
            // so the focus is waited for.
            stop->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(stop->hasFocus());
        }
        // A drawer covers the rows' trailing side, never where their text begins.
        const int drawer_x = language == u"ar"_s ? 0 : width - (scene == u"stack" ? 390 : 340);
        if (scene == u"details") {
            QVERIFY(world_->detail_drawer()->isVisible());
            QCOMPARE(world_->detail_drawer()->geometry(), QRect(drawer_x, 0, 340, panel.height()));
        }
        if (scene == u"stack") {
            QVERIFY(panel.stack_drawer()->isVisible());
            QCOMPARE(panel.stack_drawer()->geometry(), QRect(drawer_x, 0, 390, panel.height()));
        }
        const QStringList faults = cut_off_header_parts(*panel.header());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
        // Thumbnails are decoded on a worker.
        QTest::qWait(scene == u"gallery" ? 1000 : 150);
        // Taken after the checks, so a scene that fails one leaves no new picture.
        test::save_window_shot(panel, QString::fromLatin1(QTest::currentDataTag()));
        panel.hide_window();
    }
};

int suite_main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestPanelShots test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_panel_shots

QUARLO_TEST_RUN(test_panel_shots::suite_main)

#include "test_panel_shots.moc"
