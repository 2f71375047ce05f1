// What the user does to history rows in the panel, against a real store: delete with its
// 3-second undo (tags and formats coming back; held while the pointer is over the toast,
// which covers no control), final deletes, failures and row-count
// mismatches, the undo that must survive an exit, pins written in batches, the copied row
// moving to the top, the rows the entry point releases, and clearing the history or the
// pinned rows off the interface thread.

#include "history_panel_fixture.h"
#include "ui/panel/history_deletions.h"
#include "ui/panel/history_mutation_coordinator.h"
#include "ui/panel/history_pin_writer.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/panel_workers.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <atomic>
#include <thread>
#include "support/test_suite.h"

namespace test_history_actions {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

// Drives the panel's history actions and compares three views of the result: the pump's page, the
// list model and the store. Tests normally insert their rows first and then call open(), which
// shows the panel and waits for it to settle. An action changes the page at once while its write
// runs on a worker, so checks placed before settle() cover the immediate effect and those after it
// the stored one. Pending deletes, pins and clears each have their own end: undo, a timer, hiding
// the panel or shutdown_background_tasks().
class TestHistoryActions : public QObject {
    Q_OBJECT

private:
    // Exists from init() to cleanup(); the accessors below dereference it without a check.
    std::unique_ptr<HistoryPanelFixture> f_;

    QuarloClipboardWindow& panel() { return f_->panel(); }
    HistoryDeletions& deletions() { return *f_->history_deletions(); }
    PanelToast& toast() { return *panel().toast(); }

    // Rows 1..count, the newest last; the first one tagged "work" with an HTML format.
    QList<qint64> add_rows(int count) {
        // The index is also the row's time in seconds, so for three rows the newest-first page
        // reads ids[2], ids[1], ids[0].
        QList<HistoryRow> rows;
        for (int i = 0; i < count; ++i)
            rows.append({.text = u"row %1"_s.arg(i), .seconds = i});
        const QList<qint64> ids = insert_rows(f_->store, rows);
        // The tag and the format belong to ids[0] alone, so count must be at least 1, and a test
        // that checks a full restore has to delete that row.
        tag_item(f_->store, ids[0], u"work"_s);
        f_->db().replace_clipboard_formats(ids[0], {{{record::FORMAT_NAME, u"html"_s},
                                                     {record::MIME_TYPE, u"text/html"_s},
                                                     {record::TEXT_VALUE, u"<b>row 0</b>"_s}}});
        return ids;
    }

    // Rows added before this call are on the first page; a row inserted later is not loaded yet. A
    // failed check in here returns from open() only, and the calling test runs on, marked as
    // failed.
    void open() {
        f_->make_panel();
        panel().show_window();
        QVERIFY(f_->settle());
    }

    void delete_loaded(qint64 id) {
        // The delete takes the row together with its place on the page, which is where an undo
        // puts it back. indexOf gives -1 for a row that is not loaded, and the check stops there.
        const int index = int(f_->page_ids().indexOf(id));
        QVERIFY(index >= 0);
        panel().begin_history_delete({{f_->pump().page_items().at(index), index}});
    }

    // Asks the store and not the page, so it also serves to show that a deleted row has left no
    // tags behind.
    QStringList stored_tags(qint64 id) {
        QStringList names;
        for (const Record& tag : f_->db().get_entity_tags(EntityKind::History, id))
            names.append(tag.value(record::NAME).toString());
        return names;
    }

    // Fits only the first row of add_rows(): exactly one tag and one format are expected, so a
    // restore that doubled either would fail as well as one that lost it.
    void verify_back_whole(qint64 id) {
        QVERIFY(f_->db().get_item(id).has_value());
        QCOMPARE(stored_tags(id), QStringList{u"work"_s});
        const QList<Record> formats = f_->db().get_clipboard_formats(id);
        QCOMPARE(formats.size(), 1);
        QCOMPARE(formats.first().value(record::TEXT_VALUE).toString(), u"<b>row 0</b>"_s);
    }

private Q_SLOTS:
    // The toast texts are compared word for word in English, so the language is fixed before the
    // first panel exists.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }
    void init() { f_ = std::make_unique<HistoryPanelFixture>(); }
    // Takes the panel and its temporary store away after each test and data row, so pending
    // deletes and pins cannot reach the next one.
    void cleanup() { f_.reset(); }

