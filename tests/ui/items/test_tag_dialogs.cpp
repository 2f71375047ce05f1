// The tag picker and manager against a real temporary database; nested dialogs are answered
// by a queue of scripted hands.

#include "core/store/database.h"
#include "core/store/history_rows.h"
#include "core/store/store_fixture.h"
#include "support/dialog_queue.h"
#include "ui/items/entity_tag_editing.h"
#include "ui/items/manage_tags_dialog.h"
#include "ui/items/tag_events.h"
#include "ui/items/tag_picker_dialog.h"
#include "ui/kit/tag_color_picker.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>
#include "support/test_suite.h"

namespace test_tag_dialogs {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Ids = QList<qint64>;

// Fills the first line edit found, so it suits a dialog with a single input. The text is set
// before accept(), because whoever opened the dialog goes on as soon as it closes.
void accept_with_text(QDialog* d, const QString& text) {
    d->findChild<QLineEdit*>()->setText(text);
    d->accept();
}

// Looks for the translated text of a key, also as an accessible name, for buttons that show no
// such text. When rows repeat a button, index picks the row: 0 is the first match.
QPushButton* button(QWidget* root, const QString& key, int index = 0) {
    int seen = 0;
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        // The counter stands after && so that it moves only when the label fits. Counting other
        // buttons too would make index depend on the layout.
        if ((b->text() == i18n::get(key) || b->accessibleName() == i18n::get(key)) &&
            seen++ == index)
            return b;
    }
    return nullptr;
}

// Returns null when no box has exactly this text. ticksSurviveCreateAndManage uses that to show
// that a deleted tag has left the picker.
QCheckBox* check(QWidget* picker, const QString& name) {
    for (QCheckBox* c : picker->findChildren<QCheckBox*>()) {
        if (c->text() == name)
            return c;
    }
    return nullptr;
}

// Keeps the order of the store. The expected lists name the tags in the order they were created,
// so comparing them checks the order too.
QStringList tag_names(Database& db) {
    QStringList out;
    for (const Record& r : db.list_tags())
        out.append(r.value(record::NAME).toString());
    return out;
}

// Keeps the order of the records, since the tests compare whole lists and not sets.
Ids tag_ids(const QList<Record>& refs) {
    Ids out;
    for (const Record& r : refs)
        out.append(r.value(record::ID).toLongLong());
    return out;
}

}  // namespace

// Each test builds its own StoreFixture, queues the answers to the dialogs it expects, presses
// real buttons and then compares the store, the dialogs shown and the signals. tag_events() is
// shared by all tests, so the signal spies are created after the setup and count just what
// follows.
class TestTagDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    void quickCreate_data();
    void quickCreate();
    void returnInTheNameFieldOnlyCreates_data();
    void returnInTheNameFieldOnlyCreates();
    void ticksSurviveCreateAndManage();
    void emptyCatalogAndCancel();
    void bulkNeedsATick();
    void renameOutcomes_data();
    void renameOutcomes();
    void recolourWithNoneEntry();
    void deleteRemovesLinks();
    void editEntityTags_data();
    void editEntityTags();
};

void TestTagDialogs::quickCreate_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("message");
    // The number of catalog_changed signals expected after the press on the add button.
    QTest::addColumn<int>("catalogSignals");
    const QStringList base{u"Work"_s};
    QTest::newRow("new name") << u"home"_s << QStringList{u"Work"_s, u"home"_s} << QString() << 1;
    // Outer spaces go and inner runs shrink to one, so seven typed letters and blanks or more end
    // up as the three characters "a b".
    QTest::newRow("spaces cleaned") << u"  a   b  "_s << QStringList{u"Work"_s, u"a b"_s}
                                    << QString() << 1;
    // The name is already there in another letter case. No second tag appears, but the signal is
    // still sent.
    QTest::newRow("other case reuses") << u"WORK"_s << base << QString() << 1;
    QTest::newRow("32 characters") << QString(32, u'x') << QStringList{u"Work"_s, QString(32, u'x')}
                                   << QString() << 1;
    // One character over the limit: a message is shown, nothing is stored and no signal is sent.
    // The row before it, with exactly 32, passes.
    QTest::newRow("33 characters refused")
        << QString(33, u'x') << base << u"Tag names must contain between 1 and 32 characters."_s
        << 0;
    // Blank input is dropped silently, without the message a too long name gets.
    QTest::newRow("blank does nothing") << u"   "_s << base << QString() << 0;
}

