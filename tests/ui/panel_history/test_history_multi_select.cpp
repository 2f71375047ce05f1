// Select mode of the history against a real store: select all over rows that are not loaded,
// rows being deleted left out, one delete and one undo for the whole selection, the controls'
// states, the select-all button after search changes, the joined copy with its guard reason,
// bulk tags with the store's limit, the select-by-tag menu, the locked Stack and the stored
// picture of an image row for the Stack.

#include "history_panel_fixture.h"
#include "support/dialog_queue.h"
#include "support/png_bytes.h"
#include "ui/panel/history_deletions.h"
#include "ui/panel/history_multi_select.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/multi_select_toolbar.h"
#include "ui/panel/panel_header.h"
#include "ui/panel/panel_toast.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include "support/test_suite.h"

namespace test_history_multi_select {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Chooses the entry whose text starts with `path`'s last part in the next popup menu, going
// through the submenus named before it; records the entries of the first menu.
class MenuHand {
public:
    // The timer has to be running before the click that opens the menu, so a MenuHand is created
    // first and the button pressed after it. Each tick of 5 ms handles at most one newly opened
    // menu.
    explicit MenuHand(QStringList path) : path_(std::move(path)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { act(); });
        poll_.start(5);
    }
    QStringList entries;
    QList<bool> checked;

private:
    // Walks one menu per call. A menu already handled is remembered in `last_`, so later ticks
    // wait until a different popup is on screen instead of using up the next part of the path on
    // the same one.
    void act() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || menu == last_)
            return;
        last_ = menu;
        // Filled from the first menu only, because the lists are no longer empty when a submenu
        // comes up. Separators are left out of both lists, so `entries` and `checked` share their
        // indexes.
        if (entries.isEmpty()) {
            for (const QAction* action : menu->actions()) {
                if (!action->isSeparator()) {
                    entries.append(action->text());
                    checked.append(action->isChecked());
                }
            }
        }
        QAction* chosen = nullptr;
        // Each menu takes one part off the path. With {"Add a tag's", "R&&D"} the first menu
        // matches "Add a tag's items to the Stack" and its submenu then matches the tag. Comparing
        // only the start lets a test leave out the row count after a tag name.
        if (!path_.isEmpty()) {
            const QString want = path_.takeFirst();
            for (QAction* action : menu->actions()) {
                if (action->text().startsWith(want)) {
                    chosen = action;
                    break;
                }
            }
        }
        // The submenu is popped up directly and the timer keeps running, so a later tick finds it
        // as the active popup and goes on with the rest of the path.
        if (chosen && chosen->menu()) {
            menu->setActiveAction(chosen);
            chosen->menu()->popup(menu->pos());
            return;
        }
        // The menu is closed even when nothing matched, so a wrong path ends in a failed
        // comparison and not in a menu left open. Stopping the timer makes the object good for one
        // walk only; a test needs a new one for each menu it opens.
        if (chosen)
            chosen->trigger();
        menu->close();
        if (auto* parent = qobject_cast<QMenu*>(menu->parentWidget()))
            parent->close();
        poll_.stop();
    }
    QStringList path_;
    // Only compared with the active popup and never dereferenced, so it may outlive the menu it
    // points to.
    QMenu* last_ = nullptr;
    QTimer poll_;
};

}  // namespace

