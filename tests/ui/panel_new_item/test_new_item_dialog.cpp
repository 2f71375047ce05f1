// The new item dialog over a temporary database: link recognition by type, the history and
// favorite paths with reuse and tag merging, categories typed by hand, a favorite filed from
// history left alone, the tag limit and a second Create that completes, the copy after
// Create, and the panel opening it by Ctrl+N.

#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "store_fixture.h"
#include "support/dialog_queue.h"
#include "support/panel_world.h"
#include "ui/kit/tag_color_picker.h"
#include "ui/panel/favorites_panel.h"
#include "ui/panel/new_item_dialog.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include "support/test_suite.h"

namespace test_new_item_dialog {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Fills in the new item dialog and checks what the temporary database, the clipboard or the panel
// holds afterwards. Many tests go through one helper that fills a fresh dialog, calls Create and
// returns the stored entity, or nothing when the dialog refused. Tests that need keyboard focus, a
// second attempt, the copy box or the visible fields work on a dialog of their own. Combo entries
// are picked by the data behind them, so the shown wording does not matter. Each test function and
// data row starts with a new world, which is why exact row counts can be compared.
void choose(QComboBox* combo, const QVariant& value) {
    const int index = combo->findData(value);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
}

}  // namespace

class TestNewItemDialog : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PanelWorld> world_;

    Database& db() { return world_->store.db(); }
    // The dialog is handed the world's database and clipboard writer, so it has to be gone before
    // cleanup drops the world. The tests keep it in a local variable for that.
    std::unique_ptr<NewItemDialog> dialog() {
        return std::make_unique<NewItemDialog>(db(), &world_->stack_parts.writer);
    }
    // tags(2, "first") creates first0 and first1 and returns their ids in that order. Tests
    // compare such lists, also joined ones, with sorted ids, so they count on a later tag having a
    // higher id.
    QList<qint64> tags(int count, const QString& prefix) {
        QList<qint64> ids;
        for (int i = 0; i < count; ++i)
            ids << db().create_tag(u"%1%2"_s.arg(prefix).arg(i));
        return ids;
    }
    QList<qint64> tag_ids_of(const QString& entity, qint64 id) {
        QList<qint64> ids;
        for (const Record& tag : db().get_entity_tags(entity_kind_from_text(entity), id))
            ids << *record::id(tag);
        // Sorted, so a comparison does not depend on the order in which the store returns the
        // tags.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Fills the form and presses Create; the entity stored when it was accepted.
    std::optional<std::pair<EntityKind, qint64>> create(const QString& text, const QString& type = u"auto"_s,
                                                        EntityKind target = EntityKind::History,
                                                        const QString& category = {}, const QString& title = {},
                                                        const QList<qint64>& tag_ids = {},
                                                        QString* error = nullptr) {
        const auto d = dialog();
        d->content_edit()->setPlainText(text);
        choose(d->type_combo(), type);
        choose(d->target_combo(), QVariant::fromValue(target));
        // A null category leaves the form's preselected one alone. A string of blanks is not null
        // and is typed in, which lets a test try blank input.
        if (!category.isNull())
            d->category_combo()->setCurrentText(category);
        d->title_edit()->setText(title);
        d->set_tag_ids(tag_ids);
        d->create();
        // Read before the result is looked at, so a caller gets the message of a refusal and the
        // empty text of a success alike.
        if (error)
            *error = d->error_label()->text();
        // The dialog is never shown here. Its result starts as Rejected, so only a Create that
        // went through gets past this line.
        if (d->result() != QDialog::Accepted)
            return std::nullopt;
        return d->created_entity();
    }
    QList<Record> favorites(const QString& category) { return db().get_favorites(category); }

private Q_SLOTS:
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    void init() {
        world_ = std::make_unique<PanelWorld>();
    }

    void cleanup() {
        world_.reset();
    }

    void linksByType_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("stored_type");
        QTest::addColumn<QString>("stored_text");
        QTest::addColumn<QString>("error");
        QTest::newRow("auto: a www host") << u"  www.example.com "_s << u"auto"_s << u"link"_s
                                          << u"https://www.example.com"_s << QString();
        QTest::newRow("auto: plain text") << u"see you at noon"_s << u"auto"_s << u"text"_s
                                          << u"see you at noon"_s << QString();
        QTest::newRow("text keeps a link as text") << u"www.example.com"_s << u"text"_s << u"text"_s
                                                   << u"www.example.com"_s << QString();
        // The expected messages are looked up while the rows are built. That works because
        // initTestCase, which loads the translations, runs before any data function.
        QTest::newRow("link with a blank") << u"a b"_s << u"link"_s << QString() << QString()
                                           << i18n::get(u"new_item.invalid_link"_s);
        QTest::newRow("only blanks") << u" \n\t "_s << u"auto"_s << QString() << QString()
                                     << i18n::get(u"new_item.empty_error"_s);
    }

    void linksByType() {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QFETCH(QString, stored_type);
        QFETCH(QString, stored_text);
        QFETCH(QString, error);
        QString shown;
        const auto created = create(text, type, EntityKind::History, {}, {}, {}, &shown);
        QCOMPARE(shown, error);
        // An empty expected error stands for success and decides both checks: an entity and one
        // row in history, or no entity and no row at all.
        QCOMPARE(bool(created), error.isEmpty());
        QCOMPARE(world_->store.itemCount(), qint64(error.isEmpty() ? 1 : 0));
        if (!created)
            return;
        const Record row = *db().get_item(created->second);
        QCOMPARE(row.value(record::CONTENT_TYPE).toString(), stored_type);
        QCOMPARE(row.value(record::CONTENT_TEXT).toString(), stored_text);
        QCOMPARE(row.value(record::SOURCE_APP).toString(), u"Quarlo Clipboard"_s);
    }

    // Return in the text is a new line; Ctrl+Return (either Enter key) creates the item, also
    // from the title field.
    void ctrlReturnCreates_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("from_title");
        QTest::newRow("in the text") << int(Qt::Key_Return) << false;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << false;
        QTest::newRow("in the title") << int(Qt::Key_Return) << true;
    }
    void ctrlReturnCreates() {
        QFETCH(int, key);
        QFETCH(bool, from_title);
        const auto d = dialog();
        d->show();
        // Keyboard focus takes effect only in an active window, so the test waits for it before it
        // sets the focus and types.
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        d->content_edit()->setFocus();
        QTest::keyClicks(d->content_edit(), u"first"_s);
        QTest::keyClick(d->content_edit(), Qt::Key_Return);
        QTest::keyClicks(d->content_edit(), u"second"_s);
        // Counted before the shortcut is pressed: had the plain Return created the item, a row
        // would already be here.
        QCOMPARE(world_->store.itemCount(), qint64(0));
        // The two fields have different pointer types with no common one, so one branch is cast to
        // QWidget for the conditional to compile.
        QWidget* target = from_title ? static_cast<QWidget*>(d->title_edit()) : d->content_edit();
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(d->created_entity());
        QCOMPARE(db().get_item(d->created_entity()->second)->value(record::CONTENT_TEXT).toString(),
                 u"first\nsecond"_s);
    }

    void theSameTextTwiceToHistoryIsOneRowWithBothTags() {
        const QList<qint64> first = tags(2, u"first"_s);
        const QList<qint64> second = tags(1, u"second"_s);
        const auto a = create(u"meeting at 10"_s, u"auto"_s, EntityKind::History, {}, {}, first);
        // Puts another row on top, otherwise the check for promotion further down would pass even
        // if the second Create left the old row in its place.
        world_->store.addText(u"something newer"_s);
        const auto b = create(u"meeting at 10"_s, u"auto"_s, EntityKind::History, {}, {}, second);
        QVERIFY(a && b);
        QCOMPARE(a->second, b->second);
        // Two rows in all: the meeting text once, although it was created twice, and the newer
        // text.
        QCOMPARE(world_->store.itemCount(), qint64(2));
        // The second Create adds to the tags instead of replacing them: two from the first round
        // and one from the second make three.
        QCOMPARE(tag_ids_of(u"history"_s, a->second), first + second);
        // Promoted to the top again.
        QCOMPARE(record::id(db().advanced_search_items(QString(), {}).first()), a->second);
        // No tags chosen the third time: they stay.
        create(u"meeting at 10"_s);
        QCOMPARE(tag_ids_of(u"history"_s, a->second), first + second);
    }

    // A favorite is found again by its text within its category, and a new title replaces the old
    // one. The same text in another category becomes a favorite of its own.
    void favoritesAreReusedPerCategory() {
        const auto a = create(u"sign-off text"_s, u"auto"_s, EntityKind::Favorite, u"Work"_s, u"First title"_s);
        const auto b = create(u"sign-off text"_s, u"auto"_s, EntityKind::Favorite, u"Work"_s, u"Second title"_s);
        QVERIFY(a && b);
        QCOMPARE(a->first, EntityKind::Favorite);
        QCOMPARE(a->second, b->second);
        QCOMPARE(db().get_favorite(a->second)->value(record::DISPLAY_TITLE).toString(), u"Second title"_s);
        // A title of blanks counts as none given and must not wipe the stored one.
        create(u"sign-off text"_s, u"auto"_s, EntityKind::Favorite, u"Work"_s, u"   "_s);
        QCOMPARE(db().get_favorite(a->second)->value(record::DISPLAY_TITLE).toString(), u"Second title"_s);
        QCOMPARE(favorites(u"Work"_s).size(), qsizetype(1));

        const auto other = create(u"sign-off text"_s, u"auto"_s, EntityKind::Favorite, u"Personal"_s);
        QVERIFY(other && other->second != a->second);
        // Creating favorites leaves no row in history.
        QCOMPARE(world_->store.itemCount(), qint64(0));
    }

    void categories_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Blank input falls back to General rather than to the category the form had selected.
        QTest::newRow("blanks: General") << u"   "_s << u"General"_s;
        QTest::newRow("a new one, trimmed") << u"  Recipes "_s << u"Recipes"_s;
        // The display name of a built-in stores its English name.
        QTest::newRow("the selected built-in") << u"Work"_s << u"Work"_s;
    }

    void categories() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        const auto created = create(u"filed"_s, u"auto"_s, EntityKind::Favorite, typed);
        QVERIFY(created);
        QCOMPARE(db().get_favorite(created->second)->value(record::CATEGORY).toString(), stored);
    }

    // Text and category are the same as those of the favorite filed from history, which would be
    // enough for reuse between two typed ones. Here a second favorite must appear, and the filed
    // one must keep its title.
    void aFavoriteFiledFromHistoryIsNeverTheOneReused() {
        const qint64 item = world_->store.addText(u"shared words"_s);
        const qint64 filed = *db().add_favorite(*db().get_item(item), u"Work"_s);
        db().update_favorite_title(filed, u"From history"_s);
        const auto created = create(u"shared words"_s, u"auto"_s, EntityKind::Favorite, u"Work"_s, u"Typed"_s);
        QVERIFY(created);
        QVERIFY(created->second != filed);
        QCOMPARE(db().get_favorite(filed)->value(record::DISPLAY_TITLE).toString(), u"From history"_s);
        QCOMPARE(favorites(u"Work"_s).size(), qsizetype(2));
    }

    void theTagLimitStoresNothingAndASecondCreateCompletes() {
        // One more than the 20 allowed, so the first Create has to be refused.
        const QList<qint64> ids = tags(21, u"t"_s);
        const auto d = dialog();
        d->content_edit()->setPlainText(u"many tags"_s);
        choose(d->target_combo(), QVariant::fromValue(EntityKind::Favorite));
        // A colour is picked so that the second Create can show it survived the refusal. The
        // category is not touched, so the checks on Work also rely on it being preselected.
        d->color_picker()->setCurrentIndex(2);
        d->set_tag_ids(ids);
        d->create();
        QCOMPARE(d->error_label()->text(), u"An item can have at most 20 tags."_s);
        QVERIFY(d->result() != QDialog::Accepted);
        // Refused whole: no favorite without its colour and tags.
        QVERIFY(favorites(u"Work"_s).isEmpty());
        QCOMPARE(d->content_edit()->toPlainText(), u"many tags"_s);

        // Only the tags change, to t0 up to t19. Text, target and colour are those entered before
        // the refusal, so this also checks that the form kept them.
        d->set_tag_ids(ids.mid(0, 20));
        d->create();
        QCOMPARE(d->result(), int(QDialog::Accepted));
        const qint64 id = d->created_entity()->second;
        QCOMPARE(tag_ids_of(u"favorite"_s, id), ids.mid(0, 20));
        QVERIFY(!db().get_favorite(id)->value(record::COLOR).toString().isEmpty());
        // Exactly one: the refused attempt left nothing behind that the second could have doubled.
        QCOMPARE(favorites(u"Work"_s).size(), qsizetype(1));
    }

    void copyAfterCreateWritesThroughTheGuard() {
        const auto d = dialog();
        d->content_edit()->setPlainText(u"put me on the clipboard"_s);
        d->copy_after_box()->setChecked(true);
        // Taken right before Create, so the comparison below counts only the writes Create itself
        // makes, which must be exactly one.
        const int writes = world_->stack_parts.clipboard.writes();
        d->create();
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(world_->stack_parts.clipboard.writes(), writes + 1);
        QVERIFY(world_->stack_parts.clipboard.content().value(u"text/plain"_s).startsWith("put me on the clipboard"));
        // The capture would skip this change once.
        QVERIFY(world_->stack_parts.guard.should_suppress_clipboard(world_->stack_parts.clipboard.sequence_number(), QString(),
                                                              QByteArray("put me on the clipboard")));
    }

    void theFavoriteRowsShowOnlyForTheFavoritesTarget() {
        const auto d = dialog();
        // A child of a hidden window is never visible, so without this the two checks for hidden
        // fields would pass whatever the target was.
        d->show();
        QVERIFY(!d->title_edit()->isVisible());
        QVERIFY(!d->category_combo()->isVisible());
        choose(d->target_combo(), QVariant::fromValue(EntityKind::Favorite));
        QVERIFY(d->title_edit()->isVisible());
        QVERIFY(d->category_combo()->isVisible());
        QVERIFY(d->color_picker()->isVisible());
        QCOMPARE(d->property("geometryKey").toString(), u"NewItemDialog"_s);
    }

    void ctrlNOpensItFromThePanelAndTheFavoritesTabShowsTheNewOne() {
        // The panel runs on the store's clock, so both agree on the time.
        QuarloClipboardWindow& panel = world_->build_panel({.clock = &world_->store.clock});
        panel.show();
        panel.switch_tab(PanelTab::Favorites);
        // Queued before the key press, because the dialog is opened, answered and closed within
        // it: the check right after the press already expects the answer to be used up.
        DialogQueue answers({[](QDialog* dialog) {
            // If some other dialog opens, the cast gives null and the check below fails the test.
            auto* d = qobject_cast<NewItemDialog*>(dialog);
            QVERIFY(d);
            d->content_edit()->setPlainText(u"typed by hand"_s);
            choose(d->target_combo(), QVariant::fromValue(EntityKind::Favorite));
            d->create();
        }});
        QTest::keyClick(&panel, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(answers.done());
        QCOMPARE(panel.toast()->text(), u"Item created"_s);
        FavoritesPanel& tab = *panel.favorites_panel();
        // The tab may load its rows a little later, so the test waits for them. The world began
        // empty, so the single row has to be the new favorite.
        QTRY_COMPARE(tab.page_items().size(), qsizetype(1));
        QCOMPARE(tab.page_items().first().value(record::CONTENT_TEXT).toString(), u"typed by hand"_s);
    }
};

}  // namespace test_new_item_dialog

QUARLO_TEST_MAIN(test_new_item_dialog::TestNewItemDialog)
#include "test_new_item_dialog.moc"