void TestTagDialogs::quickCreate() {
    QFETCH(QString, typed);
    QFETCH(QStringList, tags);
    QFETCH(QString, message);
    QFETCH(int, catalogSignals);
    StoreFixture f;
    f.db().init_db();
    // Stored directly and before the spy exists, so creating it doesn't add to the expected
    // signals.
    const qint64 work = f.db().create_tag(u"Work"_s);
    QSignalSpy catalog(&tag_events(), &TagEvents::catalog_changed);

    TagPickerDialog picker(f.db());
    picker.findChild<QLineEdit*>()->setText(typed);
    std::deque<DialogQueue::Hand> hands;
    // A hand is queued just for the rows that expect a message. queue.done() below then fails if
    // the message didn't come.
    if (!message.isEmpty())
        hands.push_back([](QDialog* d) { d->accept(); });
    DialogQueue queue(std::move(hands));
    // The click runs its handler at once, including a message box opened in it, so all results can
    // be checked on the next lines.
    button(&picker, u"tags.add"_s)->click();

    QVERIFY(queue.done());
    QCOMPARE(tag_names(f.db()), tags);
    QCOMPARE(catalog.size(), catalogSignals);
    if (message.isEmpty()) {
        QCOMPARE(queue.shown.size(), 0);
        if (!typed.trimmed().isEmpty()) {
            QVERIFY(picker.findChild<QLineEdit*>()->text().isEmpty());
            // The created or reused tag is ticked.
            const qint64 id = f.db().create_tag(typed);
            // Asking the store to create the name again returns the id of the existing tag, which
            // serves as a lookup here. The stored spelling is then read by that id, since it can
            // differ from the typed one: "WORK" is listed as "Work".
            QString name;
            for (const Record& r : f.db().list_tags()) {
                if (r.value(record::ID).toLongLong() == id)
                    name = r.value(record::NAME).toString();
            }
            QVERIFY(check(&picker, name) && check(&picker, name)->isChecked());
            // The id is that of the first tag exactly when the typed name is "work" in some letter
            // case; other rows must have made a new tag.
            QCOMPARE(id == work, typed.compare(u"work"_s, Qt::CaseInsensitive) == 0);
            // Saving comes last because the ids are read from the picker after it closes with the
            // new tick.
            button(&picker, u"common.save"_s)->click();
            QCOMPARE(picker.selected_ids(), Ids{id});
        }
    } else {
        QCOMPARE(queue.shown.size(), 1);
        QCOMPARE(queue.shown[0].title, i18n::get(u"tags.add"_s));
        QCOMPARE(queue.shown[0].text, message);
        // A refused name stays in the field, whereas a successful one clears it.
        QCOMPARE(picker.findChild<QLineEdit*>()->text(), typed);
    }
}

// Return in the name field creates the tag and nothing else: no button of the picker is
// pressed by it, so neither the manager opens nor the picker closes.
void TestTagDialogs::returnInTheNameFieldOnlyCreates_data() {
    // Both forms of the picker are tested, since the bulk form has other buttons that Return could
    // press by mistake.
    QTest::addColumn<bool>("bulk");
    QTest::newRow("single") << false;
    QTest::newRow("bulk") << true;
}

