// The panel's Collections tab over a temporary database: chip counts up to "500+", one
// evaluation at a time with a request made meanwhile served after it, an evaluation stopped
// by an error, the caches discarded by every change to stored items, deleting collections,
// removing a listed row by its entity, saving the history search, and the Stack menu's add.

#include "core/stack/clipboard_stack.h"
#include "core/store/collection_draft.h"
#include "core/store/database.h"
#include "core/tasks/worker_pool.h"
#include "history_rows.h"
#include "store_fixture.h"
#include "support/dialog_queue.h"
#include "support/panel_world.h"
#include "ui/items/tag_events.h"
#include "ui/items/virtual_item_list.h"
#include "ui/panel/collection_dialog.h"
#include "ui/panel/collections_panel.h"
#include "ui/panel/favorites_panel.h"
#include "ui/panel/history_deletions.h"
#include "ui/panel/history_pin_writer.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/panel_header.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <future>
#include "support/test_suite.h"

namespace test_collections_panel {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps the order of the buttons. A chip's text holds both name and count, as in "Alpha (2)", so
// one list comparison checks order, names and counts together.
QStringList texts_of(const QList<QPushButton*>& buttons) {
    QStringList out;
    for (const QPushButton* button : buttons)
        out << button->text();
    return out;
}

// Keeps both threads of a pool busy until release().
class PoolGate {
public:
    // Submits one waiting task per worker thread, so whatever is submitted later stays queued
    // until the gate opens. With fewer tasks a thread would be free and an evaluation could finish
    // too early.
    explicit PoolGate(WorkerPool& pool) {
        // get_future() may be called only once per promise, while several tasks have to wait; each
        // therefore captures its own copy of a shared future.
        const std::shared_future<void> released = released_.get_future().share();
        for (int i = 0; i < PanelWorkers::TASK_THREADS; ++i)
            pool.submit([released] { released.wait(); });
    }
    // A failed check returns from the test early. Releasing here keeps the workers from waiting
    // forever when the pool is shut down afterwards.
    ~PoolGate() { release(); }
    void release() {
        // Setting a promise twice throws, so the flag makes a second call harmless, such as the
        // destructor's after an explicit release().
        if (!done_)
            released_.set_value();
        done_ = true;
    }

private:
    std::promise<void> released_;
    bool done_ = false;
};

// What a change to stored items is, for the invalidation table.
enum class Change { Capture, External, TagAssignment, TagCatalog, Pin, Delete, FavoriteRemoved, ItemCreated };

}  // namespace

class TestCollectionsPanel : public QObject {
    Q_OBJECT

private:
    // Rebuilt for every test function and data row, so ids, caches and collections never carry
    // over from one case to the next.
    std::unique_ptr<PanelWorld> world_;

    Database& db() { return world_->store.db(); }
    // Dereferences without a check; the tests use it only after make_panel().
    CollectionsPanel& tab() { return *world_->collections_panel(); }

