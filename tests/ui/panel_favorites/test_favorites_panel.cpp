// The panel's Favorites tab over a temporary database: the chips and their order, the
// category manager, paging by 200, drops on the chips, moves with Undo, renaming and
// deleting categories, stale query results, the sort setting, the Stack menu's two entries,
// removal, and names shown exactly as typed.

#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "core/tasks/worker_pool.h"
#include "history_rows.h"
#include "store_fixture.h"
#include "support/dialog_queue.h"
#include "support/panel_world.h"
#include "support/pool_gate.h"
#include "ui/items/favorite_item_actions.h"
#include "ui/items/item_drag_formats.h"
#include "ui/items/virtual_item_list.h"
#include "ui/panel/favorite_category_manager.h"
#include "ui/panel/favorites_panel.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/panel_header.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>
#include "support/test_suite.h"

namespace test_favorites_panel {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Shows a drag over the button and drops it there; whether the drop was taken.
bool drop_on(QPushButton* button, const QMimeData& data) {
    const QPoint at = button->rect().center();
    // The events are sent straight to the button and handled before sendEvent returns, so no real
    // drag and no pointer movement is involved. The mime data stays the caller's.
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &enter);
    // A widget that refuses the drag never gets the drop in Qt, so the helper stops here too.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &drop);
    return drop.isAccepted();
}

// These are the raw button texts, in which an ampersand meant for display is still doubled.
QStringList texts_of(const QList<QPushButton*>& buttons) {
    QStringList out;
    for (const QPushButton* button : buttons)
        out << button->text();
    return out;
}

}  // namespace

// Every test row gets its own world and so an empty database. The usual order is to add favorites,
// call make_panel(), then open_tab(), and to call settle() after anything that starts a new query.
// Results are checked twice, in the widgets and by reading the database directly, so a tab that
// only looks right still fails.
class TestFavoritesPanel : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PanelWorld> world_;

    Database& db() { return world_->store.db(); }
    // Usable only after make_panel(), since it goes through the panel.
    FavoritesPanel& tab() { return *world_->panel().favorites_panel(); }

    // Returns the new favorite's id. In a fresh database the ids count up from 1, which the drop
    // test relies on.
    qint64 add(const QString& text, const QString& category) {
        return *db().add_favorite({{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, text}}, category);
    }
    // Many favorites of one category in one transaction.
    void add_many(const QString& category, int count) {
        db().transaction([&](SqliteConnection& c) {
            for (int i = 0; i < count; ++i) {
                // The rows are inserted directly, not through add_favorite(). The texts count from
                // 0, so 240 rows of Work run from "Work favorite 0" to "Work favorite 239", and
                // each row is added and created at the same time, time_at(i).
                SqliteStatement s = c.prepare(
                    "INSERT INTO favorites (category, added_at, content_type, content_text, created_at) "
                    "VALUES (?, ?, 'text', ?, ?)");
                const QString at = time_at(i);
                s.bind_all(category, at, u"%1 favorite %2"_s.arg(category).arg(i), at);
                s.run();
            }
        });
    }
    // The favorite must still exist, as the result is used without a check.
    QString category_of(qint64 id) { return db().get_favorite(id)->value(record::CATEGORY).toString(); }

    void make_panel() {
        world_->build_panel({.clock = &world_->store.clock});
        // The fixed size limits the height of the list, so that long pages have something to
        // scroll.
        world_->panel().resize(900, 640);
        world_->panel().show();
    }
    // Shows the tab by its header button and waits until its first page is on screen.
    void open_tab() {
        world_->panel().header()->tab_button(PanelTab::Favorites)->click();
        QCOMPARE(world_->panel().active_tab(), PanelTab::Favorites);
        settle();
    }
    // Waits until the newest query's answer is shown.
    void settle() {
        // There is no context until a first answer has been shown. After that, the context carries
        // the generation of the page on screen, while generation() is that of the newest query.
        // The change being waited for must already have raised generation(), or the old page
        // satisfies this at once.
        QTRY_VERIFY(tab().page_context() && tab().page_context()->generation == tab().generation());
    }
    QString count_text() const { return world_->panel().header()->count_label()->text(); }
    // A hand that presses a row's button in the manager once its own event loop runs, so the
    // dialog that press opens is answered by the next hand.
    static DialogQueue::Hand press_in_row(const QString& category, const char* button) {
        // The category is copied into the hand, but the button name is kept as a bare pointer, so
        // it has to be a string literal or live as long.
        return [category, button](QDialog* manager) {
            for (QFrame* row : manager->findChildren<QFrame*>(u"favoriteCategoryRow"_s)) {
                if (row->property("category") == category)
                    QTimer::singleShot(0, row->findChild<QPushButton*>(QString::fromLatin1(button)),
                                       &QPushButton::click);
            }
        };
    }

