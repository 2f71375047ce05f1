// The panel's Tags tab over a temporary database: chips only for the tags in use, a favorite
// and the row it came from listed once, the 500-row limit and its order, stale and failed
// answers, deleting rows by their entity, and the refreshes that tag events, removals and
// outside changes cause.

#include "core/store/database.h"
#include "history_rows.h"
#include "store_fixture.h"
#include "support/dialog_queue.h"
#include "support/panel_world.h"
#include "support/pool_gate.h"
#include "ui/items/tag_events.h"
#include "ui/items/virtual_item_list.h"
#include "ui/panel/panel_header.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "ui/panel/tags_panel.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include "support/test_suite.h"

namespace test_tags_panel {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Reads the accessible name, not the button text, because the text doubles ampersands: "R&D (2)"
// is shown from "R&&D (2)".
QStringList chip_texts(const QList<QPushButton*>& chips) {
    QStringList out;
    for (const QPushButton* chip : chips)
        out << chip->accessibleName();
    return out;
}

// The (entity, id) of each row, in order.
QStringList keys_of(const TagsPanel& tab) {
    // The id alone would be ambiguous, as favorites and history rows are numbered separately and
    // both can be 1. A row without an id shows up as -1.
    QStringList out;
    for (const Record& row : tab.rows())
        out << entity_kind_text(tab.list()->row_entity(row)) + u':' + QString::number(record::id(row).value_or(-1));
    return out;
}

}  // namespace

// Each test fills the store through the helpers, builds the panel, opens the Tags tab and then
// acts on it. Queries are answered asynchronously, so the tests wait on two counters: generation()
// for the newest query and shown_generation() for the one on screen. Checks made before such a
// wait cover what the tab does at once, and those after it cover what the store answered.
class TestTagsPanel : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PanelWorld> world_;

    Database& db() { return world_->store.db(); }
    TagsPanel& tab() { return *world_->tags_panel(); }

    qint64 tag(const QString& name, const std::optional<QString>& color = std::nullopt) {
        return db().create_tag(name, color);
    }
    // A larger `seconds` makes a newer row. In the fresh store of each test the first row inserted
    // gets id 1, which the literal keys such as "history:1" rely on.
    qint64 history(const QString& text, qint64 seconds = 0, int pinned = 0) {
        return insert_row(world_->store, {.text = text, .seconds = seconds, .pinned = pinned});
    }
    // A favorite of its own, filed from no history row.
    qint64 favorite(const QString& text) {
        // Moving the store's clock on by a second gives favorites made one after another different
        // times, so that newest first has a single right order.
        world_->store.clock.advance_secs(1);
        return *db().add_favorite({{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, text}}, u"Work"_s);
    }
    void tag_with(const QString& entity, qint64 id, const QList<qint64>& tags) {
        db().set_entity_tags(entity_kind_from_text(entity), id, tags);
    }

    void make_panel() {
        // The panel runs on the store's own clock, so both agree on the time even after favorite()
        // has moved it.
        world_->build_panel({.clock = &world_->store.clock});
        world_->panel().resize(900, 640);
        world_->panel().show();
    }
    void open_tab() {
        // Goes through the real header button, so the switch takes the same path as a user's
        // click. A failed QCOMPARE in a helper like this one returns from the helper only; the
        // calling test carries on.
        world_->panel().header()->tab_button(PanelTab::Tags)->click();
        QCOMPARE(world_->panel().active_tab(), PanelTab::Tags);
        settle();
    }
    // Waits until the newest query's answer is on screen.
    void settle() { QTRY_COMPARE(tab().shown_generation(), tab().generation()); }
    // Waits for a refresh that comes later than `generation`, then for its answer.
    void settle_after(int generation) {
        // settle() alone would return at once while the refresh has not yet begun, because the two
        // counters are still equal. Take `generation` before the action that causes the refresh:
        // read afterwards, it may already include that refresh and the wait would time out.
        QTRY_VERIFY(tab().generation() > generation);
        settle();
    }
    QString count_text() const { return world_->panel().header()->count_label()->text(); }
    // Presses Delete on the listed row of that entity and id.
    void press_delete_on(const QString& entity, qint64 id) {
        VirtualItemList* list = tab().list();
        // The position in the tab's rows is used as the row of the list's model, so this relies on
        // both having the same order with nothing in between.
        const qsizetype row = keys_of(tab()).indexOf(entity + u':' + QString::number(id));
        QVERIFY(row >= 0);
        list->setCurrentIndex(list->model()->index(int(row), 0));
        // The key goes to the list itself, which acts on the current row, so the row is selected
        // first.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
    }