void TestTagDialogs::returnInTheNameFieldOnlyCreates() {
    QFETCH(bool, bulk);
    StoreFixture f;
    f.db().init_db();
    // No tags are ticked beforehand and the catalog is empty, so a tick found later can come only
    // from the Return key.
    TagPickerDialog picker(f.db(), {}, nullptr, bulk);
    bool stayed_open = false;
    // The press comes after the hand returns, so that the queue can answer a dialog it opens.
    DialogQueue queue({[&](QDialog* d) {
                           // The picker is the context object of the timer: were it destroyed
                           // first, the call would be dropped and not run on a dead dialog.
                           QTimer::singleShot(0, d, [&stayed_open, d] {
                               QLineEdit* name = d->findChild<QLineEdit*>();
                               name->setText(u"tour"_s);
                               QTest::keyClick(name, Qt::Key_Return);
                               // Visibility has to be read before reject(), which closes the
                               // picker in any case. The second hand turns away a dialog opened by
                               // mistake, so that the test fails instead of waiting for ever.
                               stayed_open = d->isVisible();
                               d->reject();
                           });
                       },
                       [](QDialog* nested) { nested->reject(); }});
    // Blocks until the timer has typed the name, pressed Return and rejected the picker.
    picker.exec();
    QStringList shown;
    for (const Shown& dialog : queue.shown)
        shown.append(dialog.title);
    // Only the picker itself may have been shown. The second hand should stay unused, which is why
    // queue.done() isn't checked here.
    QCOMPARE(shown, QStringList{i18n::get(u"tags.choose"_s)});
    QVERIFY(stayed_open);
    QCOMPARE(tag_names(f.db()), QStringList{u"tour"_s});
    // The picker object outlives its closing, so its boxes can still be read.
    QVERIFY(check(&picker, u"tour"_s)->isChecked());
}