private Q_SLOTS:
    // English is loaded once for the whole suite, because many tests compare with literal English
    // texts.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    void init() {
        world_ = std::make_unique<PanelWorld>();
    }

    void cleanup() {
        world_.reset();
    }

    // The favorites are added in neither of the two expected orders. The chips show All, the four
    // built-ins, then the others. The manager's order puts capitals before small letters, which is
    // why "clients" comes after "Work" there.
    void chipsPutTheBuiltInsFirstAndTheManagerListsTheStoreOrder() {
        for (const QString& category : {u"Work"_s, u"Personal"_s, u"Passwords"_s, u"General"_s, u"clients"_s})
            add(category + u" text"_s, category);
        add(u"old report"_s, u"Archive"_s);
        add(u"older report"_s, u"Archive"_s);
        make_panel();
        open_tab();

        QCOMPARE(texts_of(tab().category_buttons()),
                 QStringList({u"All"_s, u"General (1)"_s, u"Passwords (1)"_s, u"Personal (1)"_s, u"Work (1)"_s,
                              u"Archive (2)"_s, u"clients (1)"_s}));
        // No value stands for the All chip. It is not a category a favorite could be moved to, so
        // it takes no drops.
        QVERIFY(!tab().category_button(std::nullopt)->acceptDrops());
        QVERIFY(tab().manage_button()->isEnabled());
        // Five categories with one favorite each and two more in Archive make seven.
        QCOMPARE(tab().page_items().size(), qsizetype(7));
        QCOMPARE(count_text(), u"Favorites: 7"_s);

        FavoriteCategoryManager manager(db(), &world_->panel());
        QStringList listed;
        for (const QFrame* row : manager.findChildren<QFrame*>(u"favoriteCategoryRow"_s)) {
            const QString category = row->property("category").toString();
            listed << category;
            // Built-in categories can be neither renamed nor deleted. Their disabled buttons must
            // carry a tooltip, and the enabled ones must have none, so both checks compare with
            // the same flag.
            const bool own = category == u"Archive" || category == u"clients";
            for (const char* name : {"favoriteCategoryRename", "favoriteCategoryDelete"}) {
                const auto* button = row->findChild<QPushButton*>(QString::fromLatin1(name));
                QCOMPARE(button->isEnabled(), own);
                QCOMPARE(button->toolTip().isEmpty(), own);
            }
        }
        QCOMPARE(listed, QStringList({u"Archive"_s, u"General"_s, u"Passwords"_s, u"Personal"_s, u"Work"_s,
                                      u"clients"_s}));
        QCOMPARE(manager.property("geometryKey").toString(), u"FavoriteCategoryManager"_s);
    }

    void withoutFavoritesTheHintShowsAndASearchSaysNothingMatched() {
        make_panel();
        open_tab();
        QCOMPARE(texts_of(tab().category_buttons()), QStringList({u"All"_s}));
        QVERIFY(!tab().manage_button()->isEnabled());
        QVERIFY(tab().list()->isHidden());
        QVERIFY(tab().empty_label()->isVisible());
        QCOMPARE(tab().empty_label()->text(), i18n::get(u"main.no_favorites_hint"_s));
        // Without favorites the header's count is blank rather than "Favorites: 0".
        QCOMPARE(count_text(), QString());

        // The store is still empty here, so the changed label text comes from the search alone.
        tab().search_field()->setText(u"nothing like it"_s);
        settle();
        QCOMPARE(tab().empty_label()->text(), i18n::get(u"favorites.no_results"_s));
    }

    // With 450 favorites the pages bring 200, 200 and 50 rows, so the last one is a partly filled
    // page.
    void pagesOf200LoadWhileScrolling() {
        add_many(u"Work"_s, 450);
        add(u"elsewhere"_s, u"Personal"_s);
        make_panel();
        open_tab();
        tab().category_button(u"Work"_s)->click();
        settle();
        QCOMPARE(tab().page_items().size(), qsizetype(200));
        QVERIFY(tab().has_more());
        // The header counts the rows loaded so far, while the chip shows the total in the store,
        // here 200 against 450.
        QCOMPARE(count_text(), u"Favorites: 200"_s);
        QCOMPARE(tab().category_button(u"Work"_s)->text(), u"Work (450)"_s);

        QScrollBar* bar = tab().list()->verticalScrollBar();
        for (const int expected : {400, 450}) {
            // After a page is added the bar keeps its old value until it is moved. Waiting until
            // the new end lies beyond the loading margin makes the next jump a real move into that
            // margin, and so the cause of one more load.
            QTRY_VERIFY(bar->maximum() > bar->value() + FavoritesPanel::LOAD_MORE_MARGIN_PX);
            bar->setValue(bar->maximum());
            QTRY_COMPARE(tab().page_items().size(), qsizetype(expected));
            QCOMPARE(count_text(), u"Favorites: %1"_s.arg(expected));
        }
        QVERIFY(!tab().has_more());
        // The rows loaded are 450 in number; finding 450 different ids among them shows that no
        // page repeats a row of an earlier one.
        QSet<qint64> ids;
        for (const Record& row : tab().page_items())
            ids.insert(*record::id(row));
        QCOMPARE(ids.size(), 450);
    }

    void dropsOnTheChips_data() {
        // A null array in either of the first two columns means that the drag does not offer that
        // format.
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QByteArray>("legacy");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QList<qint64>>("moved");
        // Favorites 1 to 12 are in General; chip "" is the All chip.
        QTest::newRow("current format") << QByteArray("3") << QByteArray() << u"Work"_s << true << QList<qint64>{3};
        QTest::newRow("legacy format") << QByteArray() << QByteArray("4") << u"Work"_s << true << QList<qint64>{4};
        // Favorite 5 moves and 6 stays, so the older format is ignored when both are offered.
        QTest::newRow("both: the current one") << QByteArray("5") << QByteArray("6") << u"Work"_s << true
                                               << QList<qint64>{5};
        // The payload is refused as a whole. Reading just the leading digits would move favorite
        // 12, which exists so that such a mistake would show.
        QTest::newRow("not digits") << QByteArray("12a") << QByteArray() << u"Work"_s << false << QList<qint64>{};
        // The literal is split because a hex escape takes in all hex digits that follow, so the 2
        // would become part of it. Skipping the bad byte would give 12, again an existing
        // favorite.
        QTest::newRow("a byte that is no digit") << QByteArray("1\xff" "2") << QByteArray() << u"Work"_s << false
                                                 << QList<qint64>{};
        // An ordinary number conversion would read this as 7, so it shows that nothing but digits
        // is accepted.
        QTest::newRow("a sign") << QByteArray("+7") << QByteArray() << u"Work"_s << false << QList<qint64>{};
        QTest::newRow("the All chip") << QByteArray("3") << QByteArray() << QString() << false << QList<qint64>{};
        // The drop is taken, yet nothing moves and no message appears.
        QTest::newRow("its own category") << QByteArray("3") << QByteArray() << u"General"_s << true
                                          << QList<qint64>{};
    }

    void dropsOnTheChips() {
        QFETCH(QByteArray, current);
        QFETCH(QByteArray, legacy);
        QFETCH(QString, chip);
        QFETCH(bool, taken);
        QFETCH(QList<qint64>, moved);
        for (int i = 1; i <= 12; ++i)
            QCOMPARE(add(u"note %1"_s.arg(i), u"General"_s), qint64(i));
        // A chip appears only for a category that has favorites, so Work needs one before anything
        // can be dropped on it.
        add(u"filed"_s, u"Work"_s);
        make_panel();
        open_tab();

        QMimeData data;
        // The test is for null, not for empty, since an empty array would still add the format to
        // the drag.
        if (!current.isNull())
            data.setData(items::FAVORITE_MIME, current);
        if (!legacy.isNull())
            data.setData(items::LEGACY_FAVORITE_MIME, legacy);
        QPushButton* target = tab().category_button(chip.isEmpty() ? std::nullopt : std::optional(chip));
        QCOMPARE(drop_on(target, data), taken);

        // All twelve are checked, not just the dragged one, so a wrongly read id is noticed
        // whichever favorite it hits.
        for (qint64 id = 1; id <= 12; ++id)
            QCOMPARE(category_of(id), moved.contains(id) ? u"Work"_s : u"General"_s);
        // A message with Undo appears exactly when a favorite changed its category.
        QCOMPARE(world_->panel().toast()->isVisible(), !moved.isEmpty());
        if (!moved.isEmpty()) {
            QCOMPARE(world_->panel().toast()->text(), u"Moved to Work"_s);
            QVERIFY(world_->panel().toast()->undo_offered());
        }
    }

    void undoPutsAMovedFavoriteBackEvenIntoAVanishedCategory() {
        const qint64 id = add(u"the only archived one"_s, u"Archive"_s);
        add(u"work"_s, u"Work"_s);
        make_panel();
        open_tab();
        // Archive is made the active filter, so that moving out its only favorite also takes away
        // the category being shown.
        tab().category_button(u"Archive"_s)->click();
        settle();

        QMimeData data;
        data.setData(items::FAVORITE_MIME, QByteArray::number(id));
        QVERIFY(drop_on(tab().category_button(u"Work"_s), data));
        // No wait is needed, because the move is made while the drop event is handled.
        QCOMPARE(category_of(id), u"Work"_s);
        // Its category is gone, and with it the filter.
        QVERIFY(!tab().category_button(u"Archive"_s));
        QCOMPARE(tab().active_category(), std::nullopt);
        // The favorite that was there from the start and the one just dropped make two.
        QCOMPARE(tab().category_button(u"Work"_s)->text(), u"Work (2)"_s);

        auto* undo = world_->panel().toast()->findChild<QPushButton*>();
        QVERIFY(undo && undo->isVisible());
        undo->click();
        // Giving the favorite its old category back is enough to bring the chip back as well; the
        // category does not have to be created first.
        QCOMPARE(category_of(id), u"Archive"_s);
        QCOMPARE(tab().category_button(u"Archive"_s)->text(), u"Archive (1)"_s);
        QVERIFY(!world_->panel().toast()->isVisible());
    }

    void renamingInTheManager_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // Merging leaves both favorites in General, which the checks below see as a page and a
        // chip count of 2.
        QTest::newRow("onto a built-in: merged") << u"General"_s << u"General"_s;
        QTest::newRow("a new name, trimmed") << u"  Old stuff "_s << u"Old stuff"_s;
        QTest::newRow("blank: nothing") << u"   "_s << u"Archive"_s;
        QTest::newRow("unchanged: nothing") << u"Archive"_s << u"Archive"_s;
    }

    void renamingInTheManager() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const qint64 archived = add(u"archived"_s, u"Archive"_s);
        add(u"general"_s, u"General"_s);
        make_panel();
        open_tab();
        tab().category_button(u"Archive"_s)->click();

        // Three hands answer in turn: the first presses Rename in the manager, the second fills in
        // the prompt that opens on top, and the third closes the manager once the prompt is gone.
        DialogQueue answers({press_in_row(u"Archive"_s, "favoriteCategoryRename"),
                             [typed](QDialog* prompt) {
                                 prompt->findChild<QLineEdit*>()->setText(typed);
                                 prompt->accept();
                             },
                             [](QDialog* manager) { manager->accept(); }});
        // The click returns only when the manager has closed, so the answers have to be queued
        // before it.
        tab().manage_button()->click();
        QVERIFY(answers.done());
        QCOMPARE(answers.shown.at(1).text, u"New name for “Archive”:"_s);

        QCOMPARE(category_of(archived), expected);
        settle();
        // A blank or unchanged name expects "Archive", and then its chip must still be there.
        const bool changed = expected != u"Archive";
        QCOMPARE(bool(tab().category_button(u"Archive"_s)), !changed);
        // The filter follows the category to its new name.
        QCOMPARE(tab().active_category(), std::optional(expected));
        // Two rows are expected after the merge into General, which already had one favorite;
        // otherwise the renamed or unchanged category still holds its single one.
        QCOMPARE(tab().page_items().size(), qsizetype(expected == u"General" ? 2 : 1));
        if (expected == u"General")
            QCOMPARE(tab().category_button(u"General"_s)->text(), u"General (2)"_s);
    }

    void deletingTheActiveCategoryMovesItsFavoritesToGeneralAndShowsAll() {
        const qint64 a = add(u"a"_s, u"Archive"_s);
        const qint64 b = add(u"b"_s, u"Archive"_s);
        add(u"work"_s, u"Work"_s);
        make_panel();
        open_tab();
        // The category to be deleted is the active filter, so the tab has to fall back to All.
        tab().category_button(u"Archive"_s)->click();
        settle();
        QCOMPARE(tab().page_items().size(), qsizetype(2));

        int rows_left = 0;
        DialogQueue answers({press_in_row(u"Archive"_s, "favoriteCategoryDelete"),
                             [](QDialog* confirm) { confirm->accept(); },
                             [&rows_left](QDialog* manager) {
                                 // A removed row may still exist as a hidden widget while the
                                 // manager is open, so only rows not hidden are counted.
                                 for (const QFrame* row : manager->findChildren<QFrame*>(u"favoriteCategoryRow"_s))
                                     rows_left += row->isHidden() ? 0 : 1;
                                 manager->accept();
                             }});
        tab().manage_button()->click();
        QVERIFY(answers.done());
        QCOMPARE(answers.shown.at(1).text, u"Delete the category “Archive”? Its favorites move to General."_s);
        // Before the deletion the rows were Archive and Work; afterwards they are Work and
        // General, which came into being with the two moved favorites.
        QCOMPARE(rows_left, 2);
        QCOMPARE(category_of(a), u"General"_s);
        QCOMPARE(category_of(b), u"General"_s);
        settle();
        QCOMPARE(tab().active_category(), std::nullopt);
        QVERIFY(!tab().category_button(u"Archive"_s));
        QCOMPARE(tab().category_button(u"General"_s)->text(), u"General (2)"_s);
        // All is shown again: the two moved favorites and the one in Work.
        QCOMPARE(tab().page_items().size(), qsizetype(3));
    }

    // Each row after the first changes a single thing, so a missing comparison in the tab fails
    // exactly one row.
    void staleResultsAreDropped_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("shown");
        QTest::newRow("current") << QString() << true;
        QTest::newRow("older generation") << u"generation"_s << false;
        QTest::newRow("context of another generation") << u"context generation"_s << false;
        QTest::newRow("category changed") << u"category"_s << false;
        QTest::newRow("sort changed") << u"sort"_s << false;
        QTest::newRow("search changed") << u"text"_s << false;
    }

    void staleResultsAreDropped() {
        QFETCH(QString, change);
        QFETCH(bool, shown);
        add(u"one"_s, u"Work"_s);
        make_panel();
        open_tab();
        const QList<Record> before = tab().page_items();

        // The copy describes the page now on screen. Left unchanged it must be accepted, and any
        // one difference must make the tab ignore the answer.
        FavoriteQueryContext context = *tab().page_context();
        int generation = context.generation;
        // The generation arrives twice, as an argument and inside the context. This row lowers the
        // argument alone and the next one the context alone, so both have to match.
        if (change == u"generation")
            --generation;
        else if (change == u"context generation")
            --context.generation;
        else if (change == u"category")
            context.category = u"Work"_s;
        else if (change == u"sort")
            context.sort = FavoriteSort::Title;
        else if (change == u"text")
            context.text = u"one"_s;
        // Id 99 is not in the store, so it can reach the page only through this made-up answer.
        const QList<Record> rows = {{{record::ID, 99}, {record::CONTENT_TYPE, u"text"_s},
                                     {record::CONTENT_TEXT, u"from the answer"_s}}};
        // The slot is called directly, so the page can be compared at once without waiting for a
        // worker.
        tab().on_favorite_query_ready(generation, rows, QString(), context);
        QCOMPARE(tab().page_items().size(), qsizetype(1));
        QCOMPARE(record::id(tab().page_items().first()), shown ? qint64(99) : record::id(before.first()));
        // An error changes nothing either.
        tab().on_favorite_query_ready(tab().generation(), {}, u"disk I/O error"_s, *tab().page_context());
        QCOMPARE(tab().page_items().size(), qsizetype(1));
    }

    void aSortChangeDuringARunningQueryShowsOnlyTheNewerResult() {
        add(u"b second"_s, u"Work"_s);
        // The five seconds make "b second" clearly the older one. Sorted by oldest it would come
        // first, sorted by title "a first" does, so the first row tells which result is shown.
        world_->store.clock.advance_secs(5);
        add(u"a first"_s, u"Work"_s);
        make_panel();
        open_tab();
        {
            // The gate lasts for this block only. Both sort changes are made while it holds up the
            // panel's worker pool, so the second is chosen before the first has been answered.
            PoolGate gate(*world_->panel().workers().tasks());
            tab().sort_combo()->setCurrentIndex(tab().sort_combo()->findData(u"oldest"_s));
            tab().sort_combo()->setCurrentIndex(tab().sort_combo()->findData(u"title"_s));
        }
        settle();
        QCOMPARE(tab().page_context()->sort, FavoriteSort::Title);
        QCOMPARE(tab().page_items().first().value(record::CONTENT_TEXT).toString(), u"a first"_s);
        // The setting must hold the last choice too, not just the list on screen.
        QCOMPARE(world_->store.settings.get(keys::FAVORITES_SORT).toString(), u"title"_s);
    }

    void theStoredSortIsSelected_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("selected");
        // An invalid variant means that the setting is never written. This row, an unknown text
        // and a value of another type all end at the category sort.
        QTest::newRow("none") << QVariant() << u"category"_s;
        QTest::newRow("most used") << QVariant(u"most_used"_s) << u"most_used"_s;
        QTest::newRow("unknown") << QVariant(u"by colour"_s) << u"category"_s;
        QTest::newRow("not a text") << QVariant(7) << u"category"_s;
    }

    void theStoredSortIsSelected() {
        QFETCH(QVariant, stored);
        QFETCH(QString, selected);
        if (stored.isValid())
            world_->store.settings.set(keys::FAVORITES_SORT, stored);
        // The setting is written before the panel is built, because the tab takes its sort from it
        // without anything being clicked.
        make_panel();
        QCOMPARE(favorite_sort_text(tab().sort_key()), selected);
        QCOMPARE(tab().sort_combo()->count(), 6);
        QCOMPARE(tab().sort_combo()->itemText(5), u"A-Z"_s);
    }

    void theStackMenuTakesEveryFavoriteOfTheCategory() {
        // 240 is more than one page of 200, so taking only the loaded rows would be noticed.
        add_many(u"Work"_s, 240);
        add(u"personal"_s, u"Personal"_s);
        make_panel();
        open_tab();
        tab().category_button(u"Work"_s)->click();
        // The search narrows the page, yet the stack must still get the whole category: neither
        // the search text nor the page size limits what is added.
        tab().search_field()->setText(u"favorite 7"_s);
        settle();
        QVERIFY(tab().page_items().size() < 240);

        tab().add_favorites_to_stack();
        const QList<Record> entries = world_->stack.entries();
        QCOMPARE(entries.size(), qsizetype(240));
        for (const Record& entry : entries)
            QVERIFY(entry.value(record::CONTENT_TEXT).toString().startsWith(u"Work favorite "_s));
        QCOMPARE(world_->panel().toast()->text(), u"Added to the Clipboard Stack: 240"_s);
    }

    void theProfileEditorIsNamedAfterTheCategory_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("name");
        QTest::newRow("Work") << u"Work"_s << u"Work"_s;
        // An empty category means that no chip is clicked, and the profile then takes the name of
        // the All chip.
        QTest::newRow("All") << QString() << u"All"_s;
    }

    void theProfileEditorIsNamedAfterTheCategory() {
        QFETCH(QString, category);
        QFETCH(QString, name);
        add(u"work"_s, u"Work"_s);
        add(u"home"_s, u"Personal"_s);
        make_panel();
        open_tab();
        if (!category.isEmpty())
            tab().category_button(category)->click();
        QString named;
        // The suggested name is read while the editor is open, and rejecting it ends the blocking
        // call below without accepting a profile.
        DialogQueue editor({[&named](QDialog* dialog) {
            named = dialog->findChild<QLineEdit*>(u"profileName"_s)->text();
            dialog->reject();
        }});
        tab().save_favorites_as_profile();
        QCOMPARE(named, name);
    }

    void aLockedOrEmptyStack_data() {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("favorites");
        QTest::addColumn<QString>("toast");
        // A locked stack refuses the command and the panel shows no message, whereas an empty tab
        // is no refusal and reports that 0 were added.
        QTest::newRow("locked") << true << true << QString();
        QTest::newRow("no favorites") << false << false << u"Added to the Clipboard Stack: 0"_s;
    }

    void aLockedOrEmptyStack() {
        QFETCH(bool, locked);
        QFETCH(bool, favorites);
        QFETCH(QString, toast);
        if (favorites)
            add(u"work"_s, u"Work"_s);
        make_panel();
        open_tab();
        // The lock is set after the tab has opened, so the refusal comes from the stack at the
        // moment of adding.
        world_->stack.set_locked(locked);
        QSignalSpy refused(&world_->stack, &ClipboardStack::command_rejected);
        tab().add_favorites_to_stack();
        QCOMPARE(world_->stack.entries().size(), qsizetype(0));
        QCOMPARE(refused.count(), locked ? 1 : 0);
        // A hidden toast counts as an empty text, so one column covers both whether a message
        // shows and what it says.
        QCOMPARE(world_->panel().toast()->isVisible() ? world_->panel().toast()->text() : QString(), toast);
    }

    void removalAsksFirstAndLeavesTheHistoryAlone() {
        // The favorite is made from a real history entry, so the test can tell removing the
        // favorite from removing the entry.
        const qint64 item = world_->store.addText(u"kept in the history"_s);
        Record row = *db().get_item(item);
        const qint64 id = *db().add_favorite(row, u"Work"_s);
        make_panel();
        open_tab();
        QSignalSpy removed(&tab(), &FavoritesPanel::favorite_removed);

        {
            // The block ends this queue before the next one is set up, so the two answers cannot
            // be mixed.
            DialogQueue no({[](QDialog* confirm) { confirm->reject(); }});
            tab().remove_favorite(id);
        }
        QVERIFY(db().get_favorite(id));
        QCOMPARE(removed.count(), 0);

        // The context menu's actions remove through the same question.
        Record favorite = tab().page_items().first();
        FavoriteItemActions* actions = tab().make_fav_actions(favorite, &world_->panel());
        DialogQueue yes({[](QDialog* confirm) { confirm->accept(); }});
        // Emitting the signal by hand stands in for choosing the menu entry. The question is asked
        // and answered during this call, so the actions object can be deleted right after it.
        Q_EMIT actions->removed(id);
        delete actions;
        QCOMPARE(yes.shown.first().title, u"Remove favorite"_s);
        QVERIFY(!db().get_favorite(id));
        QVERIFY(db().get_item(item));
        // Still one in all: the refused removal above sent no signal.
        QCOMPARE(removed.count(), 1);
        settle();
        QVERIFY(tab().page_items().isEmpty());
    }

    void escapeClearsTheFavoritesSearchFirst() {
        add(u"work"_s, u"Work"_s);
        make_panel();
        open_tab();
        tab().search_field()->setText(u"wor"_s);
        // The key goes to the panel window, not to the search field. The first press may only
        // empty the search; the panel must stay open.
        QTest::keyClick(&world_->panel(), Qt::Key_Escape);
        QCOMPARE(tab().search_text(), QString());
        QVERIFY(world_->panel().isVisible());
        settle();
        // Emptying the field also starts a new query, which brings the favorite back.
        QCOMPARE(tab().page_items().size(), qsizetype(1));
    }

    void namesShowAsTyped() {
        // The name holds both markup and an ampersand, the two things that Qt's buttons and labels
        // may treat as more than plain text.
        const QString name = u"<b>R&D</b>"_s;
        const qint64 id = add(u"plans"_s, name);
        add(u"general"_s, u"General"_s);
        make_panel();
        open_tab();

        QPushButton* chip = tab().category_button(name);
        // The doubled ampersand is how a button shows one ampersand.
        QCOMPARE(chip->text(), u"<b>R&&D</b> (1)"_s);
        FavoriteCategoryManager manager(db(), &world_->panel());
        // Stays null if no row carries the name, which the check after the loop reports before the
        // label is used.
        const QLabel* label = nullptr;
        for (const QFrame* row : manager.findChildren<QFrame*>(u"favoriteCategoryRow"_s)) {
            if (row->property("category") == name)
                label = row->findChild<QLabel*>(u"favoriteCategoryName"_s);
        }
        QVERIFY(label);
        QCOMPARE(label->text(), u"<b>R&D</b>  (1)"_s);
        // With the default format a label guesses whether its text is rich text and would turn
        // these tags into bold type, so the format has to be plain.
        QCOMPARE(label->textFormat(), Qt::PlainText);

        // The favorite already has the odd name as its category, so it is moved away first; the
        // move back then puts that name into the message.
        tab().move_favorite_to_category(id, u"General"_s);
        tab().move_favorite_to_category(id, name);
        QCOMPARE(world_->panel().toast()->text(), u"Moved to <b>R&D</b>"_s);
    }
};

}  // namespace test_favorites_panel

QUARLO_TEST_MAIN(test_favorites_panel::TestFavoritesPanel)
#include "test_favorites_panel.moc"