    // Saves directly to the database and returns the new id. The tests call it before
    // make_panel(), and the chips then appear in the order of creation.
    qint64 collection(const QString& name, const QString& query, const QString& scope = u"history"_s,
                      const QVariantMap& rules = {}) {
        CollectionDraft draft;
        draft.name = name;
        draft.query_text = query;
        draft.scope = scope;
        draft.rules = rules;
        return db().save_collection(draft);
    }
    // Makes "text 0", "text 1" and so on, each one second later than the one before. The lists put
    // the newest first, so the last row made comes out on top.
    QList<qint64> rows(const QString& text, int count) {
        QList<HistoryRow> list;
        for (int i = 0; i < count; ++i)
            list.append({.text = u"%1 %2"_s.arg(text).arg(i), .seconds = i});
        return insert_rows(world_->store, list);
    }
    void make_panel() {
        // The panel shares the store's clock, so both go by the same time. It must also be shown,
        // since isVisible() is false for children of a hidden window.
        world_->build_panel({.clock = &world_->store.clock});
        world_->panel().resize(900, 640);
        world_->panel().show();
    }
    // Goes through the real tab button and waits for the counts. Tests that hold the pool with a
    // PoolGate use switch_tab() instead, because this wait could not end while the gate is closed.
    void open_tab() {
        world_->panel().header()->tab_button(PanelTab::Collections)->click();
        QCOMPARE(world_->panel().active_tab(), PanelTab::Collections);
        settle();
    }
    // Waits until no evaluation runs or waits and every chip has its count.
    void settle() {
        // 0x2026 is the "…" a chip shows while its count is unknown. Chips alone are not enough to
        // wait for: after a change they keep their old numbers while an evaluation runs, so both
        // flags are checked too.
        QTRY_VERIFY(!tab().evaluation_running() && !tab().evaluation_pending() &&
                    !texts_of(tab().chips()).join(u'|').contains(QChar(0x2026)));
    }
    QString count_text() const { return world_->panel().header()->count_label()->text(); }

private Q_SLOTS:
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }
    void init() { world_ = std::make_unique<PanelWorld>(); }
    void cleanup() {
        world_.reset();
    }

    void countsStopAtFiveHundredPlus_data() {
        QTest::addColumn<int>("matches");
        QTest::addColumn<QString>("chip");
        // The limit is 500 items. A 501st match turns the count into "500+", while exactly 500
        // gets no plus sign, so the count has to look one match past the limit.
        QTest::newRow("501") << 501 << u"Reports (500+)"_s;
        QTest::newRow("500") << 500 << u"Reports (500)"_s;
    }

    void countsStopAtFiveHundredPlus() {
        QFETCH(int, matches);
        QFETCH(QString, chip);
        rows(u"report"_s, matches);
        rows(u"other"_s, 3);
        collection(u"Reports"_s, u"report"_s);
        collection(u"Others"_s, u"other"_s);
        make_panel();
        open_tab();
        QCOMPARE(texts_of(tab().chips()), QStringList({chip, u"Others (3)"_s}));
        // With no choice made yet, the first collection is the active one.
        QVERIFY(tab().chips().first()->isChecked());
        // Holds for both rows: 501 matches still list 500 items. The header counts the listed
        // items and so carries no plus sign.
        QCOMPARE(tab().shown_rows().size(), qsizetype(500));
        QVERIFY(tab().list()->isVisible());
        QCOMPARE(count_text(), u"Items: 500"_s);
        for (QPushButton* tool : {tab().stack_button(), tab().edit_button(), tab().delete_button()})
            QVERIFY(tool->isEnabled());

        tab().chips().last()->click();
        // The rows may arrive from a worker after the click, so the test waits for them before it
        // reads the header.
        QTRY_COMPARE(tab().shown_rows().size(), qsizetype(3));
        QCOMPARE(count_text(), u"Items: 3"_s);
        QVERIFY(!tab().chips().first()->isChecked());
    }

    void aChoiceDuringAnEvaluationIsServedAfterIt() {
        rows(u"alpha"_s, 2);
        rows(u"beta"_s, 4);
        const qint64 alpha = collection(u"Alpha"_s, u"alpha"_s);
        const qint64 beta = collection(u"Beta"_s, u"beta"_s);
        make_panel();
        // Attached before the tab is opened, so the report of the very first evaluation is counted
        // as well.
        QSignalSpy reports(&tab(), &CollectionsPanel::collection_evaluation_ready);
        {
            // The gate closes before the tab is switched. The evaluation for Alpha is then queued
            // but cannot finish, which leaves time to choose Beta.
            PoolGate gate(*world_->panel().workers().tasks());
            world_->panel().switch_tab(PanelTab::Collections);
            QVERIFY(tab().evaluation_running());
            QCOMPARE(tab().empty_label()->text(), u"Loading…"_s);
            QCOMPARE(texts_of(tab().chips()), QStringList({u"Alpha (…)"_s, u"Beta (…)"_s}));

            tab().chip(beta)->click();
            QCOMPARE(tab().active_collection_id(), std::optional(beta));
            // The second request waits instead of starting beside the first, and the gate opens at
            // the end of this block.
            QVERIFY(tab().evaluation_pending());
        }
        settle();
        // The first answer was for Alpha and an older request: nothing of it was kept.
        QCOMPARE(reports.count(), 2);
        QCOMPARE(reports.first().at(2).toLongLong(), alpha);
        QVERIFY(!tab().result_cache().contains(alpha));
        // Alpha's count of 2 comes from the second evaluation, which counts the other collections
        // too and not just the active one.
        QCOMPARE(texts_of(tab().chips()), QStringList({u"Alpha (2)"_s, u"Beta (4)"_s}));
        QCOMPARE(tab().shown_rows().size(), qsizetype(4));
        // "beta 3" has the latest time of the four rows, so it leads the list.
        QCOMPARE(tab().shown_rows().first().value(record::CONTENT_TEXT).toString(), u"beta 3"_s);
    }

    void anErrorKeepsTheCountsGatheredBeforeIt() {
        rows(u"row"_s, 3);
        // Gives "Three" an item it would match, so its missing count is due to the failed read and
        // not to an empty result.
        db().add_favorite({{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"row favorite"_s}}, u"Work"_s);
        collection(u"One"_s, u"row"_s);
        // Of "row 0", "row 1" and "row 2" just one contains "row 1", so this count differs from
        // that of "One".
        collection(u"Two"_s, u"row 1"_s);
        collection(u"Three"_s, u"row"_s, u"favorites"_s);
        collection(u"Four"_s, u"row"_s);
        collection(u"Five"_s, u"row"_s);
        // Reading the favorites' tags fails from now on; the history still reads.
        db().transaction([](SqliteConnection& c) { c.prepare("DROP TABLE favorite_tags").run(); });
        make_panel();
        world_->panel().switch_tab(PanelTab::Collections);
        // settle() cannot be used here: it waits for every "…" to go, and three chips keep theirs.
        QTRY_VERIFY(!tab().evaluation_running());
        // "Four" and "Five" read only the history, which still works, yet they stay uncounted
        // because the evaluation stops at "Three". The counts of "One" and "Two" and the rows of
        // the active "One" are kept.
        QCOMPARE(texts_of(tab().chips()), QStringList({u"One (3)"_s, u"Two (1)"_s, u"Three (…)"_s, u"Four (…)"_s,
                                                      u"Five (…)"_s}));
        QCOMPARE(tab().shown_rows().size(), qsizetype(3));
    }

    void everyChangeToStoredItemsDiscardsTheCounts_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QVariantMap>("rules");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        const QVariantMap any = {};
        // The store holds two history rows and one favorite that all contain "watched". The
        // history scope leaves the favorite out, so these cases start at 2 unless a rule narrows
        // them.
        QTest::newRow("capture") << Change::Capture << u"history"_s << any << u"Watched (2)"_s << u"Watched (3)"_s;
        QTest::newRow("import") << Change::External << u"history"_s << any << u"Watched (2)"_s << u"Watched (3)"_s;
        QTest::newRow("new item") << Change::ItemCreated << u"history"_s << any << u"Watched (2)"_s
                                  << u"Watched (3)"_s;
        // Tag 1 is the only tag in the fresh database. No item carries it at first, so the count
        // goes from 0 to 1 once it is assigned.
        QTest::newRow("tag set") << Change::TagAssignment << u"history"_s
                                 << QVariantMap{{u"tag_ids"_s, QVariantList{1}}, {u"tag_mode"_s, u"any"_s}}
                                 << u"Watched (0)"_s << u"Watched (1)"_s;
        // Mode "none" leaves out items with the tag. One of the two rows carries it, so the count
        // is 1; deleting the tag frees that row and gives 2.
        QTest::newRow("tag deleted") << Change::TagCatalog << u"history"_s
                                     << QVariantMap{{u"tag_ids"_s, QVariantList{1}}, {u"tag_mode"_s, u"none"_s}}
                                     << u"Watched (1)"_s << u"Watched (2)"_s;
        QTest::newRow("pin") << Change::Pin << u"history"_s << QVariantMap{{u"pinned_only"_s, true}}
                             << u"Watched (0)"_s << u"Watched (1)"_s;
        QTest::newRow("delete") << Change::Delete << u"history"_s << any << u"Watched (2)"_s << u"Watched (1)"_s;
        // Only the favorites are searched here, so the single matching favorite makes 1, and
        // removing it makes 0.
        QTest::newRow("favorite removed") << Change::FavoriteRemoved << u"favorites"_s << any << u"Watched (1)"_s
                                          << u"Watched (0)"_s;
    }

    void everyChangeToStoredItemsDiscardsTheCounts() {
        QFETCH(Change, change);
        QFETCH(QString, scope);
        QFETCH(QVariantMap, rules);
        QFETCH(QString, before);
        QFETCH(QString, after);
        const qint64 tag = db().create_tag(u"urgent"_s);
        const qint64 first = rows(u"watched"_s, 2).first();
        // Only this case needs the tag in place beforehand; it has to be assigned before the panel
        // counts, or the first count would be 2.
        if (change == Change::TagCatalog)
            db().set_entity_tags(EntityKind::History, first, {tag});
        const qint64 favorite =
            *db().add_favorite({{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"watched fav"_s}}, u"Work"_s);
        collection(u"Watched"_s, u"watched"_s, scope, rules);
        make_panel();
        open_tab();
        QCOMPARE(texts_of(tab().chips()), QStringList{before});
        // Shows that there is something to discard, so the new number later comes from a recount
        // and not from a first count.
        QVERIFY(!tab().count_cache().isEmpty());

        switch (change) {
            case Change::Capture: {
                const qint64 id = world_->store.addText(u"watched new"_s);
                // The item is stored before the panel is told, because the recount reads the
                // database and would otherwise miss it.
                world_->panel().notify_new_item(*db().get_item(id));
                break;
            }
            case Change::External:
                world_->store.addText(u"watched imported"_s);
                // No item is passed here. The panel learns only that something changed and has to
                // read everything again.
                world_->panel().refresh_after_external_change();
                break;
            case Change::ItemCreated: {
                // The answer is prepared before the dialog opens, as open_new_item() may not
                // return until the dialog closes. The controls are found by their object names.
                DialogQueue create({[](QDialog* dialog) {
                    dialog->findChild<QPlainTextEdit*>(u"newItemContent"_s)->setPlainText(u"watched typed"_s);
                    dialog->findChild<QPushButton*>(u"newItemCreate"_s)->click();
                }});
                world_->panel().open_new_item();
                break;
            }
            case Change::TagAssignment:
                db().set_entity_tags(EntityKind::History, first, {tag});
                // The write comes first and the signal second, since a recount started by the
                // signal must already find the tag assigned.
                Q_EMIT tag_events().assignments_changed(EntityKind::History, {first});
                break;
            case Change::TagCatalog:
                db().delete_tag(tag);
                Q_EMIT tag_events().catalog_changed();
                break;
            case Change::Pin:
                // The pin is toggled from the History tab, so its rows must be loaded first.
                world_->panel().switch_tab(PanelTab::History);
                QTRY_VERIFY(!world_->panel().history_page_items().isEmpty());
                world_->history_pins()->toggle(first);
                world_->history_pins()->flush_pin_updates();
                // Another tab is in front, so the emptied cache stays visible to the test.
                // Returning to Collections then starts the recount.
                QTRY_VERIFY(tab().count_cache().isEmpty());
                QVERIFY(db().get_item(first)->value(record::IS_PINNED).toInt() == 1);
                world_->panel().switch_tab(PanelTab::Collections);
                break;
            case Change::Delete: {
                // Connected before the deletion starts, so the signal cannot be missed; the test
                // then waits until the rows have been written.
                QSignalSpy written(world_->history_deletions(), &HistoryDeletions::rows_written);
                world_->panel().begin_history_delete({{*db().get_item(first), 0}});
                QTRY_COMPARE(written.count(), 1);
                break;
            }
            case Change::FavoriteRemoved: {
                DialogQueue yes({[](QDialog* confirm) { confirm->accept(); }});
                world_->panel().favorites_panel()->remove_favorite(favorite);
                break;
            }
        }
        // A recount runs on the worker pool, so the new number arrives some time after the change.
        QTRY_COMPARE(texts_of(tab().chips()), QStringList{after});
        settle();
    }

    void aCaptureKeepsTheOldCountsUntilTheNewOnesArrive() {
        rows(u"watched"_s, 2);
        collection(u"Watched"_s, u"watched"_s);
        make_panel();
        open_tab();
        {
            // Holds the recount back, so the state between the change and the new count can be
            // checked.
            PoolGate gate(*world_->panel().workers().tasks());
            const qint64 id = world_->store.addText(u"watched new"_s);
            world_->panel().notify_new_item(*db().get_item(id));
            // The chip keeps "(2)" and does not fall back to "…", so the numbers do not flicker at
            // each capture. The list is hidden meanwhile, because its rows may be outdated.
            QCOMPARE(texts_of(tab().chips()), QStringList{u"Watched (2)"_s});
            QVERIFY(tab().list()->isHidden());
            QCOMPARE(tab().empty_label()->text(), u"Loading…"_s);
        }
        settle();
        QCOMPARE(texts_of(tab().chips()), QStringList{u"Watched (3)"_s});
        QCOMPARE(tab().shown_rows().size(), qsizetype(3));
    }

    void deletingTheActiveCollectionChoosesTheFirstLeft() {
        collection(u"A"_s, u"a"_s);
        const qint64 b = collection(u"B"_s, u"b"_s);
        make_panel();
        open_tab();
        tab().chip(b)->click();
        {
            // Deleting asks for confirmation. The queue must exist before the call, since it
            // supplies the answer while delete_collection() is running.
            DialogQueue yes({[](QDialog* confirm) { confirm->accept(); }});
            tab().delete_collection();
            QCOMPARE(yes.shown.first().title, u"Delete collection"_s);
        }
        settle();
        // No items were stored, so "A" counts 0 and the label says that nothing matches. That text
        // differs from the one shown when there are no collections at all.
        QCOMPARE(texts_of(tab().chips()), QStringList{u"A (0)"_s});
        QVERIFY(tab().chips().first()->isChecked());
        QCOMPARE(tab().empty_label()->text(), u"No items match this collection."_s);
        {
            // Refusing the confirmation leaves the collection in the database.
            DialogQueue no({[](QDialog* confirm) { confirm->reject(); }});
            tab().delete_collection();
        }
        QCOMPARE(db().list_collections().size(), qsizetype(1));
        {
            DialogQueue yes({[](QDialog* confirm) { confirm->accept(); }});
            tab().delete_collection();
        }
        // With the last collection gone there is no active id, the three tools are disabled and
        // the header count is empty, so no command can act on a deleted collection.
        QVERIFY(tab().chips().isEmpty());
        QVERIFY(!tab().active_collection_id());
        QVERIFY(tab().list()->isHidden());
        QVERIFY(tab().empty_label()->isVisible());
        QCOMPARE(tab().empty_label()->text(), i18n::get(u"collections.empty"_s));
        for (QPushButton* tool : {tab().stack_button(), tab().edit_button(), tab().delete_button()})
            QVERIFY(!tool->isEnabled());
        QCOMPARE(count_text(), QString());
    }

    void aRowIsRemovedByItsEntity_data() {
        // "entity" is the kind to remove, "left" the kind that must still be there afterwards.
        QTest::addColumn<EntityKind>("entity");
        QTest::addColumn<EntityKind>("left");
        QTest::newRow("favorite") << EntityKind::Favorite << EntityKind::History;
        QTest::newRow("history") << EntityKind::History << EntityKind::Favorite;
    }

    void aRowIsRemovedByItsEntity() {
        QFETCH(EntityKind, entity);
        QFETCH(EntityKind, left);
        // Both the first of their tables: the same id.
        const qint64 item = world_->store.addText(u"shared history"_s);
        const qint64 favorite = *db().add_favorite(
            {{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"shared favorite"_s}}, u"Work"_s);
        // The test depends on this: with equal ids only the entity tells the two rows apart, and
        // removing by id alone could take the wrong one.
        QCOMPARE(item, favorite);
        collection(u"Shared"_s, u"shared"_s, u"both"_s);
        make_panel();
        open_tab();
        QCOMPARE(tab().shown_rows().size(), qsizetype(2));

        // An id the list does not hold for that entity changes nothing.
        Q_EMIT tab().list()->entity_delete_requested(item + 1, entity);
        QCOMPARE(tab().shown_rows().size(), qsizetype(2));

        // Answers the confirmation for removing a favorite. A history row goes without one, as the
        // next test shows by preparing no answer.
        DialogQueue yes({[](QDialog* confirm) { confirm->accept(); }});
        Q_EMIT tab().list()->entity_delete_requested(item, entity);
        // The row may leave the database later than the list, so the test waits for the stored
        // item itself to be gone.
        QTRY_VERIFY(entity == EntityKind::Favorite ? !db().get_favorite(favorite).has_value()
                                                   : !db().get_item(item).has_value());
        QTRY_COMPARE(texts_of(tab().chips()), QStringList{u"Shared (1)"_s});
        settle();
        QCOMPARE(tab().shown_rows().size(), qsizetype(1));
        // The remaining row must be of the other kind, both in the list and in the database.
        QCOMPARE(tab().list()->row_entity(tab().shown_rows().first()), left);
        QVERIFY(left == EntityKind::Favorite ? db().get_favorite(favorite).has_value()
                                             : db().get_item(item).has_value());
    }

    void theHistoryRowLeavesTheListAtOnce() {
        world_->store.addText(u"gone one"_s);
        world_->store.addText(u"gone two"_s);
        collection(u"Gone"_s, u"gone"_s);
        make_panel();
        open_tab();
        const qint64 id = tab().shown_rows().first().value(record::ID).toLongLong();
        {
            // With the workers held, no finished background task can explain the missing row: the
            // panel takes it out of the list and lowers the header count by itself.
            PoolGate gate(*world_->panel().workers().tasks());
            Q_EMIT tab().list()->entity_delete_requested(id, EntityKind::History);
            QCOMPARE(tab().shown_rows().size(), qsizetype(1));
            QCOMPARE(count_text(), u"Items: 1"_s);
        }
        QCOMPARE(world_->history_deletions()->pending_count(), 1);
        // The chip follows later than the list, as its number comes from a recount that had to
        // wait for the gate.
        QTRY_COMPARE(texts_of(tab().chips()), QStringList{u"Gone (1)"_s});
    }

    void savingTheSearchOpensTheEditorWithIt() {
        rows(u"invoice"_s, 2);
        collection(u"Existing"_s, u"nothing"_s);
        make_panel();
        // A blank search opens nothing.
        tab().save_current_search(u"   "_s);
        // No answer has been prepared at this point, so an editor opened by mistake would be left
        // waiting for input.
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        world_->panel().search_bar()->search_field()->setText(u"  invoice  "_s);
        QVERIFY(world_->panel().search_bar()->save_search_button()->isVisible());
        QString query;
        // The handler fills "query" by reference while the editor is open. The variable is
        // declared before the queue and so outlives it.
        DialogQueue editor({[&query](QDialog* dialog) {
            auto* editor = qobject_cast<CollectionDialog*>(dialog);
            query = editor->query()->text();
            editor->name_edit()->setText(u"Invoices"_s);
            editor->save_button()->click();
        }});
        // The click returns only after the handler has saved and closed the editor, so "query" is
        // ready to compare on the next line. The blanks around the search are gone by then.
        world_->panel().search_bar()->save_search_button()->click();
        QCOMPARE(query, u"invoice"_s);
        QCOMPARE(world_->panel().active_tab(), PanelTab::Collections);
        settle();
        // New collections come last in the list, so this is the one just saved and not "Existing".
        const Record saved = db().list_collections().last();
        QCOMPARE(saved.value(record::NAME).toString(), u"Invoices"_s);
        QCOMPARE(saved.value(record::QUERY_TEXT).toString(), u"invoice"_s);
        // The new collection becomes the active one, although without a choice the first chip
        // would be selected.
        QCOMPARE(tab().active_collection_id(), record::id(saved));
        QVERIFY(tab().chip(*record::id(saved))->isChecked());
        QCOMPARE(tab().shown_rows().size(), qsizetype(2));
    }

    void theStackTakesEveryMatchInOrder_data() {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("toast");
        // The two history items and the favorite make 3 entries. A locked stack takes none and
        // shows a message in place of the toast.
        QTest::newRow("unlocked") << false << 3 << u"Added to the Clipboard Stack: 3"_s;
        QTest::newRow("locked") << true << 0 << QString();
    }

    void theStackTakesEveryMatchInOrder() {
        QFETCH(bool, locked);
        QFETCH(int, entries);
        QFETCH(QString, toast);
        world_->store.addText(u"stack one"_s);
        world_->store.addText(u"stack two"_s);
        db().add_favorite({{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"stack fav"_s}}, u"Work"_s);
        collection(u"Stack"_s, u"stack"_s, u"both"_s);
        make_panel();
        open_tab();
        // Locked only after the tab has its counts, so the refusal comes from the stack and not
        // from an empty collection.
        world_->stack.set_locked(locked);
        QSignalSpy refused(&world_->stack, &ClipboardStack::command_rejected);
        DialogQueue message({[](QDialog* dialog) { dialog->accept(); }});
        tab().add_collection_to_stack();
        if (locked) {
            // The message may appear after the call has returned, so the test waits until it has
            // been answered before reading its title.
            QTRY_VERIFY(message.done());
            QCOMPARE(message.shown.first().title, u"Stack locked"_s);
        } else {
            QTRY_COMPARE(world_->stack.entries().size(), qsizetype(entries));
            const QList<Record> added = world_->stack.entries();
            // The entries come in the reverse of the order in which they were stored: the favorite
            // was added last and "stack one" first.
            QCOMPARE(added.at(0).value(record::CONTENT_TEXT).toString(), u"stack fav"_s);
            QCOMPARE(added.at(1).value(record::CONTENT_TEXT).toString(), u"stack two"_s);
            QCOMPARE(added.at(2).value(record::CONTENT_TEXT).toString(), u"stack one"_s);
        }
        // Gives a late message, refusal or second batch time to show up. Without the pause, the
        // checks below for nothing more could pass too early.
        QTest::qWait(50);
        QCOMPARE(refused.count(), locked ? 1 : 0);
        QCOMPARE(message.shown.size(), qsizetype(locked ? 1 : 0));
        QCOMPARE(world_->stack.entries().size(), qsizetype(entries));
        // A hidden toast counts as an empty text, so the locked case requires that no toast is
        // visible, whatever text the widget may hold.
        QCOMPARE(world_->panel().toast()->isVisible() ? world_->panel().toast()->text() : QString(), toast);
    }
};

}  // namespace test_collections_panel

QUARLO_TEST_MAIN(test_collections_panel::TestCollectionsPanel)

#include "test_collections_panel.moc"
