// The panel from the keyboard: every showing focuses the open tab's search field (its list
// on the Tags tab) and opens on the newest row; letters typed anywhere in the panel go to
// that field; in it Up, Down, Page Up and Down, Home and End move the list's current row and
// Enter copies it as a click does, also right after typing, from the result of what was
// typed; Escape keeps its order; the Menu key and Shift+F10 open the current row's menu;
// Delete with nothing after the caret deletes the current row and Ctrl+Z brings it back;
// Ctrl+1 to Ctrl+4 open the tabs; every Tab stop draws the focus.

#include "history_panel_fixture.h"
#include "ui/panel/favorites_panel.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/panel_header.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/tags_panel.h"
#include "ui/stack/stack_drawer.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QPushButton>

#include "support/test_suite.h"

namespace test_panel_keys {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

class TestPanelKeys : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HistoryPanelFixture> f_;

    QuarloClipboardWindow& panel() { return f_->panel(); }
    QLineEdit& search() { return *panel().search_bar()->search_field(); }

    QList<qint64> add_texts(const QStringList& texts) {
        QList<HistoryRow> rows;
        for (qsizetype i = 0; i < texts.size(); ++i)
            rows.append({.text = texts.at(i), .seconds = int(i)});
        return insert_rows(f_->store, rows);
    }
    QList<qint64> add_rows(int count) {
        QStringList texts;
        for (int i = 0; i < count; ++i)
            texts.append(u"row %1"_s.arg(i));
        return add_texts(texts);
    }

    bool show_and_settle() {
        panel().show_window();
        return QTest::qWaitForWindowActive(&panel()) && f_->settle();
    }
    // Keys as the window system hands them over: to the widget with the focus.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }
    static void type(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    // Typed text is looked for once the typing pauses.
    bool typed_and_settled(const QString& text) {
        type(text);
        QTest::qWait(HistorySearchBar::TYPING_DELAY_MS + 20);
        return f_->settle();
    }

    int current_row() { return f_->list().currentIndex().row(); }
    QString clipboard_text() { return QString::fromUtf8(f_->stack_parts.clipboard.content().value(u"text/plain"_s)); }
    int clipboard_writes() { return f_->stack_parts.clipboard.writes(); }
    // The widget named `name` has the panel's focus, or holds the widget that has it. (The
    // panel's own: the offscreen platform need not activate a window shown again.)
    bool focus_within(const QString& name) {
        for (QWidget* widget = panel().focusWidget(); widget; widget = widget->parentWidget()) {
            if (widget->objectName() == name)
                return true;
        }
        return false;
    }

    // Runs `drive` on the menu once one is open (its own loop runs meanwhile); gives up after
    // two seconds, leaving `drive` unrun.
    static void when_menu_opens(std::function<void(QMenu&)> drive) {
        auto* poll = new QTimer;
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, drive = std::move(drive), ticks = 0]() mutable {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu && ++ticks < 400)
                return;
            poll->stop();
            poll->deleteLater();
            if (menu)
                drive(*menu);
        });
        poll->start();
    }
    // The Menu key as the window system hands it over: the key, then a context menu event
    // from the keyboard for the widget with the focus.
    static void press_menu_key() {
        QWidget* focus = QApplication::focusWidget();
        press(Qt::Key_Menu);
        const QPoint centre = focus->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, centre, focus->mapToGlobal(centre));
        QApplication::sendEvent(focus, &event);
    }