    // Undo after the store delete returned, or at once while it may still run.
    void undoBringsTheRowBackWhole_data() {
        QTest::addColumn<bool>("after_write");
        QTest::newRow("after the delete was written") << true;
        QTest::newRow("while it is written") << false;
    }
    void undoBringsTheRowBackWhole() {
        QFETCH(bool, after_write);
        const QList<qint64> ids = add_rows(3);
        open();
        const QList<qint64> before = f_->page_ids();
        delete_loaded(ids[0]);
        // No event-loop turn has passed since the delete: the row has left the page and the total
        // has gone from 3 to 2 without waiting for the store.
        QVERIFY(!f_->page_ids().contains(ids[0]));
        QCOMPARE(f_->pump().total_count(), std::optional<qint64>(2));
        QVERIFY(toast().undo_offered());
        QCOMPARE(toast().text(), u"Item deleted."_s);
        if (after_write) {
            QVERIFY(f_->settle());
            // In this variant the row is really gone from the store, so the undo has to write it
            // again with its tag and format.
            QVERIFY(!f_->db().get_item(ids[0]));
        }
        QTest::keyClick(&panel(), Qt::Key_Z, Qt::ControlModifier);
        // The undo shows at once too. ids[0] is the oldest of three rows and must return to index
        // 2, in the page and in the list model alike.
        QCOMPARE(f_->page_ids(), before);
        QCOMPARE(f_->list_ids(), before);
        QVERIFY(f_->settle());
        verify_back_whole(ids[0]);
        QVERIFY(deletions().pending_ids().isEmpty());
        QVERIFY(toast().isHidden());
        QCOMPARE(f_->pump().total_count(), std::optional<qint64>(3));
    }