private Q_SLOTS:
    // The tests compare labels literally, so the language is fixed to English whatever the system
    // uses.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    void init() { world_ = std::make_unique<PanelWorld>(); }

    void cleanup() {
        world_.reset();
    }

    void onlyTagsInUseGetAChip() {
        const qint64 work = tag(u"work"_s, u"#FF5C7A"_s);
        const qint64 home = tag(u"R&D"_s);
        tag(u"unused"_s);
        // "work" ends up on two history rows, and "R&D" on one of them and on the favorite, so
        // both chips count 2. The list still holds three rows, not four, since the row with both
        // tags appears once.
        tag_with(u"history"_s, history(u"plan"_s), {work, home});
        tag_with(u"history"_s, history(u"notes"_s, 5), {work});
        tag_with(u"favorite"_s, favorite(u"address"_s), {home});
        make_panel();
        open_tab();

        QCOMPARE(chip_texts(tab().chips()), QStringList({u"All tagged"_s, u"work (2)"_s, u"R&D (2)"_s}));
        // A button shows a single ampersand as a mnemonic.
        QCOMPARE(tab().chip(home)->text(), u"R&&D (2)"_s);
        // The tag's color is carried as a property and drawn as an icon; the "All tagged" chip
        // stands for no tag and has neither of its own.
        QCOMPARE(tab().chip(work)->property("tag_color").toString(), u"#FF5C7A"_s);
        QVERIFY(!tab().chip(work)->icon().isNull());
        QVERIFY(tab().chip(std::nullopt)->icon().isNull());
        QVERIFY(tab().chip(std::nullopt)->isChecked());
        QCOMPARE(tab().rows().size(), qsizetype(3));
        QCOMPARE(count_text(), u"Items: 3"_s);
        QVERIFY(tab().list()->isVisible());
        QVERIFY(tab().empty_label()->isHidden());

        tab().chip(home)->click();
        settle();
        QVERIFY(tab().chip(home)->isChecked());
        QVERIFY(!tab().chip(std::nullopt)->isChecked());
        // The second history row has only "work" and drops out. The favorite comes before the
        // history row.
        QCOMPARE(keys_of(tab()), QStringList({u"favorite:1"_s, u"history:1"_s}));
        QCOMPARE(count_text(), u"Items: 2"_s);
        // Each row carries its own entity's tags.
        const QVariantList first_tags = tab().rows().at(0).value(record::ROW_TAGS).toList();
        const QVariantList second_tags = tab().rows().at(1).value(record::ROW_TAGS).toList();
        QCOMPARE(first_tags.size(), qsizetype(1));
        // The history row keeps both its tags although only "R&D" is selected: the filter picks
        // rows and does not trim their badges.
        QCOMPARE(second_tags.size(), qsizetype(2));
    }

    void withNoTagInUseNothingIsAsked() {
        tag(u"unused"_s);
        history(u"plain"_s);
        make_panel();
        // Installed before the tab opens, so that an answer to a query started by opening it would
        // be counted.
        QSignalSpy asked(&tab(), &TagsPanel::tag_browser_query_ready);
        open_tab();
        QCOMPARE(chip_texts(tab().chips()), QStringList({u"All tagged"_s}));
        QVERIFY(tab().list()->isHidden());
        QVERIFY(tab().empty_label()->isVisible());
        QCOMPARE(tab().empty_label()->text(), u"No tagged items yet."_s);
        QCOMPARE(count_text(), QString());
        // That something does not happen cannot be waited for, so a late answer gets a short while
        // to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(asked.count(), 0);
    }

    void aFavoriteAndItsSourceRowShowOnce() {
        const qint64 t = tag(u"keep"_s);
        const qint64 item = history(u"shared text"_s);
        // The whole stored row is passed on, id included, which ties the favorite to the row it
        // came from. The chip below still counts both taggings, while the list shows only the
        // favorite.
        const qint64 fav = *db().add_favorite(*db().get_item(item), u"Work"_s);
        tag_with(u"history"_s, item, {t});
        tag_with(u"favorite"_s, fav, {t});
        make_panel();
        open_tab();
        QCOMPARE(tab().chip(t)->accessibleName(), u"keep (2)"_s);
        QCOMPARE(keys_of(tab()), QStringList({u"favorite:%1"_s.arg(fav)}));
    }

    void overFiveHundredRowsShowTheFirstFiveHundred() {
        const qint64 t = tag(u"bulk"_s);
        // Rows and links are written straight through the connection in a single transaction. Ids
        // start at 1, so the row made with i has id i + 1: the pinned one, i == 3, is history:4
        // and the newest is history:505.
        db().transaction([&](SqliteConnection& c) {
            for (int i = 0; i < 505; ++i) {
                const qint64 id = insert_row(c, {.text = u"row %1"_s.arg(i), .seconds = i, .pinned = i == 3 ? 1 : 0});
                SqliteStatement link =
                    c.prepare("INSERT INTO clipboard_item_tags (item_id, tag_id, created_at) VALUES (?, ?, 't')");
                link.bind_all(id, t);
                link.run();
            }
        });
        const qint64 older = favorite(u"first favorite"_s);
        const qint64 newer = favorite(u"second favorite"_s);
        tag_with(u"favorite"_s, older, {t});
        tag_with(u"favorite"_s, newer, {t});
        make_panel();
        open_tab();

        // 505 history rows and 2 favorites: the chip counts all taggings, while the list and the
        // header's count stop at the limit.
        QCOMPARE(tab().chip(t)->accessibleName(), u"bulk (507)"_s);
        QCOMPARE(tab().rows().size(), qsizetype(TagsPanel::QUERY_LIMIT));
        QCOMPARE(count_text(), u"Items: 500"_s);
        // Favorites newest first, then the pinned row, then the newest rows.
        const QStringList keys = keys_of(tab());
        QCOMPARE(keys.mid(0, 4), QStringList({u"favorite:%1"_s.arg(newer), u"favorite:%1"_s.arg(older),
                                              u"history:4"_s, u"history:505"_s}));
        // Two favorites and the pinned row take 3 of the 500 places, leaving 497 for the newest
        // rows: 505 down to 9.
        QCOMPARE(keys.last(), u"history:9"_s);
    }

    // `change` names the one part of the answer that is altered, and `shown` tells whether the tab
    // should still take it.
    void staleAnswersAreDropped_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("shown");
        QTest::newRow("current") << QString() << true;
        QTest::newRow("older generation") << u"generation"_s << false;
        QTest::newRow("another chip") << u"active"_s << false;
        QTest::newRow("other tags in use") << u"tags"_s << false;
        QTest::newRow("an error") << u"error"_s << true;
    }

    void staleAnswersAreDropped() {
        QFETCH(QString, change);
        QFETCH(bool, shown);
        const qint64 t = tag(u"one"_s);
        tag_with(u"history"_s, history(u"tagged"_s), {t});
        make_panel();
        open_tab();
        const QStringList before = keys_of(tab());

        // Starts from exactly what the tab expects now and alters one part, so each case shows
        // that this part alone decides. The slot is called directly, without a worker.
        TagBrowserContext context = tab().current_context();
        int generation = tab().generation();
        QString error;
        if (change == u"generation")
            --generation;
        else if (change == u"active")
            context.active_id = t;
        else if (change == u"tags")
            context.tag_ids.append(t + 1);
        else if (change == u"error")
            error = u"disk I/O error"_s;
        // Id 99 is not in the store, so seeing it in the list proves that this very answer was
        // displayed.
        const QList<Record> rows = {{{record::ID, 99}, {record::CONTENT_TYPE, u"text"_s},
                                     {record::CONTENT_TEXT, u"from the answer"_s},
                                     {record::COLLECTION_ENTITY, u"favorite"_s}}};
        tab().on_tag_browser_query_ready(generation, rows, error, context);
        // A dropped answer leaves the old rows standing. An accepted error empties the list even
        // though a row is passed along with it.
        const QStringList expected = !shown ? before : error.isEmpty() ? QStringList{u"favorite:99"_s} : QStringList{};
        QCOMPARE(keys_of(tab()), expected);
        if (!error.isEmpty()) {
            // A failure reads as nothing found.
            QVERIFY(tab().list()->isHidden());
            QCOMPARE(tab().empty_label()->text(), u"No tagged items yet."_s);
            QCOMPARE(count_text(), QString());
        }
    }

    void anotherChipDuringAQueryShowsOnlyTheNewerAnswer() {
        const qint64 a = tag(u"a"_s);
        const qint64 b = tag(u"b"_s);
        tag_with(u"history"_s, history(u"only a"_s), {a});
        tag_with(u"history"_s, history(u"only b"_s, 5), {b});
        make_panel();
        open_tab();
        // The answers are counted on this thread: the workers emit them, two at once here, and
        // a QSignalSpy would record both there into one list.
        int answers = 0;
        QObject receiver;
        // The queued connection runs the lambda in this thread's event loop, so the plain int is
        // only touched here, whichever worker emits.
        connect(&tab(), &TagsPanel::tag_browser_query_ready, &receiver, [&answers] { ++answers; },
                Qt::QueuedConnection);
        {
            // Keeps the pool from answering until the block ends, so both clicks are made while
            // the first query is still open and the waiting state can be checked.
            PoolGate gate(*world_->panel().workers().tasks());
            tab().chip(a)->click();
            // The list empties at once and waits.
            QVERIFY(tab().rows().isEmpty());
            QCOMPARE(tab().empty_label()->text(), u"Loading…"_s);
            QCOMPARE(count_text(), QString());
            tab().chip(b)->click();
        }
        settle();
        // settle() returns as soon as the newer answer is shown, and the older one may still be on
        // its way. Both are waited for, so that an older answer wrongly accepted would be seen in
        // the rows below.
        QTRY_COMPARE(answers, 2);
        QCoreApplication::processEvents();
        QCOMPARE(tab().active_id(), std::optional<qint64>(b));
        QCOMPARE(keys_of(tab()), QStringList({u"history:2"_s}));
    }

    void deletingARowTakesOnlyItsEntity_data() {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("left");
        QTest::newRow("the favorite") << u"favorite"_s << u"history:1"_s;
        QTest::newRow("the history row") << u"history"_s << u"favorite:1"_s;
    }

    void deletingARowTakesOnlyItsEntity() {
        QFETCH(QString, entity);
        QFETCH(QString, left);
        const qint64 t = tag(u"same id"_s);
        const qint64 item = history(u"history row"_s);
        const qint64 fav = favorite(u"a favorite of its own"_s);
        // The ids have to be equal here, or deleting by id alone would go unnoticed.
        QCOMPARE(item, fav);
        tag_with(u"history"_s, item, {t});
        tag_with(u"favorite"_s, fav, {t});
        make_panel();
        open_tab();
        QCOMPARE(keys_of(tab()), QStringList({u"favorite:1"_s, u"history:1"_s}));

        const int generation = tab().generation();
        // Accepts the confirmation that removing a favorite asks for. A history row is deleted
        // without one.
        DialogQueue yes({[](QDialog* confirm) { confirm->accept(); }});
        press_delete_on(entity, 1);
        if (entity == u"history") {
            // The row leaves at once; the count waits for the store.
            QCOMPARE(keys_of(tab()), QStringList({left}));
            QCOMPARE(count_text(), u"Items: 2"_s);
        } else {
            QTRY_VERIFY(yes.done());
            QCOMPARE(yes.shown.first().title, u"Remove favorite"_s);
        }
        settle_after(generation);
        QCOMPARE(keys_of(tab()), QStringList({left}));
        // The store is checked as well as the list: the deleted entity is gone, and the other with
        // the same id is still there.
        QCOMPARE(bool(db().get_item(item)), entity != u"history");
        QCOMPARE(bool(db().get_favorite(fav)), entity != u"favorite");
        QCOMPARE(tab().chip(t)->accessibleName(), u"same id (1)"_s);
        QCOMPARE(count_text(), u"Items: 1"_s);
    }

    void deletingTheLastTaggedItemDropsItsChip() {
        const qint64 a = tag(u"a"_s);
        const qint64 b = tag(u"b"_s);
        const qint64 last = history(u"the only a"_s);
        tag_with(u"history"_s, last, {a});
        tag_with(u"history"_s, history(u"a b item"_s, 5), {b});
        make_panel();
        open_tab();
        // The chip that is about to vanish is the selected one, so the tab also has to find a new
        // selection.
        tab().chip(a)->click();
        settle();
        QCOMPARE(keys_of(tab()), QStringList({u"history:%1"_s.arg(last)}));

        const int generation = tab().generation();
        press_delete_on(u"history"_s, last);
        QVERIFY(tab().rows().isEmpty());
        QVERIFY(tab().list()->isHidden());
        QCOMPARE(tab().empty_label()->text(), u"No tagged items yet."_s);
        settle_after(generation);
        QVERIFY(!tab().chip(a));
        // With its tag no longer in use, the selection falls back to "All tagged", and the one row
        // left is the one tagged "b".
        QCOMPARE(tab().active_id(), std::nullopt);
        QVERIFY(tab().chip(std::nullopt)->isChecked());
        QCOMPARE(chip_texts(tab().chips()), QStringList({u"All tagged"_s, u"b (1)"_s}));
        QCOMPARE(tab().rows().size(), qsizetype(1));
    }

    void aDeletionUndoneComesBackToTheTab() {
        const qint64 t = tag(u"a"_s);
        const qint64 item = history(u"undone"_s);
        tag_with(u"history"_s, item, {t});
        make_panel();
        open_tab();
        int generation = tab().generation();
        press_delete_on(u"history"_s, item);
        settle_after(generation);
        QVERIFY(tab().rows().isEmpty());

        // Read again, because the deletion has already raised the counter and the wait must be for
        // the refresh that the undo causes.
        generation = tab().generation();
        QTest::keyClick(&world_->panel(), Qt::Key_Z, Qt::ControlModifier);
        settle_after(generation);
        // The tab lists tagged items only, so the row's return shows that its tag came back with
        // it.
        QCOMPARE(keys_of(tab()), QStringList({u"history:%1"_s.arg(item)}));
    }

    // Tag events refresh the tab even while another one is shown. An outside change refreshes it
    // only while it is the visible tab.
    void refreshes_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("shown_tab");
        QTest::addColumn<bool>("refreshed");
        QTest::newRow("assignments, tab hidden") << u"assignments"_s << u"pano"_s << true;
        QTest::newRow("catalogue, tab hidden") << u"catalog"_s << u"favorites"_s << true;
        QTest::newRow("outside change, tab shown") << u"external"_s << u"tags"_s << true;
        QTest::newRow("outside change, tab hidden") << u"external"_s << u"pano"_s << false;
    }

    void refreshes() {
        QFETCH(QString, event);
        QFETCH(QString, shown_tab);
        QFETCH(bool, refreshed);
        const qint64 t = tag(u"old name"_s);
        const qint64 first = history(u"first"_s);
        tag_with(u"history"_s, first, {t});
        const qint64 second = history(u"second"_s, 5);
        make_panel();
        open_tab();
        // Switching comes before the counter is read, so a refresh started by the switch itself is
        // not mistaken for one caused by the event.
        world_->panel().switch_tab(panel_tab_from_text(shown_tab).value());
        const int generation = tab().generation();

        // Each change is made in the store first, as the dialogs and imports do.
        tag_with(u"history"_s, second, {t});
        db().rename_tag(t, u"new name"_s);
        if (event == u"assignments")
            Q_EMIT tag_events().assignments_changed(EntityKind::History, {second});
        else if (event == u"catalog")
            Q_EMIT tag_events().catalog_changed();
        else
            world_->panel().refresh_after_external_change();

        // Checked straight after the call: the counter has not moved, and the chip still has the
        // old name although the store already holds the new one.
        if (!refreshed) {
            QCOMPARE(tab().generation(), generation);
            QCOMPARE(tab().chip(t)->accessibleName(), u"old name (1)"_s);
            return;
        }
        settle_after(generation);
        // Both changes must arrive together, the new name and the count raised from 1 to 2 by the
        // second row.
        QCOMPARE(tab().chip(t)->accessibleName(), u"new name (2)"_s);
        QCOMPARE(tab().rows().size(), qsizetype(2));
    }

    void aFailingTagReadLeavesOnlyAll() {
        const qint64 t = tag(u"a"_s);
        tag_with(u"history"_s, history(u"tagged"_s), {t});
        make_panel();
        open_tab();
        QCOMPARE(tab().chips().size(), 2);
        // Without this table the read of the tags in use fails. The tab then has to drop the chip
        // and rows it was showing rather than keep the old ones.
        world_->store.scalar("DROP TABLE clipboard_item_tags");
        tab().refresh();
        settle();
        QCOMPARE(chip_texts(tab().chips()), QStringList({u"All tagged"_s}));
        QVERIFY(tab().rows().isEmpty());
        QCOMPARE(tab().empty_label()->text(), u"No tagged items yet."_s);
    }

    void theManagerRefreshesTheTab() {
        const qint64 t = tag(u"a"_s);
        tag_with(u"history"_s, history(u"tagged"_s), {t});
        make_panel();
        open_tab();
        QCOMPARE(tab().manage_button()->accessibleName(), u"Manage tags"_s);
        // Deletes the tag in the store while the manager is open and then closes it. The test
        // emits no tag event itself and calls no refresh, so the tab has to catch up on its own.
        DialogQueue manager({[this, t](QDialog* dialog) {
            db().delete_tag(t);
            dialog->accept();
        }});
        tab().manage_button()->click();
        QVERIFY(manager.done());
        settle();
        QCOMPARE(chip_texts(tab().chips()), QStringList({u"All tagged"_s}));
        QVERIFY(tab().rows().isEmpty());
    }
};

}  // namespace test_tags_panel

QUARLO_TEST_MAIN(test_tags_panel::TestTagsPanel)
#include "test_tags_panel.moc"
