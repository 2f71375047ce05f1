// The Tags tab on a real X display with a window manager, in English, German and
// right-to-left Arabic: the chips of a few coloured tags over history rows and favorites
// with their badges, one tag chosen, and the tab without any tag in use. Each scene checks
// that no chip or label is cut off; with QUARLO_SHOT_DIR set each is saved as a PNG
// (scripts/tags-shots).

#include "core/store/database.h"
#include "store_fixture.h"
#include "support/panel_world.h"
#include "support/screen_shot.h"
#include "support/shot_languages.h"
#include "ui/items/virtual_item_list.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "ui/panel/tags_panel.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include "support/test_suite.h"

namespace test_tags_shots {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

// Renders the Tags tab once per language and scene, checks what it shows, and hands the window to
// save_window_shot(). Each data row gets its own PanelWorld from init(). scenes() sets the
// language, fills the store unless the scene is "empty", and only then builds the panel, so the
// panel starts with the data in place. After each change it waits until the tab's shown generation
// catches up before it reads rows or chips. The data tag names both the row and its picture.
class TestTagsShots : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PanelWorld> world_;
    // Set by add_tagged_items() and read only by the "chosen" scene, which always fills the store
    // first. The test object outlives a row, so an "empty" row may still see the id of an earlier
    // store here.
    qint64 work_tag_ = 0;

    Database& db() { return world_->store.db(); }

    void add_tagged_items() {
        // The clock starts three hours back and moves ten minutes per history item. The fourth is
        // therefore stamped 40 minutes after the start, 2 hours 20 minutes before now, and no row
        // lies in the future.
        world_->store.clock.set(QDateTime::currentDateTimeUtc().addSecs(-3 * 3600));
        work_tag_ = db().create_tag(u"work"_s, u"#6C63FF"_s);
        const qint64 urgent = db().create_tag(u"urgent"_s, u"#FF5C7A"_s);
        const qint64 travel = db().create_tag(u"travel"_s, u"#35C98D"_s);
        // Created without a colour, so the chips and badges are also drawn for a tag that has
        // none.
        const qint64 plain = db().create_tag(u"reading list"_s);
        const QList<std::pair<QString, QList<qint64>>> history = {
            {u"Quarterly planning: budget review on Thursday at 10:00"_s, {work_tag_, urgent}},
            {u"https://example.org/team/roadmap"_s, {work_tag_}},
            {u"Gate B12, boarding 07:40"_s, {travel}},
            {u"The design of everyday things, chapter 4"_s, {plain}},
        };
        for (const auto& [text, tags] : history) {
            world_->store.clock.advance_secs(600);
            AddItemOptions o;
            o.content_text = text;
            o.source_app = u"Notes"_s;
            const QString type = text.startsWith(u"https://") ? u"link"_s : u"text"_s;
            // The size is counted in UTF-8 bytes, not in characters. The result is dereferenced
            // unchecked, so every text in the list must be one the store accepts.
            const qint64 id = *db().add_item(type, text.toUtf8().size(), o);
            db().set_entity_tags(EntityKind::History, id, tags);
        }
        const qint64 favorite = *db().add_favorite(
            {{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"Flat 4B, 12 Harbour Street"_s},
             {record::SOURCE_APP, u"Notes"_s}},
            u"Personal"_s);
        // The favorite carries two of the tags but not work_tag_, which keeps it out of the rows
        // counted in the "chosen" scene.
        db().set_entity_tags(EntityKind::Favorite, favorite, {travel, urgent});
    }

    // Visible buttons and labels below `root` narrower than their text needs, one line each.
    static QStringList cut_off_parts(const QWidget& root) {
        QStringList faults;
        for (const QPushButton* button : root.findChildren<QPushButton*>()) {
            // Hidden buttons are skipped because only what is on screen can look cut off.
            if (button->isVisible() && !button->text().isEmpty() && button->width() < button->sizeHint().width())
                faults << u"button cut off: %1"_s.arg(button->text());
        }
        for (const QLabel* label : root.findChildren<QLabel*>()) {
            // A label that wraps may rightly be narrower than its size hint, so only single-line
            // labels are measured by width.
            if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty() &&
                label->width() < label->sizeHint().width())
                faults << u"label cut off: %1"_s.arg(label->text());
        }
        return faults;
    }

private Q_SLOTS:
    // On another platform this check fails and Qt Test then runs none of the scenes.
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), u"xcb"_s); }

    void init() { world_ = std::make_unique<PanelWorld>(); }

    void cleanup() {
        world_.reset();
    }

    void scenes_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("scene");
        for (const QString& language : {u"en"_s, u"de"_s, u"ar"_s}) {
            QTest::newRow(qPrintable(u"tags_"_s + language)) << language << u"all"_s;
            QTest::newRow(qPrintable(u"tags_chosen_"_s + language)) << language << u"chosen"_s;
            QTest::newRow(qPrintable(u"tags_empty_"_s + language)) << language << u"empty"_s;
        }
    }

    void scenes() {
        QFETCH(QString, language);
        QFETCH(QString, scene);
        // Must come before build_panel(), so that the panel's texts are made in this language.
        use_language(language);
        if (scene != u"empty")
            add_tagged_items();
        world_->build_panel();
        QuarloClipboardWindow& panel = world_->panel();
        QCursor::setPos(200, 120);
        panel.show_window();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.resize(760, 620);
        panel.switch_tab(PanelTab::Tags);
        TagsPanel& tab = *world_->tags_panel();
        // The two counters agree once the tab shows its latest state; reading rows or chips
        // earlier could catch the previous one.
        QTRY_COMPARE(tab.shown_generation(), tab.generation());
        if (scene == u"chosen") {
            tab.chip(work_tag_)->click();
            QTRY_COMPARE(tab.shown_generation(), tab.generation());
            // Two history rows carry the work tag: the quarterly planning text and the roadmap
            // link.
            QCOMPARE(tab.rows().size(), qsizetype(2));
        }
        QCOMPARE(tab.list()->isVisible(), scene != u"empty");
        QCOMPARE(tab.empty_label()->isVisible(), scene == u"empty");
        // Four tags give five chips, and no tags still give one, so one chip does not stand for a
        // stored tag.
        QCOMPARE(tab.chips().size(), scene == u"empty" ? 1 : 5);
        const QStringList faults = cut_off_parts(tab);
        // A fault returns from the test here, so no picture is saved for that row. cleanup() still
        // destroys the panel.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
        QTest::qWait(150);
        test::save_window_shot(panel, QString::fromLatin1(QTest::currentDataTag()));
        panel.hide_window();
    }
};

int suite_main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestTagsShots test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_tags_shots

QUARLO_TEST_RUN(test_tags_shots::suite_main)

#include "test_tags_shots.moc"