    void aDeleteOfThreeRowsCountsTheRows() {
        const QList<qint64> ids = add_rows(4);
        open();
        QList<PositionedRow> rows;
        for (int i = 0; i < 3; ++i) {
            // The places are collected before anything is deleted, so they all refer to the
            // untouched page: ids[0] is at 3, ids[1] at 2 and ids[2] at 1.
            const int index = int(f_->page_ids().indexOf(ids[i]));
            rows.append({f_->pump().page_items().at(index), index});
        }
        const QList<qint64> before = f_->page_ids();
        panel().begin_history_delete(rows);
        QCOMPARE(toast().text(), u"3 items deleted."_s);
        // A second delete while the first is pending adds to the count shown, 3 + 1 = 4. Each
        // Ctrl+Z then takes back one whole delete, the latest first: one row, then the three
        // together.
        delete_loaded(ids[3]);
        QCOMPARE(toast().text(), u"4 items deleted."_s);
        QTest::keyClick(&panel(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(toast().text(), u"3 items deleted."_s);
        QTest::keyClick(&panel(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f_->page_ids(), before);
        QVERIFY(f_->settle());
        QCOMPARE(f_->stored_ids(), before);
    }

    // Held past its window, the toast still offers Undo and Undo brings the row back whole;
    // once the pointer leaves, the window runs out.
    void thePointerOverTheToastHoldsTheUndo_data() {
        QTest::addColumn<bool>("undo");
        QTest::newRow("Undo clicked after the wait") << true;
        QTest::newRow("the pointer leaves") << false;
    }
    void thePointerOverTheToastHoldsTheUndo() {
        QFETCH(bool, undo);
        const QList<qint64> ids = add_rows(2);
        open();
        delete_loaded(ids[0]);
        const QPointF inside(4, 4);
        // The events are sent straight to the toast, so the test does not depend on where the real
        // pointer is.
        QEnterEvent enter(inside, inside, toast().mapToGlobal(inside));
        QApplication::sendEvent(&toast(), &enter);
        // Waits 1500 ms longer than the undo window, so a window that kept running under the
        // pointer would have closed by now.
        QTest::qWait(HistoryDeletions::UNDO_WINDOW_MS + 1500);
        QVERIFY(f_->settle());
        QVERIFY(deletions().has_pending());
        QVERIFY(toast().undo_offered());
        if (undo) {
            // The button is found by its object name, which therefore has to stay the same in the
            // toast.
            QTest::mouseClick(toast().findChild<QAbstractButton*>(u"panelToastUndo"_s), Qt::LeftButton);
            QVERIFY(f_->settle());
            verify_back_whole(ids[0]);
            QVERIFY(!deletions().has_pending());
            return;
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&toast(), &leave);
        // Leaving does not end the delete on the spot; the time starts to run out from here, and
        // only then does the row go for good.
        QVERIFY(deletions().has_pending());
        QTRY_VERIFY_WITH_TIMEOUT(!deletions().has_pending(), HistoryDeletions::UNDO_WINDOW_MS + 1000);
        QTRY_VERIFY_WITH_TIMEOUT(toast().isHidden(), 1000);
        QVERIFY(f_->settle());
        QVERIFY(!f_->db().get_item(ids[0]));
    }

    void theToastCoversNoControl() {
        const QList<qint64> ids = add_rows(2);
        open();
        delete_loaded(ids[0]);
        QVERIFY(toast().isVisible());
        const QRect toast_at = toast().geometry();
        QStringList covered;
        for (QWidget* widget : panel().findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                                 qobject_cast<QComboBox*>(widget);
            // Hidden controls cannot be covered, and the toast's own Undo button lies inside it by
            // design, so both are passed over.
            if (!control || !widget->isVisible() || toast().isAncestorOf(widget))
                continue;
            // A nested widget's own geometry is relative to its parent, so its corner is mapped to
            // the panel before it is compared with the toast's rectangle.
            if (QRect(widget->mapTo(&panel(), QPoint(0, 0)), widget->size()).intersects(toast_at))
                covered.append(widget->objectName());
        }
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(u", "_s)));
    }

    void aTagDeletedMeanwhileIsSkipped() {
        const QList<qint64> ids = add_rows(2);
        tag_item(f_->store, ids[0], u"gone"_s);
        open();
        delete_loaded(ids[0]);
        // The delete must be written before the tag goes, so that the undo restores from what was
        // remembered while one of its two tags no longer exists.
        QVERIFY(f_->settle());
        for (const Record& tag : f_->db().list_tags()) {
            if (tag.value(record::NAME).toString() == u"gone")
                f_->db().delete_tag(*record::id(tag));
        }
        deletions().undo_last_delete();
        QVERIFY(f_->settle());
        // Only "work" may come back: the exact comparison in the helper would also fail if the
        // undo created "gone" anew.
        verify_back_whole(ids[0]);
        QVERIFY(toast().isHidden());  // no restore failure
    }

    void deletesBecomeFinal_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("undo window") << u"timer"_s;
        QTest::newRow("panel hidden") << u"hide"_s;
    }
    void deletesBecomeFinal() {
        QFETCH(QString, how);
        const QList<qint64> ids = add_rows(2);
        open();
        delete_loaded(ids[0]);
        // Hiding has to end the undo by itself, so this branch does not wait for the window; the
        // other one lets it run out with the panel open.
        if (how == u"hide")
            panel().hide_window();
        else
            QTRY_VERIFY_WITH_TIMEOUT(!deletions().has_pending(), HistoryDeletions::UNDO_WINDOW_MS + 1000);
        QVERIFY(f_->settle());
        QVERIFY(!deletions().has_pending());
        QVERIFY(deletions().pending_ids().isEmpty());
        QVERIFY(!f_->db().get_item(ids[0]));
        // The tag links have to go along with the row, or they would be left pointing at an id
        // that no longer exists.
        QVERIFY(stored_tags(ids[0]).isEmpty());
        // Nothing is left to undo.
        deletions().undo_last_delete();
        QVERIFY(f_->settle());
        QVERIFY(!f_->db().get_item(ids[0]));
    }

