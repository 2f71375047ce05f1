// The Collections tab and the smart-collection editor on a real X display with a window
// manager, in English, German and right-to-left Arabic: the chips with their counts, the tools
// and the matches of the chosen collection, and the editor with its advanced rules hidden and
// shown. Each scene checks that no chip, label or button is cut off and that the editor fits
// its screen; with QUARLO_SHOT_DIR set each is saved as a PNG (scripts/collections-shots).

#include "core/stack/clipboard_stack.h"
#include "core/store/collection_draft.h"
#include "core/store/database.h"
#include "store_fixture.h"
#include "support/cut_off_parts.h"
#include "support/panel_world.h"
#include "support/screen_shot.h"
#include "support/shot_languages.h"
#include "ui/items/virtual_item_list.h"
#include "ui/kit/window_geometry_manager.h"
#include "ui/panel/collection_dialog.h"
#include "ui/panel/collections_panel.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "utils/settings_keys.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include "support/test_suite.h"

namespace test_collections_shots {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

// Photographs the panel tab and the editor dialog over one store that is filled once and shared by
// all scenes. The tab scenes build a panel on it, wait for its counts and switch to the right tab,
// while the editor scenes open the dialog directly on the database and need no panel. Both choose
// the language before any widget is built. Faults are gathered in a list and compared before the
// picture is saved, so a failed scene leaves no new picture. The four saved collections are a
// shared condition: the tab waits for four counts, and the editor picks its collection by
// position.
class TestCollectionsShots : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PanelWorld> world_;

    Database& db() { return world_->store.db(); }

    void fill() {
        // The clock is put two hours back before the first entry, so the entries are dated in the
        // past and not at the moment of the run.
        world_->store.clock.set(QDateTime::currentDateTimeUtc().addSecs(-2 * 3600));
        for (const QString& text : {u"Quarterly report draft, sent to the board"_s, u"https://example.org/reports/q3"_s,
                                    u"Report: server load over the weekend"_s, u"Invoice 2024-031 for Harbour Ltd"_s,
                                    u"Invoice 2024-032 for Analytical Engines"_s})
            world_->store.addText(text);
        db().add_favorite({{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"Report template"_s}},
                          u"Work"_s);
        const qint64 tag = db().create_tag(u"finance"_s);
        // Only five fields of the draft are set here; the rest keep the defaults of
        // CollectionDraft.
        const auto save = [this](const QString& name, const QString& query, const QString& scope,
                                 const QVariantMap& rules, const QString& color) {
            CollectionDraft draft;
            draft.name = name;
            draft.query_text = query;
            draft.scope = scope;
            draft.rules = rules;
            draft.color = color;
            db().save_collection(draft);
        };
        save(u"Reports"_s, u"report"_s, u"both"_s, {}, u"#6C63FF"_s);
        save(u"Invoices"_s, u"invoice"_s, u"history"_s, {{u"tag_mode"_s, u"any"_s}}, QString());
        // In a Qt button text a single ampersand marks a shortcut key, so this name also takes
        // that character through the chip.
        save(u"Links & sites"_s, QString(), u"history"_s, {{u"content_type"_s, u"link"_s}}, QString());
        save(u"Finance"_s, QString(), u"both"_s, {{u"tag_ids"_s, QVariantList{tag}}, {u"tag_mode"_s, u"all"_s}},
             QString());
    }

private Q_SLOTS:
    void initTestCase() {
        // A failed comparison returns here, and QtTest then runs none of the scenes, so no world
        // is built on another platform plugin.
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        world_ = std::make_unique<PanelWorld>();
        fill();
        // Sized by the window-size memory, as in the program.
        install_window_geometry_manager(qApp, world_->store.settings);
    }

    // QtTest calls this after every row, also when a check has returned early from the scene, so
    // no panel is carried over into the next language.
    void cleanup() { world_->drop_panel(); }
    void cleanupTestCase() { world_.reset(); }

    void tab_data() { add_language_rows(); }

    void tab() {
        QFETCH(QString, language);
        use_language(language);
        world_->build_panel();
        QuarloClipboardWindow& panel = world_->panel();
        // A fixed pointer position keeps the scene independent of where the pointer was left.
        QCursor::setPos(200, 120);
        panel.show_window();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The size is set after the window is exposed, so it replaces whatever size the window got
        // on being shown.
        panel.resize(760, 620);
        panel.switch_tab(PanelTab::Collections);
        CollectionsPanel& tab = *world_->collections_panel();
        // Four is the number of collections saved by fill(). Waiting for the cache size as well as
        // the two flags keeps the scene from going on before there are any counts.
        QTRY_VERIFY(!tab.evaluation_running() && !tab.evaluation_pending() && tab.count_cache().size() == 4);
        QTRY_VERIFY(tab.list()->isVisible());
        QCOMPARE(tab.shown_rows().size(), qsizetype(4));
        const QStringList faults = cut_off_parts(tab);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
        QTest::qWait(150);
        save_window_shot(panel, u"collections_tab_"_s + language);
        panel.hide_window();
    }

    void editor_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("advanced");
        for (const QString& language : {u"en"_s, u"de"_s, u"ar"_s}) {
            // The row name is also the file name of the picture, so it has to stay unique and
            // plain Latin-1. Three languages with two states each give six scenes.
            QTest::newRow(qPrintable(u"collection_editor_"_s + language)) << language << false;
            QTest::newRow(qPrintable(u"collection_editor_advanced_"_s + language)) << language << true;
        }
    }

    void editor() {
        QFETCH(QString, language);
        QFETCH(bool, advanced);
        use_language(language);
        // Each scene is the dialog's first showing.
        world_->store.settings.set(keys::WINDOW_SIZES_V2, QVariantMap());
        const QList<Record> collections = db().list_collections();
        // Position 3 is read here, so the store must hold at least four collections.
        CollectionDialog dialog(db(), advanced ? collections.at(3) : collections.at(0));
        dialog.set_advanced_shown(advanced);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(150);
        QStringList faults = cut_off_parts(dialog);
        // The frame geometry includes the window manager's title bar and borders, so a dialog
        // whose content fits can still fail here.
        if (!dialog.screen()->availableGeometry().contains(dialog.frameGeometry()))
            faults << u"dialog outside the screen"_s;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
        save_window_shot(dialog, QString::fromLatin1(QTest::currentDataTag()));
        dialog.reject();
    }
};

// The application is declared before the test object, as widgets need it, and is therefore
// destroyed after it.
int suite_main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestCollectionsShots test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_collections_shots

QUARLO_TEST_RUN(test_collections_shots::suite_main)

#include "test_collections_shots.moc"