// Tests store their rows first, then call open() and enter(), and drive the panel through its real
// buttons and list. Ids come back in the order of insertion while the list shows the newest first,
// so with n rows of add_rows, list row r is ids[n - 1 - r]: after add_rows(3), tick(2) picks
// ids[0]. Selection reads may finish later than the click, which is why press() waits for them.
class TestHistoryMultiSelect : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HistoryPanelFixture> f_;

    QuarloClipboardWindow& panel() { return f_->panel(); }
    HistoryMultiSelect& select() { return *f_->multi_select(); }
    MultiSelectToolbar& bar() { return *select().toolbar(); }
    PanelToast& toast() { return *panel().toast(); }

    // `count` texts "match <i>" (the newest last), then `others` texts "other <i>" newer still.
    QList<qint64> add_rows(int count, int others = 0) {
        QList<HistoryRow> rows;
        for (int i = 0; i < count; ++i)
            rows.append({.text = u"match %1"_s.arg(i), .seconds = i});
        // The seconds go on from `count`, so add_rows(4, 2) gives the matches 0 to 3 and the
        // others 4 and 5; ids[4] is "other 0" and ids[5] the newest row of all.
        for (int i = 0; i < others; ++i)
            rows.append({.text = u"other %1"_s.arg(i), .seconds = count + i});
        return insert_rows(f_->store, rows);
    }
    void open() {
        f_->make_panel();
        panel().show_window();
        QVERIFY(f_->settle());
    }
    void search(const QString& text) {
        panel().search_bar()->search_field()->setText(text);
        // The field starts its query only after the typing delay. Settling without this wait could
        // find nothing running yet and return with the old page still shown.
        QTest::qWait(HistorySearchBar::TYPING_DELAY_MS + 30);
        QVERIFY(f_->settle());
    }
    void enter() {
        panel().header()->select_button()->click();
        QVERIFY(select().select_mode());
    }
    void wait_reads() { QTRY_VERIFY_WITH_TIMEOUT(!select().reading(), 10000); }
    void press(QPushButton* button) {
        button->click();
        wait_reads();
    }
    // Ticks the list's row at `row` (model order) with the mouse.
    void tick(int row) {
        VirtualItemList& list = f_->list();
        // A row that has no place in the layout gives an invalid rectangle and fails here, before
        // a click could land on some other row.
        const QRect rect = list.visualRect(list.model()->index(row, 0));
        QVERIFY(rect.isValid());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Asks the database itself, so the result does not depend on which rows the panel has loaded.
    // Pinned rows get no special place, which leaves the plain order that select all is compared
    // with.
    QList<qint64> matching_ids() {
        SearchOptions options;
        options.pin_first = false;
        options.ids_only = true;
        return record::ids_of(f_->db().advanced_search_items(u"match"_s, options));
    }
    QStringList tags_of(qint64 id) {
        QStringList names;
        for (const Record& tag : f_->db().get_entity_tags(EntityKind::History, id))
            names.append(tag.value(record::NAME).toString());
        return names;
    }
    // Gives -1 when no tag has this name, or when the tag found carries no id.
    qint64 tag_id(const QString& name) {
        for (const Record& tag : f_->db().list_tags()) {
            if (tag.value(record::NAME).toString() == name)
                return record::id(tag).value_or(-1);
        }
        return -1;
    }

private Q_SLOTS:
    // The tests compare labels and toasts with English texts, so the language is fixed for the
    // whole run.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }
    // Every test, and every data row of one, gets its own fixture; cleanup() destroys it, so
    // selections, settings and stored rows do not carry over.
    void init() { f_ = std::make_unique<HistoryPanelFixture>(); }
    void cleanup() { f_.reset(); }

    void theSelectControlsFollowTheMode_data() {
        QTest::addColumn<bool>("from_menu");
        QTest::newRow("header button") << false;
        QTest::newRow("more menu entry") << true;
    }
    void theSelectControlsFollowTheMode() {
        QFETCH(bool, from_menu);
        add_rows(3);
        open();
        PanelHeader& header = *panel().header();
        // Both ways in are switches: the same call enters select mode and later leaves it, and the
        // button and the menu entry must show the same state whichever of them was used.
        const auto toggle = [&] {
            if (from_menu)
                header.more_select_action()->trigger();
            else
                header.select_button()->click();
        };
        QVERIFY(bar().isHidden());
        toggle();
        QVERIFY(select().select_mode());
        QVERIFY(!bar().isHidden());
        QVERIFY(f_->list().select_mode());
        QCOMPARE(header.select_button()->text(), u"Cancel"_s);
        QVERIFY(header.select_button()->isChecked());
        QVERIFY(header.more_select_action()->isChecked());
        QCOMPARE(bar().count_label()->text(), u"0 selected"_s);
        QVERIFY(!bar().copy_button()->isEnabled());
        QVERIFY(!bar().delete_button()->isEnabled());

        tick(0);
        QCOMPARE(bar().count_label()->text(), u"1 selected"_s);
        for (QPushButton* action : {bar().copy_button(), bar().stack_button(), bar().tags_button(), bar().delete_button()})
            QVERIFY(action->isEnabled());
        // A second click on the same row takes it out again, and with the selection empty the
        // actions go back to disabled.
        tick(0);
        QVERIFY(select().selected_ids().isEmpty());
        QVERIFY(!bar().tags_button()->isEnabled());
        // Leaves a row ticked on purpose, so that the empty list checked after the toggle shows
        // that leaving the mode clears the selection.
        tick(1);

        toggle();
        QVERIFY(!select().select_mode());
        QVERIFY(bar().isHidden());
        QVERIFY(f_->list().selected_ids().isEmpty());
        QCOMPARE(header.select_button()->text(), u"Select"_s);
        QVERIFY(!header.more_select_action()->isChecked());

        // Another tab leaves select mode and the entry is off there.
        toggle();
        tick(0);
        panel().switch_tab(PanelTab::Favorites);
        QVERIFY(!select().select_mode());
        QVERIFY(!header.more_select_action()->isEnabled());
        // Triggering a disabled QAction emits nothing, so the mode has to stay off on this tab.
        header.more_select_action()->trigger();
        QVERIFY(!select().select_mode());
        panel().switch_tab(PanelTab::History);
        enter();
        QVERIFY(select().selected_ids().isEmpty());
        bar().cancel_button()->click();
        QVERIFY(!select().select_mode());
    }

    void selectAllTakesEveryMatchingRowAndThenClearsAll() {
        const QList<qint64> ids = add_rows(1000, 5);
        open();
        enter();
        tick(0);  // "other 4", picked before the search
        const qint64 other = select().selected_order().first();
        search(u"match"_s);
        // Only the first page is loaded at this point, so the selection below has to get the
        // remaining matches from the store.
        QCOMPARE(f_->page_ids().size(), qsizetype(HistoryQueryPump::PAGE_SIZE));

        press(bar().select_all_button());
        // 1000 matches plus the one row picked before the search. That row keeps its first place
        // in the order, and the matches follow in the order of the search result.
        QCOMPARE(select().selected_ids().size(), qsizetype(1001));
        QCOMPARE(select().selected_order().mid(1), matching_ids());
        QCOMPARE(select().selected_order().first(), other);
        QCOMPARE(f_->list().selected_ids(), select().selected_ids());
        QCOMPARE(bar().count_label()->text(), u"1001 selected"_s);
        QCOMPARE(bar().select_all_button()->text(), u"Clear selection"_s);

        // With everything selected the same button clears, and it clears the whole selection: the
        // row outside the search goes too, from 1001 to 0.
        press(bar().select_all_button());
        QVERIFY(select().selected_ids().isEmpty());
        QVERIFY(f_->list().selected_ids().isEmpty());
        QCOMPARE(bar().select_all_button()->text(), u"Select all"_s);
        QVERIFY(!bar().copy_button()->isEnabled());
    }

    void rowsBeingDeletedAreNotSelected() {
        const QList<qint64> ids = add_rows(300);
        open();
        // There is no settling between these deletes and select all, so the rows must be left out
        // because they are being deleted, whether or not the store has dropped them yet. 300 rows
        // less these two leave 298.
        f_->history_deletions()->delete_item(ids[299]);  // loaded
        f_->history_deletions()->delete_item(ids[0]);    // not loaded
        enter();
        press(bar().select_all_button());
        QCOMPARE(select().selected_ids().size(), qsizetype(298));
        QVERIFY(!select().selected_ids().contains(ids[299]));
        QVERIFY(!select().selected_ids().contains(ids[0]));
    }

    void oneUndoBringsTheWholeSelectionBack() {
        const QList<qint64> ids = add_rows(1000, 3);
        tag_item(f_->store, ids[0], u"work"_s);  // the oldest match: never loaded
        tag_item(f_->store, ids[999], u"work"_s);
        // Gives the oldest match a stored format besides its tag. The undo has to bring back what
        // hangs on a row as well as the row, even for one the page never held.
        f_->db().replace_clipboard_formats(ids[0], {{{record::FORMAT_NAME, u"html"_s},
                                                     {record::MIME_TYPE, u"text/html"_s},
                                                     {record::TEXT_VALUE, u"<b>match 0</b>"_s}}});
        open();
        search(u"match"_s);
        const QList<qint64> page_before = f_->page_ids();
        enter();
        press(bar().select_all_button());
        press(bar().delete_button());
        QVERIFY(!select().select_mode());
        // Checked before settling: the page empties and the undo is offered at once. The store is
        // looked at only after settle(), when just the three "other" rows remain.
        QVERIFY(f_->page_ids().isEmpty());
        QVERIFY(toast().undo_offered());
        QVERIFY(f_->settle());
        QCOMPARE(matching_ids().size(), qsizetype(0));
        QCOMPARE(f_->stored_ids().size(), qsizetype(3));

        QTest::keyClick(&panel(), Qt::Key_Z, Qt::ControlModifier);
        // The same order as for the delete: the old page is back right after the key press, and
        // the 1000 rows are counted in the store once the work has settled.
        QCOMPARE(f_->page_ids(), page_before);
        QVERIFY(f_->settle());
        QCOMPARE(matching_ids().size(), qsizetype(1000));
        QCOMPARE(tags_of(ids[0]), QStringList{u"work"_s});
        QCOMPARE(tags_of(ids[999]), QStringList{u"work"_s});
        const QList<Record> formats = f_->db().get_clipboard_formats(ids[0]);
        QCOMPARE(formats.size(), 1);
        QCOMPARE(formats.first().value(record::TEXT_VALUE).toString(), u"<b>match 0</b>"_s);
    }

    void searchChangesSetSelectAllBack_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("text") << u"text"_s;
        QTest::newRow("chip") << u"chip"_s;
        QTest::newRow("preset") << u"preset"_s;
    }
    void searchChangesSetSelectAllBack() {
        QFETCH(QString, change);
        add_rows(5);
        open();
        enter();
        press(bar().select_all_button());
        QCOMPARE(bar().select_all_button()->text(), u"Clear selection"_s);
        HistorySearchBar& bar_above = *panel().search_bar();
        if (change == u"text")
            bar_above.search_field()->setText(u"match 1"_s);
        else if (change == u"chip")
            bar_above.set_type_filter(u"link"_s);
        else
            bar_above.findChild<QComboBox*>(u"historyDateFilter"_s)->setCurrentIndex(2);
        // Checked with no wait after the change, so the label must go back at once, before the
        // typing delay or a new query. The five picked rows stay selected, since only the meaning
        // of "all" has changed.
        QCOMPARE(bar().select_all_button()->text(), u"Select all"_s);
        QVERIFY(select().select_mode());
        QCOMPARE(select().selected_ids().size(), qsizetype(5));
    }

    // Rows ticked in the order 4, 1, 2 of the list; an image among them is skipped.
    void copyJoinsTheTextsInTickOrder_data() {
        QTest::addColumn<bool>("image_ticked");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("toast_text");
        QTest::newRow("texts") << false << u"text 0\ntext 3\ntext 2"_s << u"Copied 3 items"_s;
        QTest::newRow("two texts and an image")
            << true << u"text 3\ntext 2"_s << u"Copied 2 items, skipped 1 image"_s;
    }
    // With five rows, list row r holds "text 4-r", so the ticks 4, 1, 2 give text 0, text 3, text
    // 2. In the second case the image takes the place of text 0, which leaves text 3 and text 2
    // and one skipped.
    void copyJoinsTheTextsInTickOrder() {
        QFETCH(bool, image_ticked);
        QFETCH(QString, clipboard);
        QFETCH(QString, toast_text);
        QList<HistoryRow> rows;
        for (int i = 0; i < 5; ++i)
            rows.append({.text = u"text %1"_s.arg(i), .seconds = i});
        if (image_ticked)
            rows[0] = {.type = u"image"_s, .seconds = 0, .blob = pngOf(QSize(8, 8), Qt::red)};
        insert_rows(f_->store, rows);
        open();
        // The capture must exist before the copy is made, or the guard's log line with the reason
        // would be missed.
        LogCapture guard{"clipboard_guard"};
        enter();
        tick(4);
        tick(1);
        tick(2);
        // Kept to show that the panel's own copy does not come back as a new history row.
        const qint64 stored = f_->stored_ids().size();
        press(bar().copy_button());
        QCOMPARE(QString::fromUtf8(f_->stack_parts.clipboard.content().value(u"text/plain"_s)), clipboard);
        QVERIFY(guard.contains(u"reason=history-multiselect-copy"_s));
        QVERIFY(!select().select_mode());
        QCOMPARE(toast().text(), toast_text);
        QCOMPARE(f_->stored_ids().size(), stored);
    }

    void onlyImagesLeaveTheClipboardAlone() {
        insert_rows(f_->store, {{.type = u"image"_s, .blob = pngOf(QSize(8, 8), Qt::red)},
                                {.type = u"image"_s, .seconds = 1, .blob = pngOf(QSize(8, 8), Qt::blue)}});
        // Closing after a copy is switched on so that the test can tell a real copy from this one:
        // nothing was written, so the panel must stay open, even after the toast's time and 300 ms
        // more.
        f_->store.settings.set(keys::CLOSE_AFTER_COPY, true);
        open();
        enter();
        tick(0);
        tick(1);
        press(bar().copy_button());
        QCOMPARE(f_->stack_parts.clipboard.writes(), 0);
        QCOMPARE(toast().text(), u"Images cannot be copied together as text"_s);
        QVERIFY(!select().select_mode());
        QTest::qWait(HistoryMultiSelect::IMAGES_ONLY_TOAST_MS + 300);
        QVERIFY(panel().isVisible());
    }

    void theCopyClosesThePanelWhenAsked() {
        add_rows(2);
        f_->store.settings.set(keys::CLOSE_AFTER_COPY, true);
        open();
        enter();
        tick(0);
        press(bar().copy_button());
        // The panel is still there right after the copy and closes a little later, so the test
        // waits for it and does not expect it at once.
        QVERIFY(panel().isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!panel().isVisible(), 3000);
    }

    void bulkTagsReachRowsNotLoaded() {
        const QList<qint64> ids = add_rows(250);
        open();
        enter();
        press(bar().select_all_button());
        // Finds a button by its translated label and returns straight after the click, because the
        // click may close the dialog whose buttons the loop is going through.
        const auto press_in = [](QDialog* dialog, const QString& key) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->text() == i18n::get(key))
                    return button->click();
            }
        };
        // The handler is queued before the click that opens the dialog. The checks follow that
        // click without any wait, so dialog and tagging must both be over when it returns.
        DialogQueue picker({[&](QDialog* dialog) {
            dialog->findChild<QLineEdit*>()->setText(u"bulk"_s);
            press_in(dialog, u"tags.add"_s);  // created ticked
            press_in(dialog, u"tags.add_to_items"_s);
        }});
        bar().tags_button()->click();
        // The oldest of 250 rows lies beyond the first page, the newest is on it; both must have
        // the tag. Select mode and the selection stay after tagging, unlike after a copy or a
        // delete.
        QCOMPARE(tags_of(ids[0]), QStringList{u"bulk"_s});
        QCOMPARE(tags_of(ids[249]), QStringList{u"bulk"_s});
        QCOMPARE(toast().text(), u"Tags updated on 250 items"_s);
        QVERIFY(select().select_mode());
        QCOMPARE(select().selected_ids().size(), qsizetype(250));
    }

    void aTwentyFirstTagChangesNothing() {
        const QList<qint64> ids = add_rows(2);
        // Brings ids[0] exactly to the limit while ids[1] has no tags. One more tag would fit on
        // ids[1] but not on ids[0], so the change is refused as a whole and ids[1] must stay
        // without it.
        for (int i = 0; i < 20; ++i)
            tag_item(f_->store, ids[0], u"t%1"_s.arg(i));
        const qint64 extra = f_->db().create_tag(u"extra"_s);
        open();
        enter();
        // Selecting by tag first puts ids[0] ahead of the ticked ids[1] and fills the
        // select-by-tag set, so the test can check that a refusal leaves both the order and the
        // set as they were.
        select().toggle_select_tag(tag_id(u"t0"_s));
        wait_reads();
        tick(0);  // ids[1], the newest
        const QList<qint64> order = select().selected_order();
        QCOMPARE(order, (QList<qint64>{ids[0], ids[1]}));
        const QSet<qint64> by_tag = select().select_by_tag_ids();
        // Any earlier toast is cleared, so a hidden toast at the end means that the refused change
        // showed none.
        toast().dismiss();

        DialogQueue message({[](QDialog* dialog) { dialog->accept(); }});
        QVERIFY(!select().apply_bulk_tags({extra}, u"add"_s));
        QCOMPARE(message.shown.size(), qsizetype(1));
        QCOMPARE(message.shown.first().title, u"Tags"_s);
        QCOMPARE(message.shown.first().text, u"An item can have at most 20 tags."_s);
        QVERIFY(tags_of(ids[1]).isEmpty());
        QCOMPARE(tags_of(ids[0]).size(), qsizetype(20));
        QVERIFY(toast().isHidden());
        QVERIFY(select().select_mode());
        QCOMPARE(select().selected_order(), order);
        QCOMPARE(select().select_by_tag_ids(), by_tag);
    }

    void aRemovedTagLeavesTheSelectByTagSet() {
        const QList<qint64> ids = add_rows(3);
        tag_item(f_->store, ids[0], u"work"_s);
        tag_item(f_->store, ids[1], u"work"_s);
        open();
        enter();
        const qint64 work = tag_id(u"work"_s);
        select().toggle_select_tag(work);
        wait_reads();
        QVERIFY(select().apply_bulk_tags({work}, u"remove"_s));
        // The tag no longer belongs to the rows, so it leaves the set, but the two rows it had
        // selected stay selected.
        QVERIFY(select().select_by_tag_ids().isEmpty());
        QVERIFY(tags_of(ids[0]).isEmpty());
        QCOMPARE(select().selected_ids().size(), qsizetype(2));
    }

    // A tag chosen twice selects, then deselects its matching rows; its Stack entry takes
    // its rows outside the search too, its profile entry opens the editor named after it.
    void theSelectByTagMenu() {
        const QList<qint64> ids = add_rows(4, 2);
        const QList<qint64> tagged{ids[1], ids[3], ids[4]};  // ids[4] is "other 0"
        for (const qint64 id : tagged)
            tag_item(f_->store, id, u"R&D"_s);
        // This tag is only on ids[5], which the search leaves out, so it must not appear among the
        // menu's entries.
        tag_item(f_->store, ids[5], u"elsewhere"_s);
        open();
        search(u"match"_s);
        enter();

        // Menu texts double the ampersand, since a single one marks a shortcut key. The count is 2
        // and not 3 because only ids[1] and ids[3] match the search; "other 0" has the tag but is
        // not in the result.
        MenuHand first({u"R&&D (2)"_s});
        press(bar().select_by_tag_button());
        QTRY_VERIFY(!select().reading());
        QCOMPARE(first.entries, (QStringList{u"R&&D (2)"_s, u"Add a tag's items to the Stack"_s,
                                             u"Save a tag's items as a profile"_s}));
        QCOMPARE(first.checked.first(), false);
        QCOMPARE(select().selected_order(), (QList<qint64>{ids[3], ids[1]}));
        QCOMPARE(select().select_by_tag_ids(), QSet<qint64>{tag_id(u"R&D"_s)});

        MenuHand second({u"R&&D"_s});
        press(bar().select_by_tag_button());
        QCOMPARE(second.checked.first(), true);
        QVERIFY(select().selected_ids().isEmpty());
        QVERIFY(select().select_by_tag_ids().isEmpty());

        MenuHand to_stack({u"Add a tag's"_s, u"R&&D"_s});
        press(bar().select_by_tag_button());
        wait_reads();
        QList<qint64> stacked;
        for (const Record& entry : f_->stack.entries())
            stacked.append(record::id(entry).value_or(-1));
        // All three tagged rows, newest first, with ids[4] from outside the search at the front.
        QCOMPARE(stacked, (QList<qint64>{ids[4], ids[3], ids[1]}));
        QCOMPARE(toast().text(), u"Added to the Clipboard Stack: 3"_s);

        QString named;
        // Reads the name and then rejects the dialog, so no profile is saved. The field holds the
        // tag's real name with one ampersand, not the menu's doubled form.
        DialogQueue editor({[&named](QDialog* dialog) {
            named = dialog->findChild<QLineEdit*>(u"profileName"_s)->text();
            dialog->reject();
        }});
        MenuHand to_profile({u"Save a tag's"_s, u"R&&D"_s});
        press(bar().select_by_tag_button());
        QTRY_VERIFY(editor.done());
        QCOMPARE(named, u"R&D"_s);
    }

    void aLockedStackRefusesTheSelection() {
        add_rows(3);
        open();
        f_->stack.set_locked(true);
        QSignalSpy refused(&f_->stack, &ClipboardStack::command_rejected);
        enter();
        tick(0);
        tick(2);
        toast().dismiss();
        press(bar().stack_button());
        // Two rows are handed over but the Stack refuses once, for the selection as a whole.
        // Select mode still ends, and no toast claims that something was added.
        QCOMPARE(refused.size(), 1);
        QVERIFY(toast().isHidden());
        QVERIFY(!select().select_mode());
        QVERIFY(f_->stack.entries().isEmpty());
    }

    void theSelectionGoesToTheStackInTickOrder() {
        const QList<qint64> ids = add_rows(3);
        open();
        enter();
        tick(2);
        tick(0);
        press(bar().stack_button());
        QList<qint64> stacked;
        for (const Record& entry : f_->stack.entries())
            stacked.append(record::id(entry).value_or(-1));
        // Row 2 was ticked first and is the oldest, so ids[0] comes before ids[2]; list order
        // would give the reverse.
        QCOMPARE(stacked, (QList<qint64>{ids[0], ids[2]}));
        QCOMPARE(toast().text(), u"Added to the Clipboard Stack: 2"_s);
        QVERIFY(!select().select_mode());
    }

    // The page holds an image row without its bytes: the Stack gets the stored picture.
    void aSelectedImageGoesToTheStackWithItsPicture() {
        const QByteArray picture = pngOf({60, 40}, Qt::magenta);
        const qint64 id = insert_rows(f_->store, {{.type = u"image"_s, .size = picture.size(), .blob = picture}}).first();
        add_rows(1);
        open();
        // Makes sure the case is the intended one: if the page already held the bytes, the test
        // would pass without the picture being read from the store. The text row added later is
        // row 0, so the image is row 1.
        QVERIFY(record::blob_left_out(f_->pump().page_items().at(1)));
        enter();
        tick(1);
        press(bar().stack_button());
        QCOMPARE(f_->stack.entries().size(), 1);
        const Record entry = f_->stack.entries().first();
        QCOMPARE(record::id(entry), std::optional<qint64>(id));
        // A missing picture turns into an empty array, which cannot equal the PNG bytes, so it
        // fails as a plain mismatch.
        QCOMPARE(record::content_blob(entry).value_or(QByteArray()), picture);
    }
};

}  // namespace test_history_multi_select

// The class uses Q_OBJECT inside a .cpp file, so the generated .moc has to be included after its
// definition, or its slots and meta-object would be undefined at link time.
QUARLO_TEST_MAIN(test_history_multi_select::TestHistoryMultiSelect)
#include "test_history_multi_select.moc"