private Q_SLOTS:
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }
    void init() { f_ = std::make_unique<HistoryPanelFixture>(); }
    void cleanup() { f_.reset(); }

    // The focus was elsewhere when the panel hid (a header button, the list after a click).
    // Tabs without a search hold it in their list, or in the tab until the list has rows.
    void everyShowingFocusesTheOpenTab_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("focus");
        QTest::newRow("history") << u"pano"_s << u"historySearch"_s;
        QTest::newRow("favorites") << u"favorites"_s << u"favoritesSearch"_s;
        QTest::newRow("tags") << u"tags"_s << u"tagsPanel"_s;
        QTest::newRow("collections") << u"collections"_s << u"collectionsPanel"_s;
    }
    void everyShowingFocusesTheOpenTab() {
        QFETCH(QString, tab);
        QFETCH(QString, focus);
        add_rows(3);
        f_->make_panel();
        QVERIFY(show_and_settle());
        QCOMPARE(QApplication::focusWidget(), &search());
        panel().switch_tab(panel_tab_from_text(tab).value());
        QVERIFY(focus_within(focus));
        panel().header()->findChild<QPushButton*>()->setFocus();
        QVERIFY(!focus_within(focus));
        panel().hide_window();
        QVERIFY(show_and_settle());
        QVERIFY(focus_within(focus));
    }

    void lettersGoToTheSearchFieldWhereverTheFocusIs_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("the list") << u"historyList"_s;
        QTest::newRow("a type chip") << u"historyChip_link"_s;
        QTest::newRow("the date preset") << u"historyDateFilter"_s;
        QTest::newRow("the panel itself") << u"QuarloClipboardWindow"_s;
    }
    void lettersGoToTheSearchFieldWhereverTheFocusIs() {
        QFETCH(QString, focus);
        add_texts({u"alpha"_s, u"bravo"_s, u"charlie"_s});
        f_->make_panel();
        QVERIFY(show_and_settle());
        auto* target = focus == panel().objectName() ? &panel() : panel().findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus();
        QCOMPARE(QApplication::focusWidget(), target);
        const int preset = panel().findChild<QComboBox*>(u"historyDateFilter"_s)->currentIndex();
        QVERIFY(typed_and_settled(u"br"_s));
        QCOMPARE(search().text(), u"br"_s);
        QCOMPARE(QApplication::focusWidget(), &search());
        QCOMPARE(f_->page_ids().size(), 1);
        // Nothing else took the letters.
        QCOMPARE(panel().findChild<QComboBox*>(u"historyDateFilter"_s)->currentIndex(), preset);
        QCOMPARE(panel().search_bar()->type_filter(), u"all"_s);
    }

    void drawersKeepTheirKeys() {
        add_rows(2);
        f_->make_panel();
        QVERIFY(show_and_settle());
        panel().toggle_stack_drawer();
        QPushButton* button = nullptr;
        for (QPushButton* candidate : panel().stack_drawer()->findChildren<QPushButton*>()) {
            if (candidate->isVisible() && !button)
                button = candidate;
        }
        QVERIFY(button);
        button->setFocus();
        type(u"x"_s);
        QVERIFY(search().text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), button);
    }

    // key presses (with Ctrl where named) in the search field holding `text` → current row
    void searchFieldKeysMoveTheCurrentRow_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("row");
        QTest::newRow("Down twice") << QString() << QStringList{u"Down"_s, u"Down"_s} << 2;
        QTest::newRow("and Up") << QString() << QStringList{u"Down"_s, u"Down"_s, u"Up"_s} << 1;
        QTest::newRow("Page Down, Page Up") << QString() << QStringList{u"PageDown"_s, u"PageUp"_s} << 0;
        QTest::newRow("Page Down") << QString() << QStringList{u"PageDown"_s} << -1;
        QTest::newRow("End") << QString() << QStringList{u"End"_s} << 29;
        QTest::newRow("End, Home") << QString() << QStringList{u"End"_s, u"Home"_s} << 0;
        QTest::newRow("End in a typed text moves its cursor") << u"row"_s << QStringList{u"Home"_s, u"End"_s} << 0;
        QTest::newRow("Ctrl+End there moves the row") << u"row"_s << QStringList{u"ctrl+End"_s} << 29;
        // Keys the list leaves at its ends go up to its parents, never back to the list.
        QTest::newRow("Up on the first row") << QString() << QStringList{u"Up"_s} << 0;
        QTest::newRow("Down past the last row") << QString() << QStringList{u"End"_s, u"Down"_s, u"Down"_s} << 29;
        QTest::newRow("Page Down past the last row") << QString() << QStringList{u"End"_s, u"PageDown"_s} << 29;
    }
    void searchFieldKeysMoveTheCurrentRow() {
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        QFETCH(int, row);
        add_rows(30);
        f_->make_panel();
        QVERIFY(show_and_settle());
        QCOMPARE(current_row(), 0);
        if (!text.isEmpty())
            QVERIFY(typed_and_settled(text));
        const QMap<QString, int> names{{u"Down"_s, Qt::Key_Down},     {u"Up"_s, Qt::Key_Up},
                                       {u"PageDown"_s, Qt::Key_PageDown}, {u"PageUp"_s, Qt::Key_PageUp},
                                       {u"Home"_s, Qt::Key_Home},     {u"End"_s, Qt::Key_End}};
        bool paged = false;
        for (QString key : keys) {
            const bool ctrl = key.startsWith(u"ctrl+"_s);
            key.remove(u"ctrl+"_s);
            press(names.value(key), ctrl ? Qt::ControlModifier : Qt::NoModifier);
            if (key == u"PageDown"_s)
                paged = current_row() > 2;
            QCOMPARE(QApplication::focusWidget(), &search());
        }
        if (keys.contains(u"PageDown"_s))
            QVERIFY2(paged, "Page Down moved less than a page");
        if (row >= 0)
            QCOMPARE(current_row(), row);
        QCOMPARE(search().text(), text);
        if (keys == QStringList{u"Home"_s, u"End"_s})
            QCOMPARE(search().cursorPosition(), text.size());
    }

    // Enter copies the current row with the toast, then closes after it; with the promotion
    // on and close-after-copy off, the row moves to the top and the panel stays.
    void enterCopiesTheCurrentRowAsAClickDoes_data() {
        QTest::addColumn<bool>("close_after_copy");
        QTest::addColumn<bool>("promote");
        QTest::newRow("default settings") << true << false;
        QTest::newRow("promoted, staying open") << false << true;
    }
    void enterCopiesTheCurrentRowAsAClickDoes() {
        QFETCH(bool, close_after_copy);
        QFETCH(bool, promote);
        const QList<qint64> ids = add_texts({u"one"_s, u"two"_s, u"three"_s});
        f_->make_panel();
        panel().set_close_after_copy(close_after_copy);
        panel().set_promote_copied_to_top(promote);
        QVERIFY(show_and_settle());
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QCOMPARE(clipboard_text(), u"two"_s);
        QCOMPARE(panel().toast()->text(), u"Copied to the clipboard."_s);
        if (close_after_copy)
            QTRY_VERIFY_WITH_TIMEOUT(!panel().isVisible(), 3000);
        QVERIFY(f_->settle());
        if (promote) {
            QCOMPARE(f_->stored_ids().first(), ids[1]);
            QCOMPARE(f_->page_ids().first(), ids[1]);
        } else {
            QCOMPARE(f_->stored_ids().first(), ids[2]);
        }
        QTest::qWait(800);
        QCOMPARE(panel().isVisible(), !close_after_copy);
    }

    // Enter pressed before the typed text was looked for copies from the result of that text.
    void enterRightAfterTypingCopiesFromWhatWasTyped() {
        add_texts({u"alpha one"_s, u"bravo two"_s, u"charlie three"_s, u"delta four"_s});
        f_->make_panel();
        panel().set_close_after_copy(false);
        QVERIFY(show_and_settle());
        const int writes = clipboard_writes();
        type(u"bravo"_s);
        press(Qt::Key_Return);
        QCOMPARE(clipboard_writes(), writes);
        QTRY_COMPARE_WITH_TIMEOUT(clipboard_text(), u"bravo two"_s, 3000);
        QVERIFY(f_->settle());
        QCOMPARE(clipboard_writes(), writes + 1);

        // Typing on after an Enter is a new search: the Enter does not wait for it.
        type(u"x"_s);
        press(Qt::Key_Enter);
        type(u"y"_s);
        QTest::qWait(HistorySearchBar::TYPING_DELAY_MS + 50);
        QVERIFY(f_->settle());
        QCOMPARE(clipboard_writes(), writes + 1);
    }

    void enterOnAnEmptyResultCopiesNothing() {
        add_texts({u"alpha"_s});
        f_->make_panel();
        QVERIFY(show_and_settle());
        const int writes = clipboard_writes();
        QVERIFY(typed_and_settled(u"zzz"_s));
        press(Qt::Key_Return);
        QTest::qWait(50);
        QCOMPARE(clipboard_writes(), writes);
        QVERIFY(panel().isVisible());
    }

    // Drawers first, then the search text, then the panel.
    void escapeKeepsItsOrder() {
        add_rows(2);
        f_->make_panel();
        QVERIFY(show_and_settle());
        QVERIFY(typed_and_settled(u"row"_s));
        panel().toggle_stack_drawer();
        search().setFocus();
        press(Qt::Key_Escape);
        QVERIFY(panel().stack_drawer()->isHidden());
        QCOMPARE(search().text(), u"row"_s);
        press(Qt::Key_Escape);
        QVERIFY(search().text().isEmpty());
        QVERIFY(panel().isVisible());
        press(Qt::Key_Escape);
        QVERIFY(!panel().isVisible());
    }

    // After a copy deep in the list, the next showing opens on the newest row again.
    void everyShowingOpensOnTheNewestRow() {
        add_rows(60);
        f_->make_panel();
        panel().set_close_after_copy(false);
        QVERIFY(show_and_settle());
        for (int i = 0; i < 40; ++i)
            press(Qt::Key_Down);
        QVERIFY(f_->scroll_bar().value() > 0);
        press(Qt::Key_Return);
        panel().hide_window();
        const qint64 newest = insert_row(f_->store, {.text = u"newest"_s, .seconds = 100});
        QVERIFY(show_and_settle());
        QCOMPARE(f_->scroll_bar().value(), 0);
        QCOMPARE(current_row(), 0);
        press(Qt::Key_Return);
        QCOMPARE(clipboard_text(), u"newest"_s);
        QCOMPARE(f_->page_ids().first(), newest);
    }

    void favoritesTakeTheSameKeys() {
        const QList<qint64> ids = add_texts({u"first favorite"_s, u"second favorite"_s, u"third favorite"_s});
        QList<qint64> favorites;
        for (const qint64 id : ids)
            favorites.append(*f_->db().add_favorite(*f_->db().get_item(id)));
        f_->make_panel();
        panel().set_close_after_copy(false);
        QVERIFY(show_and_settle());
        panel().switch_tab(PanelTab::Favorites);
        FavoritesPanel& tab = *panel().favorites_panel();
        QTRY_COMPARE_WITH_TIMEOUT(tab.list()->item_model()->rowCount(), 3, 3000);
        QCOMPARE(QApplication::focusWidget(), tab.search_field());
        const QString second = tab.page_items().at(1).value(record::CONTENT_TEXT).toString();
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QCOMPARE(clipboard_text(), second);
        // Letters typed in its list go to its search, and Enter copies from what they found.
        tab.list()->setFocus();
        type(u"third"_s);
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(clipboard_text(), u"third favorite"_s, 3000);
        QCOMPARE(tab.search_text(), u"third"_s);
    }

    // The menu opens at the current row; Down visits every entry that can be chosen, and
    // Return on Pin pins that row.
    void menuKeysOpenTheCurrentRowsMenu_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("shift_f10");
        QTest::newRow("Menu key in the search field") << u"historySearch"_s << false;
        QTest::newRow("Shift+F10 in the search field") << u"historySearch"_s << true;
        QTest::newRow("Menu key in the list") << u"historyList"_s << false;
        QTest::newRow("Shift+F10 in the list") << u"historyList"_s << true;
    }
    void menuKeysOpenTheCurrentRowsMenu() {
        QFETCH(QString, focus);
        QFETCH(bool, shift_f10);
        const QList<qint64> ids = add_texts({u"one"_s, u"two"_s, u"three"_s});
        f_->make_panel();
        QVERIFY(show_and_settle());
        press(Qt::Key_Down);
        QCOMPARE(current_row(), 1);
        panel().findChild<QWidget*>(focus)->setFocus();
        VirtualItemList& list = f_->list();
        const QRect row(list.viewport()->mapToGlobal(list.visualRect(list.currentIndex()).topLeft()),
                        list.visualRect(list.currentIndex()).size());

        QRect menu_at;
        QStringList entries;
        QStringList visited;
        when_menu_opens([&](QMenu& menu) {
            menu_at = menu.geometry();
            for (QAction* action : menu.actions()) {
                if (!action->isSeparator() && action->isEnabled() && action->isVisible())
                    entries.append(action->text());
            }
            for (qsizetype i = 0; i < entries.size(); ++i) {
                QTest::keyClick(&menu, Qt::Key_Down);
                if (menu.activeAction() && !visited.contains(menu.activeAction()->text()))
                    visited.append(menu.activeAction()->text());
            }
            for (qsizetype i = 0; i < entries.size() && !(menu.activeAction() && menu.activeAction()->text() == u"Pin"_s); ++i)
                QTest::keyClick(&menu, Qt::Key_Down);
            QTest::keyClick(&menu, Qt::Key_Return);
        });
        if (shift_f10)
            press(Qt::Key_F10, Qt::ShiftModifier);
        else
            press_menu_key();
        QVERIFY2(menu_at.isValid(), "no menu opened");
        QVERIFY(entries.contains(u"Pin"_s));
        entries.sort();
        visited.sort();
        QCOMPARE(visited, entries);
        QVERIFY2(row.contains(menu_at.topLeft()) || row.contains(menu_at.topRight()),
                 qPrintable(u"menu at %1,%2, row %3,%4 %5x%6"_s.arg(menu_at.x()).arg(menu_at.y()).arg(row.x())
                                .arg(row.y()).arg(row.width()).arg(row.height())));
        QTRY_VERIFY_WITH_TIMEOUT(record::is_pinned(*f_->db().get_item(ids[1])), 3000);
        QVERIFY(!record::is_pinned(*f_->db().get_item(ids[2])));
    }

    // text typed, then the caret (-1: at the end) or all selected → whether Delete took the
    // current row (else it edited the text)
    void deleteWithNothingAfterTheCaretDeletesTheRow_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("select_all");
        QTest::addColumn<bool>("deletes_row");
        QTest::newRow("empty field") << QString() << -1 << false << true;
        QTest::newRow("caret at the end") << u"row"_s << -1 << false << true;
        QTest::newRow("caret inside the text") << u"row"_s << 1 << false << false;
        QTest::newRow("text selected") << u"row"_s << -1 << true << false;
    }
    void deleteWithNothingAfterTheCaretDeletesTheRow() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(bool, select_all);
        QFETCH(bool, deletes_row);
        const QList<qint64> ids = add_rows(3);
        f_->make_panel();
        QVERIFY(show_and_settle());
        if (!text.isEmpty())
            QVERIFY(typed_and_settled(text));
        press(Qt::Key_Down);
        const qint64 id = f_->page_ids().at(current_row());
        const Record before = *f_->db().get_item(id);
        if (caret >= 0)
            search().setCursorPosition(caret);
        if (select_all)
            search().selectAll();
        press(Qt::Key_Delete);
        QCOMPARE(QApplication::focusWidget(), &search());
        if (!deletes_row) {
            QVERIFY(f_->page_ids().contains(id));
            QCOMPARE(search().text(), select_all ? QString() : text.left(caret) + text.mid(caret + 1));
            return;
        }
        QCOMPARE(search().text(), text);
        QVERIFY(!f_->page_ids().contains(id));
        QVERIFY(panel().toast()->undo_offered());
        QVERIFY(f_->settle());
        QVERIFY(!f_->db().get_item(id));
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(search().text(), text);
        QVERIFY(f_->page_ids().contains(id));
        QVERIFY(f_->settle());
        const std::optional<Record> after = f_->db().get_item(id);
        QVERIFY(after);
        QCOMPARE(after->value(record::CREATED_AT), before.value(record::CREATED_AT));
        QCOMPARE(after->value(record::UPDATED_AT), before.value(record::UPDATED_AT));
        QCOMPARE(f_->stored_ids(), QList<qint64>(ids.rbegin(), ids.rend()));
    }

    void ctrlDigitsOpenTheTabs() {
        add_rows(2);
        f_->make_panel();
        QVERIFY(show_and_settle());
        for (const PanelTab tab : {PanelTab::Favorites, PanelTab::Tags, PanelTab::Collections, PanelTab::History}) {
            const int number = int(std::find(PANEL_TABS.begin(), PANEL_TABS.end(), tab) - PANEL_TABS.begin()) + 1;
            press(Qt::Key_0 + number, Qt::ControlModifier);
            QCOMPARE(panel().active_tab(), tab);
            const auto* button = panel().findChild<QPushButton*>(u"panelTab_"_s + panel_tab_text(tab));
            QVERIFY(button->toolTip().contains(u"Ctrl+%1"_s.arg(number)));
            QVERIFY(button->toolTip().contains(button->text()));
        }
        QCOMPARE(QApplication::focusWidget(), &search());
        // Also from the list, where the keys are not the search field's.
        f_->list().setFocus();
        press(Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(panel().active_tab(), PanelTab::Favorites);
    }

    // Each stop Tab reaches looks different with the focus than without it.
    void everyTabStopShowsTheFocus() {
        add_rows(3);
        f_->make_panel();
        QVERIFY(show_and_settle());
        QWidget* start = QApplication::focusWidget();
        QList<QWidget*> stops;
        for (int i = 0; i < 80; ++i) {
            press(Qt::Key_Tab);
            QWidget* stop = QApplication::focusWidget();
            if (stop == start)
                break;
            if (!stops.contains(stop))
                stops.append(stop);
        }
        QVERIFY(stops.contains(panel().findChild<QWidget*>(u"historyChip_all"_s)));
        QVERIFY(stops.contains(&f_->list()));
        QStringList unmarked;
        for (QWidget* stop : std::as_const(stops)) {
            stop->setFocus(Qt::TabFocusReason);
            const QImage focused = stop->grab().toImage();
            (stop == &search() ? static_cast<QWidget*>(&f_->list()) : &search())->setFocus(Qt::TabFocusReason);
            if (stop->grab().toImage() == focused)
                unmarked.append(stop->objectName().isEmpty() ? QString::fromLatin1(stop->metaObject()->className())
                                                               : stop->objectName());
        }
        QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(u", "_s)));
    }

    void tagsListTakesTheKeys() {
        const QList<qint64> ids = add_texts({u"tagged one"_s, u"tagged two"_s});
        for (const qint64 id : ids)
            tag_item(f_->store, id, u"work"_s);
        f_->make_panel();
        panel().set_close_after_copy(false);
        QVERIFY(show_and_settle());
        panel().switch_tab(PanelTab::Tags);
        VirtualItemList& list = *f_->tags_panel()->list();
        QTRY_VERIFY_WITH_TIMEOUT(list.isVisible() && list.item_model()->rowCount() == 2, 3000);
        QVERIFY(focus_within(u"tagsPanel"_s));
        QCOMPARE(list.currentIndex().row(), 0);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QCOMPARE(clipboard_text(), list.item_model()->item(1)->value(record::CONTENT_TEXT).toString());
    }
};

}  // namespace test_panel_keys

QUARLO_TEST_MAIN(test_panel_keys::TestPanelKeys)
#include "test_panel_keys.moc"