    void theNinthDeleteMakesTheFirstFinal() {
        // Ten rows for nine deletes, so one row stays on the page throughout.
        const QList<qint64> ids = add_rows(10);
        open();
        for (int i = 0; i < 9; ++i)
            delete_loaded(ids[i]);
        // The ninth delete pushes out the oldest pending one. That leaves ids[1] to ids[8] open to
        // undo, which is why the toast says 8 and not 9.
        QCOMPARE(deletions().pending_count(), HistoryDeletions::MAX_PENDING);
        QCOMPARE(toast().text(), u"8 items deleted."_s);
        QVERIFY(f_->settle());
        QVERIFY(!f_->db().get_item(ids[0]));
        // Eight undos use up everything pending and bring back ids[1] to ids[8]; ids[0] has been
        // deleted for good and must stay away.
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(&panel(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(f_->settle());
        QVERIFY(!f_->db().get_item(ids[0]));
        for (int i = 1; i < 9; ++i)
            QVERIFY(f_->db().get_item(ids[i]).has_value());
        QCOMPARE(f_->page_ids(), f_->stored_ids());
        // Nothing pending: Ctrl+Z changes nothing.
        QTest::keyClick(&panel(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f_->page_ids(), f_->stored_ids());
    }

    void aDeleteThatCannotRunPutsTheRowsBack() {
        const QList<qint64> ids = add_rows(3);
        open();
        const QList<qint64> before = f_->page_ids();
        // With the write worker stopped beforehand, the delete cannot be handed over. The row has
        // to be back on the page when the call returns, since nothing waits for the event loop
        // here.
        panel().workers().shutdown_history_writes();
        delete_loaded(ids[1]);
        QCOMPARE(f_->page_ids(), before);
        QVERIFY(deletions().pending_ids().isEmpty());
        QVERIFY(!deletions().has_pending());
        QCOMPARE(toast().text(), u"The item could not be deleted."_s);
        // The failure toast must not offer Undo, as nothing was deleted.
        QVERIFY(!toast().undo_offered());
        QVERIFY(f_->db().get_item(ids[1]).has_value());
    }

    // A row another component removed first: the page follows the store, and an undo made
    // before the result still brings back both rows.
    void aRowCountMismatchQueriesAgain_data() {
        QTest::addColumn<bool>("undo_first");
        QTest::newRow("kept deleted") << false;
        QTest::newRow("undone before the result") << true;
    }
    void aRowCountMismatchQueriesAgain() {
        QFETCH(bool, undo_first);
        const QList<qint64> ids = add_rows(4);
        open();
        const QList<Record>& page = f_->pump().page_items();
        const QList<PositionedRow> rows = {{page.at(0), 0}, {page.at(3), 3}};  // ids[3], ids[0]
        // Removed behind the panel's back: the delete that follows names two rows but finds one,
        // which produces the mismatch.
        f_->db().delete_items({ids[3]});
        panel().begin_history_delete(rows);
        // Called before any event-loop turn, so the delete's result cannot have reached the panel
        // yet.
        if (undo_first)
            deletions().undo_last_delete();
        QVERIFY(f_->settle());
        // The new query may start only after the first settle() has found everything quiet, so a
        // short wait and a second settle() take it in.
        QTest::qWait(20);
        QVERIFY(f_->settle());
        QCOMPARE(f_->page_ids(), f_->stored_ids());
        QCOMPARE(f_->db().get_item(ids[0]).has_value(), undo_first);
        QVERIFY(toast().text() != u"The item could not be deleted."_s);
        if (undo_first)
            verify_back_whole(ids[0]);
    }

    void anExitKeepsAnUndoMadeWhileTheDeleteRan() {
        const QList<qint64> ids = add_rows(2);
        open();
        delete_loaded(ids[0]);
        deletions().undo_last_delete();
        // No event-loop turn: the delete's result and the restore are still to come.
        panel().shutdown_background_tasks();
        // Checked without settle(): when the shutdown returns, both the delete and the restore
        // that follows it must already be in the store.
        verify_back_whole(ids[0]);
        QVERIFY(!panel().workers().history_writes());
        QVERIFY(!panel().workers().tasks());
        QVERIFY(!panel().workers().pin_writes());
    }

    void anExitMakesPendingDeletesFinal() {
        const QList<qint64> ids = add_rows(2);
        open();
        delete_loaded(ids[1]);
        // The row is still within its undo window here; the shutdown closes that window instead of
        // dropping the delete.
        panel().shutdown_background_tasks();
        QVERIFY(!f_->db().get_item(ids[1]));
        QVERIFY(!deletions().has_pending());
    }

    void deletingARowThatIsNotLoadedReadsItFirst() {
        const QList<qint64> ids = add_rows(2);
        open();
        // Inserted after open(), so the page does not hold it. At second 99 it is the newest row
        // and a fresh query would list it first, so finding it last shows that the undo placed it.
        const qint64 outside = insert_row(f_->store, {.text = u"not loaded"_s, .seconds = 99});
        deletions().delete_item(outside);
        QVERIFY(deletions().pending_ids().contains(outside));
        deletions().undo_last_delete();
        QVERIFY(f_->settle());
        QCOMPARE(f_->page_ids().last(), outside);  // placed at the end of the page
        deletions().delete_item(987654);           // neither loaded nor stored
        QVERIFY(!deletions().has_pending());
    }

    void pinsAreWrittenInOneBatch() {
        const QList<qint64> ids = add_rows(3);
        open();
        HistoryPinWriter& pins = *f_->history_pins();
        pins.toggle(ids[1]);
        pins.toggle(ids[2]);
        pins.toggle(ids[2]);  // back: only the final state is written
        // The list shows the new pin before it is written; the row is looked up through the
        // model's order, not by its id.
        QCOMPARE(f_->list().item_model()->item(int(f_->list_ids().indexOf(ids[1])))->value(record::IS_PINNED).toInt(), 1);
        QVERIFY(pins.has_pending());
        QTRY_VERIFY(!pins.has_pending());
        QVERIFY(f_->settle());
        QVERIFY(record::is_pinned(*f_->db().get_item(ids[1])));
        QVERIFY(!record::is_pinned(*f_->db().get_item(ids[2])));
        QVERIFY(toast().isHidden());
        // The panel's own write changes the history revision too. It must be recognised as its own
        // and not taken for a change from outside.
        QVERIFY(!panel().history_mutations().is_external_change(f_->db().get_history_revision()));
    }

    void aFailedPinFlipsBackOnlyThatRow() {
        const QList<qint64> ids = add_rows(3);
        open();
        // The pin write for this row will find nothing to change in the store, while the one for
        // ids[1] in the same batch succeeds.
        f_->db().delete_items({ids[2]});  // still loaded
        HistoryPinWriter& pins = *f_->history_pins();
        pins.toggle(ids[1]);
        pins.toggle(ids[2]);
        QVERIFY(f_->settle());
        // idle() does not ask the pin writer whether pins are waiting, so they are awaited
        // separately, and then whatever they set off is settled.
        QTRY_VERIFY(!pins.has_pending());
        QVERIFY(f_->settle());
        // Reads the pin from the loaded page, not the store, and answers false for a row that is
        // not on the page too.
        const auto shown_pin = [&](qint64 id) {
            for (const Record& row : f_->pump().page_items()) {
                if (record::id(row) == id)
                    return record::is_pinned(row);
            }
            return false;
        };
        QVERIFY(shown_pin(ids[1]));
        QVERIFY(!shown_pin(ids[2]));
        QCOMPARE(toast().text(), u"The pin could not be saved."_s);
    }

    // chip → whether the unpinned row leaves the page, or the pinned row moves first
    void pinsUnderTypeChips_data() {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("pin");
        QTest::addColumn<int>("index_after");  // -1: left the page
        QTest::newRow("pinned chip, unpin") << u"pinned"_s << false << -1;
        QTest::newRow("text chip, pin moves first") << u"text"_s << true << 0;
        QTest::newRow("all chip, nothing moves") << u"all"_s << true << 2;
    }
    void pinsUnderTypeChips() {
        QFETCH(QString, chip);
        QFETCH(bool, pin);
        QFETCH(int, index_after);
        // To test an unpin all three rows start pinned. To test a pin none may be, so b and c lose
        // theirs below and the toggled row becomes the only pinned one.
        const QList<qint64> ids = insert_rows(f_->store, {{.text = u"a"_s, .pinned = pin ? 0 : 1},
                                                          {.text = u"b"_s, .seconds = 1, .pinned = 1},
                                                          {.text = u"c"_s, .seconds = 2, .pinned = 1}});
        if (pin)
            f_->db().set_pin_states({{ids[1], false}, {ids[2], false}});
        open();
        panel().search_bar()->set_type_filter(chip);
        // Gives the chip's query time to start; settle() alone could find the panel quiet before
        // it does.
        QTest::qWait(60);
        QVERIFY(f_->settle());
        f_->history_pins()->toggle(ids[0]);
        // The pin is written after one delay and the page reordered after another, so both are
        // waited for, with 80 ms to spare.
        QTest::qWait(HistoryPinWriter::FLUSH_DELAY_MS + HistoryPinWriter::REORDER_DELAY_MS + 80);
        // On a loaded machine the reorder's timer may run after the wait.
        const auto place = [&] {
            // Runs again at each try of the comparison, so a reorder that comes late is settled
            // before the place is read. A row that left the page gives -1, the value expected for
            // the unpin.
            f_->settle();
            return int(f_->page_ids().indexOf(ids[0]));
        };
        QTRY_COMPARE(place(), index_after);
        QCOMPARE(f_->list_ids(), f_->page_ids());
    }

    void pinsToggledJustBeforeExitAreWritten() {
        const QList<qint64> ids = add_rows(2);
        open();
        // The exit follows directly, before the delayed write can have run, so the shutdown itself
        // has to write the pin.
        f_->history_pins()->toggle(ids[0]);
        panel().shutdown_background_tasks();
        QVERIFY(record::is_pinned(*f_->db().get_item(ids[0])));
    }

    void aCopiedRowMovesToTheTopWhenAsked_data() {
        QTest::addColumn<bool>("promote");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void aCopiedRowMovesToTheTopWhenAsked() {
        QFETCH(bool, promote);
        const QList<qint64> ids = add_rows(3);
        open();
        panel().set_promote_copied_to_top(promote);
        panel().set_close_after_copy(false);
        // The rows date from seconds 0 to 2, so a copy made an hour later is newer than each of
        // them and can put the oldest row first.
        f_->store.clock.advance_secs(3600);
        panel().virtual_copy(f_->pump().page_items().last(), EntityKind::History);
        // Covers both settings in one comparison: with the option on, the copied row must be
        // first, with it off it must not be. The page is checked at once and the store after the
        // write.
        QCOMPARE(f_->page_ids().first() == ids[0], promote);
        QVERIFY(f_->settle());
        QCOMPARE(f_->stored_ids().first() == ids[0], promote);
        QCOMPARE(f_->list_ids(), f_->page_ids());
        QVERIFY(!panel().history_mutations().is_external_change(f_->db().get_history_revision()));
    }

    void releasedRowsAreForgotten() {
        const QList<qint64> ids = add_rows(3);
        open();
        delete_loaded(ids[0]);
        // ids[0] is a pending delete, ids[1] an ordinary loaded row and 0 the id of no row. Both
        // rows are forgotten by the time the call returns, and the 0 must do no harm.
        panel().release_items({ids[0], ids[1], 0});
        QVERIFY(deletions().pending_ids().isEmpty());
        QCOMPARE(record::ids_of(f_->pump().all_items()), QList<qint64>({ids[2]}));
    }

    // Clear All History takes the unpinned rows, Clear pinned items the pinned ones.
    void aClearTakesItsRowsOffAtOnceAndReportsOnceWritten_data() {
        QTest::addColumn<bool>("pinned");
        QTest::newRow("history") << false;
        QTest::newRow("pinned items") << true;
    }
    void aClearTakesItsRowsOffAtOnceAndReportsOnceWritten() {
        QFETCH(bool, pinned);
        const QList<qint64> ids = insert_rows(f_->store, {{.text = u"a"_s, .pinned = 1},
                                                          {.text = u"b"_s, .seconds = 1},
                                                          {.text = u"c"_s, .seconds = 2, .pinned = 1},
                                                          {.text = u"d"_s, .seconds = 3}});
        // Rows a and c are pinned, b and d are not, so each kind of clear takes two and leaves
        // two, and the counts below hold for both.
        const QList<qint64> going = pinned ? QList<qint64>{ids[0], ids[2]} : QList<qint64>{ids[1], ids[3]};
        const QList<qint64> staying = pinned ? QList<qint64>{ids[1], ids[3]} : QList<qint64>{ids[0], ids[2]};
        const auto sorted = [](QList<qint64> list) {
            std::sort(list.begin(), list.end());
            return list;
        };
        open();
        std::optional<DeletionSummary> report;
        bool released_before_report = false;
        QVERIFY(panel().clear_history_rows(
            pinned ? HistoryClearKind::Pinned : HistoryClearKind::Unpinned,
            [&](const DeletionSummary& summary) {
                report = summary;
                // Looks at the pump from inside the report: by then the cleared rows must be out
                // of the loaded items and no longer listed as pending deletions, so a caller can
                // rely on that in its callback.
                const QList<qint64> loaded = record::ids_of(f_->pump().all_items());
                released_before_report = std::none_of(going.begin(), going.end(), [&](qint64 id) { return loaded.contains(id); }) &&
                                         f_->pump().pending_deletions().isEmpty();
            },
            [](const QString& error) { QFAIL(qPrintable(error)); }));
        // Gone from the page before the store has answered, so nothing can act on them.
        QCOMPARE(sorted(f_->page_ids()), staying);
        QCOMPARE(sorted(f_->list_ids()), staying);
        // The report needs an event-loop turn, and none has passed since the clear was asked for.
        QVERIFY(!report);
        QTRY_VERIFY(report);
        QVERIFY(released_before_report);
        QCOMPARE(report->count, 2);
        QCOMPARE(sorted(report->item_ids), going);
        QVERIFY(f_->settle());
        QCOMPARE(sorted(f_->stored_ids()), staying);
        QCOMPARE(sorted(f_->page_ids()), staying);
        QCOMPARE(f_->pump().total_count(), std::optional<qint64>(2));
        QVERIFY(!panel().history_mutations().is_external_change(f_->db().get_history_revision()));
    }

    void oneClearAtATime() {
        add_rows(3);
        insert_row(f_->store, {.text = u"pinned"_s, .seconds = 9, .pinned = 1});
        open();
        int reports = 0;
        const auto count = [&](const DeletionSummary&) { ++reports; };
        QVERIFY(panel().clear_history_rows(HistoryClearKind::Unpinned, count, {}));
        QVERIFY(f_->history_clearing()->running());
        // Refused while the first clear runs, and its callback must not be called either: the
        // count stops at 1 until a later clear is accepted.
        QVERIFY(!panel().clear_history_rows(HistoryClearKind::Pinned, count, {}));
        QTRY_COMPARE(reports, 1);
        QVERIFY(!f_->history_clearing()->running());
        QVERIFY(panel().clear_history_rows(HistoryClearKind::Pinned, count, {}));
        QTRY_COMPARE(reports, 2);
        QVERIFY(f_->stored_ids().isEmpty());
    }

    void aFailedClearPutsTheRowsBack() {
        add_rows(3);
        open();
        const QList<qint64> before = f_->page_ids();
        // The trigger makes SQLite abort each delete from the table, so the clear fails inside the
        // store while reading and querying still work.
        f_->db().transaction([](SqliteConnection& c) {
            c.exec("CREATE TRIGGER keep_rows BEFORE DELETE ON clipboard_items "
                   "BEGIN SELECT RAISE(ABORT, 'rows are kept'); END;");
        });
        QString failure;
        QVERIFY(panel().clear_history_rows(
            HistoryClearKind::Unpinned, [](const DeletionSummary&) { QFAIL("reported as cleared"); },
            [&](const QString& error) { failure = error; }));
        // The rows disappear first, as with a clear that succeeds; the error then has to bring
        // back the same rows in the same order, along with the total of 3.
        QVERIFY(f_->page_ids().isEmpty());
        QTRY_VERIFY(!failure.isEmpty());
        QVERIFY(failure.contains(u"rows are kept"_s));
        QCOMPARE(f_->page_ids(), before);
        QCOMPARE(f_->list_ids(), before);
        QVERIFY(f_->pump().pending_deletions().isEmpty());
        QCOMPARE(f_->pump().total_count(), std::optional<qint64>(3));
        QVERIFY(f_->settle());
        QCOMPARE(f_->stored_ids().size(), 3);
        QVERIFY(!f_->history_clearing()->running());
    }

    // A clear that a killed run left recorded: the panel lists and counts only the rows that
    // stay, says while the clear is finished that it runs, and holds a search until it has
    // ended; then the rows are gone for good and the search runs.
    void anInterruptedClearShowsOnlyWhatStaysUntilItIsFinished() {
        const QList<qint64> ids = insert_rows(f_->store, {{.text = u"kept pinned"_s, .pinned = 1},
                                                          {.text = u"going one"_s, .seconds = 1},
                                                          {.text = u"going two"_s, .seconds = 2}});
        // The clear is recorded up to second 2, so it covers the rows of seconds 1 and 2. The
        // pinned row stays, and so does the one inserted next at second 3.
        f_->db().transaction([](SqliteConnection& c) { HistoryClear::record(c, false, time_at(2)); });
        const qint64 later = insert_row(f_->store, {.text = u"copied after"_s, .seconds = 3});
        const QList<qint64> staying{ids[0], later};
        const auto sorted = [](QList<qint64> list) {
            std::sort(list.begin(), list.end());
            return list;
        };
        open();
        QCOMPARE(sorted(f_->page_ids()), staying);
        QCOMPARE(f_->pump().total_count(), std::optional<qint64>(2));
        QVERIFY(!f_->clearing_banner()->isVisible());

        std::atomic<bool> release{false};
        // Holds up the write worker, so the clear waits behind this task and the panel can be
        // examined in the state between request and result.
        QVERIFY(panel().workers().history_writes()->submit([&] {
            while (!release)
                QThread::msleep(1);
        }));
        std::optional<DeletionSummary> report;
        QVERIFY(panel().clear_history_rows(
            HistoryClearKind::Interrupted, [&](const DeletionSummary& summary) { report = summary; },
            [](const QString& error) { QFAIL(qPrintable(error)); }));
        QVERIFY(f_->clearing_banner()->isVisible());
        QCOMPARE(f_->clearing_banner()->text(), i18n::get(u"main.clearing_history"_s));
        panel().search_bar()->search_field()->setText(u"copied"_s);
        // Long enough for a search to start if it were not held back; the page must still show
        // what it did before the text was typed.
        QTest::qWait(80);
        QVERIFY(!f_->pump().query_running());
        QCOMPARE(sorted(f_->page_ids()), staying);

        // Lets the clear run. The search typed meanwhile follows it, and of the two rows left only
        // "copied after" matches "copied".
        release = true;
        QTRY_VERIFY(report);
        QCOMPARE(report->count, 2);
        QVERIFY(!f_->clearing_banner()->isVisible());
        QVERIFY(f_->settle());
        QCOMPARE(f_->page_ids(), QList<qint64>{later});
        QVERIFY(!f_->db().recorded_history_clear());
        // Counts the table itself, past whatever the panel's queries leave out: the pinned row and
        // the later copy remain.
        QCOMPARE(f_->store.scalar("SELECT COUNT(*) FROM clipboard_items").toInt(), 2);
    }

    // Confirmed, still queued behind another write when the program quits: the rows go
    // before the store closes, and no report comes after the panel stopped.
    void aClearAskedForBeforeExitIsWritten() {
        add_rows(3);
        open();
        std::atomic<bool> release{false};
        QVERIFY(panel().workers().history_writes()->submit([&] {
            while (!release)
                QThread::msleep(1);
        }));
        // Set by either callback, so a late error counts as a report just as a late success does.
        bool reported = false;
        QVERIFY(panel().clear_history_rows(
            HistoryClearKind::Unpinned, [&](const DeletionSummary&) { reported = true; },
            [&](const QString&) { reported = true; }));
        // The main thread is busy inside the shutdown, which waits for the queued writes, so
        // another thread has to lift the block, 50 ms later.
        std::thread releaser([&] {
            QThread::msleep(50);
            release = true;
        });
        panel().shutdown_background_tasks();
        // Joined before the function ends, because the thread works on the local flag.
        releaser.join();
        QVERIFY(f_->stored_ids().isEmpty());
        // Runs the event loop for a moment, so that a report still queued would be delivered and
        // noticed.
        QTest::qWait(20);
        QVERIFY(!reported);
    }
};

// The application object has to exist before the tests create widgets; the result of qExec, the
// number of failed tests, is handed back as the suite's own.
int suite_main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestHistoryActions test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_history_actions

QUARLO_TEST_RUN(test_history_actions::suite_main)

#include "test_history_actions.moc"