void TestTagDialogs::ticksSurviveCreateAndManage() {
    StoreFixture f;
    f.db().init_db();
    const qint64 a = f.db().create_tag(u"A"_s);
    const qint64 b = f.db().create_tag(u"B"_s);
    const qint64 gone = f.db().create_tag(u"Gone"_s);
    // B is passed twice on purpose: unticking it once below must remove it from the result
    // completely.
    TagPickerDialog picker(f.db(), {b, b});
    check(&picker, u"A"_s)->setChecked(true);
    check(&picker, u"Gone"_s)->setChecked(true);
    check(&picker, u"B"_s)->setChecked(false);

    // Adding a tag brings a new entry into the list. The ticks set by hand must come through that,
    // and so must the removed tick of B, although B was in the initial selection.
    picker.findChild<QLineEdit*>()->setText(u"C"_s);
    button(&picker, u"tags.add"_s)->click();
    QVERIFY(check(&picker, u"A"_s)->isChecked());
    QVERIFY(check(&picker, u"C"_s)->isChecked());
    QVERIFY(!check(&picker, u"B"_s)->isChecked());

    // Through the manager: "Gone" is deleted there and leaves the selection. The third hand
    // closes the manager once the confirmation is gone.
    DialogQueue queue({[](QDialog* manager) {
                           // The click waits for the event loop, so this hand returns before the
                           // confirmation opens and the queue is free to answer it. Index 2 is the
                           // third row, "Gone", after A and B.
                           QTimer::singleShot(0, manager, [manager] {
                               button(manager, u"common.delete"_s, 2)->click();
                           });
                       },
                       [](QDialog* confirm) { confirm->accept(); },
                       [](QDialog* manager) { manager->accept(); }});
    // Returns once the manager is closed, so the picker has already taken over the changed catalog
    // when the checks start.
    button(&picker, u"tags.manage"_s)->click();
    QVERIFY(queue.done());

    QCOMPARE(tag_names(f.db()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    QVERIFY(!check(&picker, u"Gone"_s));
    button(&picker, u"common.save"_s)->click();
    // The tag exists already, so this just fetches its id.
    const qint64 c = f.db().create_tag(u"C"_s);
    // B stays out although it was given at the start, and "Gone" stays out although it was ticked,
    // because its tag was deleted.
    QCOMPARE(picker.selected_ids(), (Ids{a, c}));
    QVERIFY(!tag_ids(f.db().list_tags()).contains(gone));
}

void TestTagDialogs::emptyCatalogAndCancel() {
    StoreFixture f;
    f.db().init_db();
    {
        // With no tags there are no boxes, and a label with the hint takes their place. All labels
        // are searched, since the picker can have others.
        TagPickerDialog picker(f.db());
        QVERIFY(picker.findChildren<QCheckBox*>().isEmpty());
        QVERIFY(picker.findChild<QLabel*>() != nullptr);
        bool found = false;
        for (QLabel* l : picker.findChildren<QLabel*>())
            found = found || l->text() == i18n::get(u"tags.empty"_s);
        QVERIFY(found);
    }
    DialogQueue save({[](QDialog* d) { button(d, u"common.save"_s)->click(); }});
    // Saving without a tick is valid in this form: it is accepted with an empty list, which means
    // no tags. The bulk form refuses the same press.
    const auto [ids, accepted] = TagPickerDialog::choose(f.db());
    QVERIFY(accepted);
    QVERIFY(ids.isEmpty());

    const qint64 a = f.db().create_tag(u"A"_s);
    DialogQueue cancel({[](QDialog* d) { button(d, u"common.cancel"_s)->click(); }});
    // The last value tells whether the picker was accepted, so after Cancel it is false. The ids
    // aren't checked, as they have no meaning then.
    const auto [cancelled_ids, cancelled] = TagPickerDialog::choose(f.db(), {a});
    QVERIFY(!cancelled);
    Q_UNUSED(cancelled_ids);
}

void TestTagDialogs::bulkNeedsATick() {
    StoreFixture f;
    f.db().init_db();
    const qint64 a = f.db().create_tag(u"A"_s);
    const qint64 b = f.db().create_tag(u"B"_s);
    bool stayed_open = false;
    DialogQueue queue({[&](QDialog* d) {
        // With nothing ticked both bulk buttons must leave the picker open. Visibility is read
        // before B is ticked, because the last press closes it.
        button(d, u"tags.add_to_items"_s)->click();
        button(d, u"tags.remove_from_items"_s)->click();
        stayed_open = d->isVisible();
        check(d, u"B"_s)->setChecked(true);
        button(d, u"tags.remove_from_items"_s)->click();
    }});
    const auto [ids, operation, accepted] = TagPickerDialog::choose_bulk(f.db());
    QVERIFY(stayed_open);
    QVERIFY(accepted);
    QCOMPARE(ids, Ids{b});
    // The operation names the button that closed the picker. After a cancelled picker, below, it
    // holds no value at all.
    QCOMPARE(operation, std::optional<QString>(u"remove"_s));

    DialogQueue cancel({[](QDialog* d) { d->reject(); }});
    // Here A is ticked from the start, so it is the rejection and not a missing tick that leaves
    // the operation empty.
    const auto [pre_ids, no_operation, rejected] = TagPickerDialog::choose_bulk(f.db(), nullptr, {a});
    QVERIFY(!rejected);
    QVERIFY(!no_operation);
    Q_UNUSED(pre_ids);
}

void TestTagDialogs::renameOutcomes_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("acceptMerge");
    // The titles of the dialogs in the order they open. Their number also sets how many answers
    // renameOutcomes queues.
    QTest::addColumn<QStringList>("shownTitles");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<int>("catalogSignals");
    const QString rename = i18n::get(u"tags.rename"_s);
    const QString merge = i18n::get(u"tags.merge"_s);
    QTest::newRow("plain rename") << u" Drafts "_s << false << QStringList{rename}
                                  << QStringList{u"Drafts"_s, u"Final"_s} << 1;
    // A tag doesn't clash with itself, so changing just the letter case renames it without an
    // offer to merge.
    QTest::newRow("own name, other case")
        << u"DRAFT"_s << false << QStringList{rename} << QStringList{u"DRAFT"_s, u"Final"_s} << 1;
    // The name is compared without regard to letter case, so "final" meets "Final" and a second
    // dialog asks about merging. Declining leaves both tags as they were, yet one signal is sent.
    QTest::newRow("taken, merge declined") << u"final"_s << false << QStringList{rename, merge}
                                           << QStringList{u"draft"_s, u"Final"_s} << 1;
    QTest::newRow("taken, merged") << u"final"_s << true << QStringList{rename, merge}
                                   << QStringList{u"Final"_s} << 1;
    // The message about the length has the same title as the input dialog, hence "rename" twice.
    // The name stays, and one signal is sent here too.
    QTest::newRow("too long") << QString(33, u'y') << false << QStringList{rename, rename}
                              << QStringList{u"draft"_s, u"Final"_s} << 1;
    // Blank input ends the rename with neither a message nor a signal.
    QTest::newRow("blank") << u"  "_s << false << QStringList{rename}
                           << QStringList{u"draft"_s, u"Final"_s} << 0;
}

void TestTagDialogs::renameOutcomes() {
    QFETCH(QString, typed);
    QFETCH(bool, acceptMerge);
    QFETCH(QStringList, shownTitles);
    QFETCH(QStringList, tags);
    QFETCH(int, catalogSignals);
    StoreFixture f;
    f.db().init_db();
    const Ids items = insert_rows(f, {{}, {}});
    const qint64 draft = f.db().create_tag(u"draft"_s);
    const qint64 final_tag = f.db().create_tag(u"Final"_s);
    // The first item has both tags and the second just "draft". A merge must therefore join two
    // links into one on the first item and move the link on the second.
    f.db().set_entity_tags(EntityKind::History, items[0], {draft, final_tag});
    f.db().set_entity_tags(EntityKind::History, items[1], {draft});
    QSignalSpy catalog(&tag_events(), &TagEvents::catalog_changed);

    ManageTagsDialog manager(f.db());
    std::deque<DialogQueue::Hand> hands{[typed](QDialog* d) { accept_with_text(d, typed); }};
    // The first hand types the name; each further dialog gets the answer of the row. The length
    // message is rejected too, which merely closes it.
    for (qsizetype i = 1; i < shownTitles.size(); ++i)
        hands.push_back([acceptMerge](QDialog* d) { acceptMerge ? d->accept() : d->reject(); });
    DialogQueue queue(std::move(hands));
    // Index 0 is the row of "draft", the tag created first. The whole chain of dialogs runs inside
    // this click.
    button(&manager, u"common.rename"_s, 0)->click();
    QVERIFY(queue.done());

    QStringList titles;
    for (const Shown& s : queue.shown)
        titles.append(s.title);
    QCOMPARE(titles, shownTitles);
    if (shownTitles.size() == 2 && shownTitles[1] == i18n::get(u"tags.rename"_s))
        QCOMPARE(queue.shown[1].text, u"Tag names must contain between 1 and 32 characters."_s);
    QCOMPARE(tag_names(f.db()), tags);
    QCOMPARE(catalog.size(), catalogSignals);
    if (acceptMerge) {
        // "Final" must appear once, not twice, on the item that had both tags, and it keeps its
        // own id while that of "draft" goes.
        QCOMPARE(tag_ids(f.db().get_entity_tags(EntityKind::History, items[0])), Ids{final_tag});
        QCOMPARE(tag_ids(f.db().get_entity_tags(EntityKind::History, items[1])), Ids{final_tag});
    }
    // The list is built again later, from the store, with the usage counts.
    QTRY_VERIFY([&] {
        // The labels are fetched anew on each try, since the rows seen on an earlier try can be
        // replaced in between.
        for (QLabel* l : manager.findChildren<QLabel*>()) {
            // A row reads like "Drafts (2)". "draft" is on two items, and after the merge "Final"
            // is on two as well, because the item that had both tags counts once.
            if (l->text() == tags.first() % u" ("_s %
                                 QString::number(acceptMerge ? 2 : (tags.first() == u"Final" ? 1 : 2)) %
                                 u')')
                return true;
        }
        return false;
    }());
}

void TestTagDialogs::recolourWithNoneEntry() {
    StoreFixture f;
    f.db().init_db();
    f.db().create_tag(u"plain"_s);
    // Stored in small letters on purpose, while the entries of the picker are written in capitals.
    f.db().create_tag(u"lower"_s, u"#ff5c7a"_s);
    QSignalSpy catalog(&tag_events(), &TagEvents::catalog_changed);
    ManageTagsDialog manager(f.db());
    // The pickers come in the order of the rows: 0 belongs to "plain", 1 to "lower".
    const QList<TagColorPicker*> pickers = manager.findChildren<TagColorPicker*>();
    QCOMPARE(pickers.size(), 2);
    QCOMPARE(pickers[0]->currentText(), i18n::get(u"tags.no_color"_s));
    // A stored colour in other letter case still finds its entry.
    QCOMPARE(pickers[1]->currentData().toString(), u"#FF5C7A"_s);
    // Setting each picker to its stored colour must not count as a change by the user, or merely
    // opening the manager would announce one.
    QCOMPARE(catalog.size(), 0);

    // Choosing an entry stores the colour at once, with no save button. Entry 0 means none, so the
    // colours start at 1.
    pickers[0]->setCurrentIndex(1);  // the first colour
    QCOMPARE(f.db().list_tags()[0].value(record::COLOR).toString(), u"#6C63FF"_s);
    pickers[1]->setCurrentIndex(0);  // none
    // No colour is stored as null and not as an empty text.
    QVERIFY(f.db().list_tags()[1].value(record::COLOR).isNull());
    // One signal for each of the two changes.
    QCOMPARE(catalog.size(), 2);
}

void TestTagDialogs::deleteRemovesLinks() {
    StoreFixture f;
    f.db().init_db();
    const qint64 item = insert_row(f, {});
    // add_favorite returns an optional, which is read here without a check because the setup
    // relies on its success.
    const qint64 fav = *f.db().add_favorite({{record::CONTENT_TEXT, u"x"_s}});
    const qint64 keep = f.db().create_tag(u"keep"_s);
    const qint64 drop = f.db().create_tag(u"drop"_s);
    // "drop" is linked to a history item and to a favorite, so that deleting it has to clear both
    // kinds of link, while "keep" must stay on the item.
    f.db().set_entity_tags(EntityKind::History, item, {keep, drop});
    f.db().set_entity_tags(EntityKind::Favorite, fav, {drop});
    ManageTagsDialog manager(f.db());

    DialogQueue no({[](QDialog* d) { d->reject(); }});
    // Index 1 is the second row, "drop". With the confirmation declined both tags must still be
    // there.
    button(&manager, u"common.delete"_s, 1)->click();
    QCOMPARE(tag_names(f.db()).size(), 2);

    DialogQueue yes({[](QDialog* d) { d->accept(); }});
    button(&manager, u"common.delete"_s, 1)->click();
    QCOMPARE(tag_names(f.db()), QStringList{u"keep"_s});
    // Only the link to the deleted tag is gone; the item itself keeps its other tag.
    QCOMPARE(tag_ids(f.db().get_entity_tags(EntityKind::History, item)), Ids{keep});
    QVERIFY(f.db().get_entity_tags(EntityKind::Favorite, fav).isEmpty());
    // The rows are built again later and not inside the click, so the test waits until a single
    // colour picker is left.
    QTRY_COMPARE(manager.findChildren<TagColorPicker*>().size(), 1);
}

void TestTagDialogs::editEntityTags_data() {
    QTest::addColumn<QString>("entity");
    QTest::addColumn<int>("ticks");  // tags ticked in the picker; -1 cancels it
    QTest::addColumn<bool>("stored");
    QTest::newRow("history, two") << u"history"_s << 2 << true;
    // Twenty is the highest number an item may have and twenty-one the first refused, checked for
    // both kinds of owner.
    QTest::newRow("favorite, twenty") << u"favorite"_s << 20 << true;
    QTest::newRow("history, twenty-one refused") << u"history"_s << 21 << false;
    QTest::newRow("favorite, twenty-one refused") << u"favorite"_s << 21 << false;
    QTest::newRow("cancelled") << u"history"_s << -1 << false;
}

// The flow the cards and the drawer share: the picker opens on the owner's tags, and the
// chosen set is stored and announced only when the store takes it.
void TestTagDialogs::editEntityTags() {
    QFETCH(QString, entity);
    QFETCH(int, ticks);
    QFETCH(bool, stored);
    StoreFixture f;
    f.db().init_db();
    const qint64 owner = entity == u"history"_s
                             ? insert_row(f, {})
                             : *f.db().add_favorite({{record::CONTENT_TEXT, u"x"_s}});
    // Twenty-one tags named t00 to t20, one more than an item may have. The two-digit names let
    // the hand below find each box by its number.
    Ids all;
    for (int i = 0; i < 21; ++i)
        all.append(f.db().create_tag(u"t%1"_s.arg(i, 2, 10, QChar(u'0'))));
    // The owner starts with t00 alone. This shows whether the picker opens on the current tags,
    // and it is what must remain after a refusal or a cancel.
    f.db().set_entity_tags(entity_kind_from_text(entity), owner, {all[0]});
    // Created after the first assignment, so that one isn't counted.
    QSignalSpy announced(&tag_events(), &TagEvents::assignments_changed);
    QWidget parent;

    bool opened_with_current = false;
    DialogQueue hands({[&](QDialog* d) {
                           // Read before the loop changes the boxes, or it would show the new tick
                           // and not the stored one.
                           opened_with_current = check(d, u"t00"_s)->isChecked();
                           if (ticks < 0) {
                               d->reject();
                               return;
                           }
                           // Each box is set, on or off, so the result doesn't depend on what was
                           // ticked before: with 2 ticks, t00 and t01 are on and the other
                           // nineteen off.
                           for (int i = 0; i < 21; ++i)
                               check(d, u"t%1"_s.arg(i, 2, 10, QChar(u'0')))->setChecked(i < ticks);
                           button(d, u"common.save"_s)->click();
                       },
                       [](QDialog* d) { d->accept(); }});
    // True only when the new set was stored; both a cancelled picker and a refused set give false.
    // The second hand closes the message about the limit and stays unused in the other rows, so
    // queue.done() isn't checked.
    QCOMPARE(edit_entity_tags(f.db(), entity_kind_from_text(entity), owner, &parent), stored);

    QVERIFY(opened_with_current);
    // The tags come back in the order they were created, so the first ticks ids of the list are
    // the expected set. Otherwise the owner still has exactly t00: nothing of a refused set is
    // stored.
    const Ids expected = stored ? all.mid(0, ticks) : Ids{all[0]};
    QCOMPARE(tag_ids(f.db().get_entity_tags(entity_kind_from_text(entity), owner)), expected);
    QCOMPARE(announced.size(), stored ? 1 : 0);
    // The second argument of the signal lists the owners whose tags changed, here just one.
    if (stored)
        QCOMPARE(announced.first().at(1).value<Ids>(), Ids{owner});
    if (ticks > 20) {
        // The picker is the first dialog and the message the second: the limit is reported after
        // saving, not while the boxes are being ticked.
        QCOMPARE(hands.shown.size(), 2);
        QCOMPARE(hands.shown.at(1).title, i18n::get(u"tags.edit_item"_s));
        QCOMPARE(hands.shown.at(1).text, u"An item can have at most 20 tags."_s);
    }
}

}  // namespace test_tag_dialogs

// The dialogs are widgets and need a QApplication, unlike the plain text functions of the item
// tests. The moc output below supplies the meta-object through which QtTest finds the slots.
QUARLO_TEST_MAIN(test_tag_dialogs::TestTagDialogs)
#include "test_tag_dialogs.moc"
