// The Stack drawer's Profiles page over a real store: loading in every mode, the profile
// editor's checks, saving with the storage notice and the name match that asks to update,
// the snapshots an update keeps, the cards and their menu, importing files that are no
// profile export, and the sentences failed actions show.

#include "../../core/store/store_fixture.h"
#include "core/stack/clipboard_stack.h"
#include "core/stack/stack_names.h"
#include "core/store/sqlite_connection.h"
#include "core/store/stack_profile_file.h"
#include "dialog_script.h"
#include "support/raw_failure_words.h"
#include "support/stack_parts.h"
#include "ui/kit/file_picker_dialog.h"
#include "ui/stack/load_profile_dialog.h"
#include "ui/stack/profile_editor_dialog.h"
#include "ui/stack/stack_drawer.h"
#include "ui/stack/stack_profile_card.h"
#include "ui/stack/stack_profiles_page.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include "support/test_suite.h"

namespace test_stack_profiles_page {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;
using test::DialogScript;

namespace {

// Serves both as an item written straight into a stored profile and as an entry handed to the
// Stack, so tests can compare the two sides by text alone.
Record text_entry(const QString& text) {
    return {{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, text},
            {record::STACK_ENTITY, u"manual"_s}};
}

// Answers the profile editor: sets the name (when given) and saves.
DialogScript::Step save_editor(const QString& name = {}, bool embed = false) {
    // Both values are captured by copy because the step runs later, when the dialog is up and
    // save_editor has long returned.
    return [name, embed](QDialog* d) {
        // isNull tells "no name given" from an empty name: the default argument is null and leaves
        // whatever the dialog was filled with, while an empty string that is not null would clear
        // the field.
        if (!name.isNull())
            d->findChild<QLineEdit*>(u"profileName"_s)->setText(name);
        // Set in both directions, so the outcome does not depend on how the box starts out.
        d->findChild<QCheckBox*>(u"profileEmbedFiles"_s)->setChecked(embed);
        // Clicking the button sends the input through the editor's own checks, which calling
        // accept() on the dialog could bypass.
        d->findChild<QPushButton*>(u"profileSave"_s)->click();
    };
}

DialogScript::Step choose_file(const QString& path) {
    return [path](QDialog* d) {
        // The program's own picker, which never reads a file to show it.
        auto* files = qobject_cast<FilePickerDialog*>(d);
        // QVERIFY returns from this lambda only: a dialog of another type is recorded as a failure
        // and never dereferenced.
        QVERIFY(files);
        files->selectFile(path);
        // accept() is public in QDialog, so calling it through that base compiles whatever access
        // the derived class gives it, and being virtual it still runs the picker's own version.
        static_cast<QDialog*>(files)->accept();
    };
}

// Used wherever a test agrees to a question. It finds the button by object name, so the wording on
// the button does not matter.
const DialogScript::Step CONFIRM = DialogScript::press(u"quarloConfirmButton"_s);

}  // namespace

// Each data row runs against a new store, Stack and drawer. A test seeds the database, queues one
// step per expected dialog in a DialogScript, triggers the action on the page, and then compares
// the dialogs seen with what the database and the Stack hold. The script has to exist before the
// action, because most dialogs open inside the call that triggers them.
class TestStackProfilesPage : public QObject {
    Q_OBJECT

private:
    // Declared in the order they depend on each other: the Stack gets a pointer to the store's
    // database and the services from parts_, and the drawer gets the Stack and the store's
    // settings. Destruction in reverse order therefore never leaves a user without what it uses.
    std::unique_ptr<test::StoreFixture> store_;
    std::unique_ptr<test::StackParts> parts_;
    std::unique_ptr<ClipboardStack> stack_;
    std::unique_ptr<StackDrawer> drawer_;

    Database& db() { return store_->db(); }
    // Looked up in the current drawer at each call, so no pointer survives from one test to the
    // next. The result is dereferenced unchecked, so init() must have built the drawer.
    StackProfilesPage& page() { return *drawer_->findChild<StackProfilesPage*>(); }
    // Writes to the database directly, past every dialog and the page, so tests seed with it
    // before they call show_profiles_page(). The default mode is replace, which loads without a
    // question; tests about asking pass the mode themselves.
    qint64 profile(const QString& name, const QStringList& texts, const QString& mode = u"replace"_s) {
        QList<Record> items;
        for (const QString& text : texts)
            items.append(text_entry(text));
        StackProfileOptions options;
        options.load_mode = mode;
        return db().create_stack_profile(name, items, options);
    }
    // Keeps the Stack's order, so a comparison also checks where entries landed. With s1 present
    // and p1, p2 appended it gives s1, p1, p2.
    QStringList stack_texts() const {
        QStringList out;
        for (const Record& e : stack_->entries())
            out.append(e.value(record::CONTENT_TEXT).toString());
        return out;
    }
    // An id that is not in the list gives an empty record, so a lost profile shows up as a failed
    // comparison of its values.
    Record stored(qint64 id) {
        for (const Record& row : db().list_stack_profiles()) {
            if (row.value(record::ID).toLongLong() == id)
                return row;
        }
        return {};
    }
    // Names come in the order the store lists them, so comparing them also tests moves and the
    // place a new profile takes.
    QStringList profile_names() {
        QStringList out;
        for (const Record& row : db().list_stack_profiles())
            out.append(row.value(record::NAME).toString());
        return out;
    }
    // The lookup result is dereferenced unchecked, so the id must belong to an existing profile.
    // Items come in their saved order.
    QList<QVariantMap> items_of(qint64 id) {
        QList<QVariantMap> out;
        for (const QVariant& item : db().get_stack_profile(id)->value(u"items"_s).toList())
            out.append(item.toMap());
        return out;
    }
    // Opens the card's menu and hands it to `act` once it shows; `act` closes it.
    void with_menu(int card, const std::function<void(QMenu*)>& act) {
        // Set by the timer and read after the click, to prove that the checks inside `act` really
        // ran.
        bool seen = false;
        QTimer poll;
        // click() does not return while the menu is open, so the menu has to be handled from a
        // timer that fires in its event loop. An `act` that leaves the menu open would keep
        // click() from returning.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Ticks before the popup shows find no menu, and ticks after the first hit must not
            // run `act` twice.
            if (!menu || seen)
                return;
            // Set before calling `act`, so a tick that arrives while `act` processes events is
            // turned away.
            seen = true;
            act(menu);
        });
        poll.start(5);
        page().cards().at(card)->menu_button()->click();
        // Without this a menu that never opened would pass, since none of the checks in `act`
        // would have run.
        QVERIFY(seen);
    }
    // Matches the action's object name, not its text, and looks only at the menu's own level.
    // Callers dereference the result at once, so the key must exist.
    static QAction* entry(QMenu* menu, const QString& key) {
        for (QAction* action : menu->actions()) {
            if (action->objectName() == key)
                return action;
        }
        return nullptr;
    }

private Q_SLOTS:
    // Runs once, before any test or data function. The expected strings are English, and some data
    // rows already call i18n::get while they are being built.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    // Qt Test calls this before every data row, so nothing stored by one row reaches the next. The
    // tables are created before the Stack is built on the database.
    void init() {
        store_ = std::make_unique<test::StoreFixture>();
        db().init_db();
        parts_ = std::make_unique<test::StackParts>(store_->env.path(u"paths"_s));
        stack_ = std::make_unique<ClipboardStack>(&db(), parts_->services());
        drawer_ = std::make_unique<StackDrawer>(*stack_, store_->settings);
    }
    // Torn down from the user to the used: the drawer before the Stack it refers to, the Stack
    // before its services and database.
    void cleanup() {
        drawer_.reset();
        stack_.reset();
        parts_.reset();
        store_.reset();
    }

    // An empty answer means that no dialog may appear. The last column is the mode the profile
    // holds afterwards: answering the question with append or replace is remembered, so a profile
    // that asked once no longer asks.
    void loadModes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("stored_mode");
        // With nothing in the Stack to lose there is no question, and as nobody answered, the
        // profile keeps its ask mode.
        QTest::newRow("ask into an empty Stack replaces without a question")
            << u"ask"_s << false << QString() << QStringList{u"p1"_s, u"p2"_s} << u"ask"_s;
        QTest::newRow("ask into a full Stack, append")
            << u"ask"_s << true << u"loadProfile_append"_s
            << QStringList{u"s1"_s, u"p1"_s, u"p2"_s} << u"append"_s;
        QTest::newRow("ask into a full Stack, replace")
            << u"ask"_s << true << u"loadProfile_replace"_s << QStringList{u"p1"_s, u"p2"_s}
            << u"replace"_s;
        // Cancel leaves everything as it was: the Stack still holds s1 and the stored mode is
        // still ask.
        QTest::newRow("ask into a full Stack, cancel")
            << u"ask"_s << true << u"loadProfileCancel"_s << QStringList{u"s1"_s} << u"ask"_s;
        QTest::newRow("append") << u"append"_s << true << QString()
                                << QStringList{u"s1"_s, u"p1"_s, u"p2"_s} << u"append"_s;
        QTest::newRow("replace") << u"replace"_s << true << QString()
                                 << QStringList{u"p1"_s, u"p2"_s} << u"replace"_s;
    }
    void loadModes() {
        QFETCH(QString, mode);
        QFETCH(bool, full);
        QFETCH(QString, answer);
        QFETCH(QStringList, after);
        QFETCH(QString, stored_mode);
        const qint64 id = profile(u"Weekly"_s, {u"p1"_s, u"p2"_s}, mode);
        if (full)
            stack_->add(text_entry(u"s1"_s), stack::ENTITY_MANUAL);
        drawer_->show_profiles_page();
        std::deque<DialogScript::Step> steps;
        // The answer column holds a button's object name. Without an answer the script stays
        // empty.
        if (!answer.isEmpty())
            steps.push_back(DialogScript::press(answer));
        DialogScript script(steps);
        page().cards().first()->findChild<QPushButton*>(u"stackProfileLoad"_s)->click();
        // Checks that no dialog came when none was expected, which the Stack's contents alone
        // would not show.
        QCOMPARE(script.seen().size(), answer.isEmpty() ? 0 : 1);
        if (!answer.isEmpty())
            QCOMPARE(script.seen().first().title, u"Load profile"_s);
        QCOMPARE(stack_texts(), after);
        // Cancel is the one row that loads nothing. All others count one use, make the profile
        // active and take the drawer off the profiles page.
        const bool loaded = answer != u"loadProfileCancel"_s;
        QCOMPARE(stored(id).value(u"load_mode"_s).toString(), stored_mode);
        QCOMPARE(stored(id).value(record::USE_COUNT).toLongLong(), loaded ? 1 : 0);
        QCOMPARE(drawer_->showing_profiles(), !loaded);
        if (loaded) {
            QCOMPARE(stack_->active_profile_id(), std::optional<qint64>(id));
            QCOMPARE(stack_->active_profile_name(), u"Weekly"_s);
        }
    }

    void loadingWhileLockedShowsTheLockedMessage() {
        profile(u"Weekly"_s, {u"p1"_s});
        stack_->add(text_entry(u"s1"_s), stack::ENTITY_MANUAL);
        // Locked only after s1 is in, so the Stack holds something the refused load could have
        // replaced.
        stack_->set_locked(true);
        drawer_->show_profiles_page();
        DialogScript script({DialogScript::accept()});
        page().cards().first()->findChild<QPushButton*>(u"stackProfileLoad"_s)->click();
        // Waits with the event loop running, so the message may also open after the click has
        // returned.
        QTRY_COMPARE(script.seen().size(), 1);
        QCOMPARE(script.seen().first().title, u"Stack locked"_s);
        // The profile's mode is replace, so a load that got past the lock would have left p1 here.
        QCOMPARE(stack_texts(), QStringList{u"s1"_s});
    }

    // One row on each side of the singular: 1 gives "1 item", 2 gives "2 items", while the count
    // per type keeps the same word in both.
    void cardCountsAgreeWithTheirNumber_data() {
        QTest::addColumn<int>("texts");
        QTest::addColumn<QString>("meta");
        QTest::newRow("1") << 1 << u"1 item · Text 1"_s;
        QTest::newRow("2") << 2 << u"2 items · Text 2"_s;
    }
    void cardCountsAgreeWithTheirNumber() {
        QFETCH(int, texts);
        QFETCH(QString, meta);
        QList<Record> items;
        // The texts differ (t0, t1), so the count does not depend on how equal items are treated.
        for (int i = 0; i < texts; ++i)
            items.append(text_entry(u"t%1"_s.arg(i)));
        db().create_stack_profile(u"Counted"_s, items);
        drawer_->show_profiles_page();
        auto* label = page().cards().first()->findChild<QLabel*>(u"stackProfileMeta"_s);
        QVERIFY(label);
        QCOMPARE(label->text(), meta);
    }

    void missingFilesAskFirst_data() {
        QTest::addColumn<bool>("go_on");
        QTest::newRow("cancel") << false;
        QTest::newRow("continue") << true;
    }
    void missingFilesAskFirst() {
        QFETCH(bool, go_on);
        const QString present = store_->env.path(u"present.txt"_s);
        test::writeFile(present, "here");
        const QString gone = store_->env.path(u"gone.txt"_s);
        // A single file entry can hold several paths, one per line. Here one exists and one does
        // not, and the card has to count paths: it says 1 missing file, although the entry is not
        // missing as a whole.
        Record files{{record::CONTENT_TYPE, u"filepath"_s},
                     {record::CONTENT_TEXT, QString(present + u"\n"_s + gone)}};
        db().create_stack_profile(u"Files"_s, {files, text_entry(u"t"_s)});
        drawer_->show_profiles_page();
        auto* usage = page().cards().first()->findChild<QLabel*>(u"stackProfileUsage"_s);
        QVERIFY(usage);
        QCOMPARE(usage->text(), u"1 missing file"_s);
        // The warning is also set apart by colour, which can only be read from the style sheet.
        QVERIFY(usage->styleSheet().contains(u"#FF4C4C"_s));
        DialogScript script({go_on ? CONFIRM : DialogScript::reject()});
        // Called directly with the card's id, which skips the Load button but takes the same
        // question.
        page().load_profile(page().cards().first()->profile_id());
        QCOMPARE(script.seen().size(), 1);
        QCOMPARE(script.seen().first().title, u"Missing files"_s);
        QVERIFY(script.seen().first().texts.contains(
            u"1 file of this profile no longer exists. Load it anyway?"_s));
        // Going on loads both entries, the file entry with its missing path included. Cancelling
        // leaves the Stack empty.
        QCOMPARE(stack_->entries().size(), go_on ? 2 : 0);
    }

    // An empty focus column means the save is accepted. Otherwise it names the field that must
    // hold the focus after the refusal.
    void editorChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("focus");
        QTest::newRow("blank name") << u"   "_s << u"#6C63FF"_s << u"profileName"_s;
        // One over the limit of 64, with no blanks that collapsing could remove.
        QTest::newRow("65 characters") << QString(65, u'n') << u"#6C63FF"_s << u"profileName"_s;
        // Typed length is 32 + 5 + 31 = 68. The run of blanks collapses to one space, which gives
        // 32 + 1 + 31 = 64 and just fits, so the length must be measured after collapsing.
        QTest::newRow("64 characters after collapsing")
            << QString(32, u'n') + u"   \t "_s + QString(31, u'n') << u"#6C63FF"_s << QString();
        QTest::newRow("five digits") << u"Name"_s << u"#12345"_s << u"profileColor"_s;
        // The right length with one wrong digit, so a check of the length alone would let it
        // through.
        QTest::newRow("not hexadecimal") << u"Name"_s << u"#12345G"_s << u"profileColor"_s;
        // With two faults the focus can go to one field only, and the name is checked first.
        QTest::newRow("both wrong: the name first") << u""_s << u"#1"_s << u"profileName"_s;
        QTest::newRow("lower case") << u"  Name  "_s << u"#35c98d"_s << QString();
    }
    void editorChecks() {
        QFETCH(QString, name);
        QFETCH(QString, color);
        QFETCH(QString, focus);
        // No profile means a new one is being made. The last argument is the estimated size in
        // bytes, checked at the end.
        ProfileEditorDialog editor(nullptr, std::nullopt, 2048);
        editor.show();
        // The refusal is recognised by the dialog still being visible, so it has to be on screen
        // before the save is clicked.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QApplication::setActiveWindow(&editor);
        editor.findChild<QLineEdit*>(u"profileName"_s)->setText(name);
        editor.findChild<QLineEdit*>(u"profileColor"_s)->setText(color);
        editor.findChild<QPushButton*>(u"profileSave"_s)->click();
        if (focus.isEmpty()) {
            QCOMPARE(editor.result(), int(QDialog::Accepted));
            const ProfileEditorValues values = editor.values();
            // The row with 68 typed characters gets here too, so the values must return the
            // collapsed name and not the field's raw text.
            QCOMPARE(values.name.size() <= 64, true);
            // Picks out the lower case row: its colour comes back in capitals and its name without
            // the outer blanks.
            if (color.contains(u"35c98d"_s)) {
                QCOMPARE(values.color, u"#35C98D"_s);
                QCOMPARE(values.name, u"Name"_s);
            }
            QCOMPARE(values.load_mode, u"ask"_s);
        } else {
            // A refused save keeps the dialog open, so the user can correct the field that has the
            // focus.
            QVERIFY(editor.isVisible());
            QCOMPARE(editor.focusWidget()->objectName(), focus);
        }
        QVERIFY(editor.findChild<QLabel*>(u"profileEditorEstimate"_s));
        // 2048 / 1024 = 2.0. The label is there whether the save was accepted or refused.
        QCOMPARE(editor.findChild<QLabel*>(u"profileEditorEstimate"_s)->text(), u"Estimated size: 2.0 KB"_s);
    }

    void editorFilledFromAProfileHidesTheEmbedChoice() {
        // Holds values the editor does not offer: an unknown mode, a delay above its range, and
        // the lock as the number 1 instead of a bool.
        Record stored_profile{{record::NAME, u"Weekly"_s}, {u"description"_s, u"notes"_s},
                              {record::COLOR, u"#FFC857"_s}, {u"load_mode"_s, u"sideways"_s},
                              {u"paste_delay_ms"_s, QVariant(9000)}, {u"lock_on_load"_s, QVariant(1)}};
        ProfileEditorDialog editor(nullptr, stored_profile);
        QCOMPARE(editor.windowTitle(), u"Edit profile"_s);
        QCOMPARE(editor.property("geometryKey").toString(), u"_ProfileEditorDialog"_s);
        // isHidden() asks whether the widget itself was hidden. isVisible() would be false for
        // every child here, because the dialog is never shown.
        QVERIFY(editor.findChild<QCheckBox*>(u"profileEmbedFiles"_s)->isHidden());
        // No size was passed, so the label is not created at all, rather than shown empty.
        QVERIFY(!editor.findChild<QLabel*>(u"profileEditorEstimate"_s));
        const ProfileEditorValues values = editor.values();
        QCOMPARE(values.name, u"Weekly"_s);
        QCOMPARE(values.description, u"notes"_s);
        QCOMPARE(values.color, u"#FFC857"_s);
        // A mode not offered selects the first entry; the delay is held to the editor's range.
        QCOMPARE(values.load_mode, u"ask"_s);
        QCOMPARE(values.paste_delay_ms, 5000);
        QVERIFY(values.lock_on_load);
        QVERIFY(!values.embed_file_snapshots);
        // The counterpart without a profile: another title, the embed box available and the
        // default colour filled in.
        ProfileEditorDialog fresh(nullptr, std::nullopt);
        QCOMPARE(fresh.windowTitle(), u"Save as profile"_s);
        QVERIFY(!fresh.findChild<QCheckBox*>(u"profileEmbedFiles"_s)->isHidden());
        QCOMPARE(fresh.values().color, u"#6C63FF"_s);
    }

    void loadDialogIsFittedAndAnswers() {
        // A name that looks like markup, to show that it is displayed letter by letter.
        LoadProfileDialog dialog(nullptr, u"<i>y</i>"_s);
        QCOMPARE(dialog.windowTitle(), u"Load profile"_s);
        QVERIFY(dialog.property("skipGeometryPersistence").toBool());
        QVERIFY(dialog.width() >= 390 && dialog.width() <= 560);
        auto* text = dialog.findChild<QLabel*>(u"loadProfileText"_s);
        // With the automatic text format Qt could take the name for rich text and swallow its
        // tags.
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QVERIFY(text->text().contains(u"“<i>y</i>”"_s));
        // Empty until a button is pressed, so a caller can tell a closed dialog from an answer.
        QCOMPARE(dialog.mode(), QString());
        dialog.findChild<QPushButton*>(u"loadProfile_append"_s)->click();
        QCOMPARE(dialog.mode(), u"append"_s);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Full case folding, accents kept: "STRASSE" meets "Straße", "Cafe" never meets "Café".
    void nameMatchAsksToUpdate_data() {
        // The last column lists all names afterwards. Agreeing gives the old profile the newly
        // typed spelling in its old place, declining changes nothing, and a name that does not
        // match is added at the end.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("agree");
        QTest::addColumn<QStringList>("names");
        // Folding turns ß into ss, so both spellings become "strasse". Plain lower casing would
        // keep ß and miss the match.
        QTest::newRow("folded alike, update")
            << u"STRASSE"_s << true << true << QStringList{u"STRASSE"_s, u"Café"_s};
        QTest::newRow("folded alike, declined")
            << u"STRASSE"_s << true << false << QStringList{u"Straße"_s, u"Café"_s};
        QTest::newRow("accents differ") << u"Cafe"_s << false << false
                                        << QStringList{u"Straße"_s, u"Café"_s, u"Cafe"_s};
    }
    void nameMatchAsksToUpdate() {
        QFETCH(QString, name);
        QFETCH(bool, asks);
        QFETCH(bool, agree);
        QFETCH(QStringList, names);
        const qint64 street = profile(u"Straße"_s, {u"old"_s});
        profile(u"Café"_s, {u"coffee"_s});
        const QString updated_before = stored(street).value(record::UPDATED_AT).toString();
        // Moves the test clock on, so any write to the profile would get a new time. Without this,
        // an unchanged updated_at in the declined case would prove nothing.
        store_->clock.advance_secs(60);
        // No name is given to the step: the editor opens with the name passed to
        // create_profile_from_items and is saved as it stands.
        std::deque<DialogScript::Step> steps{save_editor()};
        if (asks)
            steps.push_back(agree ? CONFIRM : DialogScript::reject());
        DialogScript script(steps);
        const std::optional<qint64> id =
            drawer_->create_profile_from_items({text_entry(u"new"_s)}, name);
        // The editor comes first, and the question follows only when the name matches another
        // profile.
        QCOMPARE(int(script.seen().size()), asks ? 2 : 1);
        if (asks)
            QCOMPARE(script.seen().at(1).title, u"Update profile"_s);
        QCOMPARE(profile_names(), names);
        if (asks && agree) {
            // The id of the old profile comes back, so its items were replaced in place and no
            // second profile was made.
            QCOMPARE(id, std::optional<qint64>(street));
            QCOMPARE(items_of(street).size(), 1);
            QCOMPARE(items_of(street).first().value(record::CONTENT_TEXT).toString(), u"new"_s);
        } else if (asks) {
            // Declining the update also gives up the save: no id is returned and the old items
            // stay.
            QVERIFY(!id);
            QCOMPARE(stored(street).value(record::UPDATED_AT).toString(), updated_before);
            QCOMPARE(items_of(street).first().value(record::CONTENT_TEXT).toString(), u"old"_s);
        }
        // Saving items directly leaves the Stack and its active profile alone.
        QVERIFY(stack_->entries().isEmpty());
        QVERIFY(!stack_->active_profile_id());
    }

    void savingTheStackShowsTheStorageNoticeOnce() {
        // The texts "a" and "bb" make 1 + 2 = 3 bytes, the size the editor and the final message
        // both show as 3 B.
        stack_->add(text_entry(u"a"_s), stack::ENTITY_MANUAL);
        stack_->add(text_entry(u"bb"_s), stack::ENTITY_MANUAL);
        {
            // Three dialogs in order: the storage notice, the editor and the message that the
            // profile was saved. The inner scope ends this script before the second one starts.
            DialogScript script({CONFIRM, save_editor(u"Mine"_s), DialogScript::accept()});
            page().save_stack_as_profile();
            QCOMPARE(script.seen().size(), 3);
            QCOMPARE(script.seen().at(0).title, u"Saving profiles"_s);
            QCOMPARE(script.seen().at(1).title, u"Save as profile"_s);
            QVERIFY(script.seen().at(1).texts.contains(u"Estimated size: 3 B"_s));
            QCOMPARE(script.seen().at(2).title, u"Save as profile"_s);
            QVERIFY(script.seen().at(2).texts.contains(u"The profile was saved (3 B)."_s));
        }
        QVERIFY(store_->settings.get(keys::STACK_PROFILE_NOTICE_SEEN).toBool());
        QCOMPARE(profile_names(), QStringList{u"Mine"_s});
        // Saving the Stack makes the new profile the active one, unlike saving items directly.
        QCOMPARE(stack_->active_profile_name(), u"Mine"_s);
        const qint64 mine = *stack_->active_profile_id();
        QCOMPARE(stored(mine).value(u"load_mode"_s).toString(), u"ask"_s);
        // The notice was confirmed above, so this save starts with the editor. The new name
        // matches no profile, so no update question comes either.
        DialogScript again({save_editor(u"Other"_s), DialogScript::accept()});
        page().save_stack_as_profile();
        QCOMPARE(again.seen().size(), 2);
        QCOMPARE(again.seen().first().title, u"Save as profile"_s);
        QCOMPARE(profile_names(), (QStringList{u"Mine"_s, u"Other"_s}));
    }

    void cancellingTheNoticeSavesNothing() {
        stack_->add(text_entry(u"a"_s), stack::ENTITY_MANUAL);
        DialogScript script({DialogScript::reject()});
        page().save_stack_as_profile();
        QCOMPARE(script.seen().size(), 1);
        // Only confirming marks the notice as seen; after a cancel it will be shown again.
        QVERIFY(!store_->settings.get(keys::STACK_PROFILE_NOTICE_SEEN).toBool());
        QVERIFY(profile_names().isEmpty());
        // Items saved directly never meet the notice.
        DialogScript direct({save_editor(u"Direct"_s)});
        // One of the two items is marked as coming from the vault. It must be left out of the
        // profile, while the other is still saved.
        QVERIFY(drawer_->create_profile_from_items(
            {text_entry(u"x"_s), Record{{record::STACK_ENTITY, u"vault"_s}, {record::CONTENT_TEXT, u"pin"_s}}},
            QString()));
        QCOMPARE(direct.seen().size(), 1);
        // Two items went in and one is stored: the vault entry was dropped.
        QCOMPARE(items_of(db().list_stack_profiles().first().value(record::ID).toLongLong()).size(), 1);
    }

    // Replacing a profile's items keeps the snapshot of every file entry that was loaded from
    // one, also when the user did not ask to embed.
    void updatesKeepLoadedSnapshots() {
        // The path is never created on disk, so the bytes found later can only come from the
        // snapshot stored with the entry.
        Record files{{record::CONTENT_TYPE, u"filepath"_s},
                     {record::CONTENT_TEXT, store_->env.path(u"gone/a.txt"_s)},
                     {record::CONTENT_BLOB, QByteArray("snapshot bytes")}};
        StackProfileOptions options;
        options.embed_file_snapshots = true;
        const qint64 id = db().create_stack_profile(u"Files"_s, {text_entry(u"t"_s), files}, options);
        drawer_->show_profiles_page();
        // No script is running, so this load must not ask anything: an entry with a snapshot can
        // be loaded although its file is missing.
        page().load_profile(id);
        QCOMPARE(stack_->entries().size(), 2);
        // Brings the file entry to the front. The Stack's order now differs from the stored one,
        // so a snapshot carried over by position would end up on the text entry.
        QVERIFY(stack_->move(1, 0));
        // Loading took the drawer off the profiles page, and the menu needs its cards again.
        drawer_->show_profiles_page();
        with_menu(0, [&](QMenu* menu) {
            QVERIFY(entry(menu, u"stack.update_profile"_s)->isEnabled());
            menu->close();
        });
        {
            DialogScript script({CONFIRM});
            page().update_profile_from_stack(id);
            QCOMPARE(script.seen().size(), 1);
        }
        QList<QVariantMap> items = items_of(id);
        // The file entry is now first and still stored as a snapshot, with its bytes intact.
        QCOMPARE(items.at(0).value(record::FILE_STORAGE_MODE).toString(), u"snapshot"_s);
        QCOMPARE(items.at(0).value(record::CONTENT_BLOB).toByteArray(), QByteArray("snapshot bytes"));
        // Saved again under its own name without embedding: still the snapshot.
        DialogScript script({CONFIRM, save_editor(u"FILES"_s, false), CONFIRM, DialogScript::accept()});
        // The notice is due again, so four dialogs follow: the notice, the editor, the update
        // question because FILES folds to the same name as Files, and the saved message.
        store_->settings.set(keys::STACK_PROFILE_NOTICE_SEEN, false);
        page().save_stack_as_profile();
        QCOMPARE(script.seen().size(), 4);
        items = items_of(id);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).value(record::FILE_STORAGE_MODE).toString(), u"snapshot"_s);
        // Still one profile, now in the typed spelling: the save updated it and made no second
        // one.
        QCOMPARE(profile_names(), QStringList{u"FILES"_s});
    }

    void menuEnablingAndMoves() {
        const qint64 a = profile(u"A"_s, {u"1"_s});
        const qint64 b = profile(u"B"_s, {u"2"_s});
        profile(u"C"_s, {u"3"_s});
        drawer_->show_profiles_page();
        // The first card can only move down. Update is off because no profile is active yet.
        with_menu(0, [&](QMenu* menu) {
            QVERIFY(!entry(menu, u"stack.move_up"_s)->isEnabled());
            QVERIFY(entry(menu, u"stack.move_down"_s)->isEnabled());
            // Not the Stack's active profile.
            QVERIFY(!entry(menu, u"stack.update_profile"_s)->isEnabled());
            entry(menu, u"stack.move_down"_s)->trigger();
            menu->close();
        });
        // A, B, C becomes B, A, C. The wait allows for the move being carried out after the menu
        // has closed.
        QTRY_COMPARE(profile_names(), (QStringList{u"B"_s, u"A"_s, u"C"_s}));
        QCOMPARE(page().cards().first()->profile_id(), b);
        with_menu(2, [&](QMenu* menu) {
            QVERIFY(entry(menu, u"stack.move_up"_s)->isEnabled());
            QVERIFY(!entry(menu, u"stack.move_down"_s)->isEnabled());
            menu->close();
        });
        // B is already first, so moving it up by one must be ignored and not wrap around to the
        // end.
        page().move_profile(b, -1);
        QCOMPARE(profile_names(), (QStringList{u"B"_s, u"A"_s, u"C"_s}));
        // The active profile with entries in the Stack offers Update.
        stack_->add(text_entry(u"x"_s), stack::ENTITY_MANUAL);
        // Marks A as active without loading it. A is the second card since the move, hence index 1
        // below.
        stack_->set_active_profile(a, u"A"_s);
        with_menu(1, [&](QMenu* menu) {
            QVERIFY(entry(menu, u"stack.update_profile"_s)->isEnabled());
            menu->close();
        });
    }

    void renameDuplicateAndDelete() {
        const qint64 id = profile(u"<i>y</i>"_s, {u"1"_s});
        drawer_->show_profiles_page();
        auto* name = page().cards().first()->findChild<QLabel*>(u"stackProfileName"_s);
        QCOMPARE(name->text(), u"<i>y</i>"_s);
        QCOMPARE(name->textFormat(), Qt::PlainText);
        {
            DialogScript script({[](QDialog* d) {
                // The prompt opens with the old name plus "copy", and accepting it unchanged is
                // enough to duplicate.
                QCOMPARE(d->findChild<QLineEdit*>()->text(), u"<i>y</i> copy"_s);
                d->accept();
            }});
            page().duplicate_profile(id);
        }
        QCOMPARE(profile_names(), (QStringList{u"<i>y</i>"_s, u"<i>y</i> copy"_s}));
        {
            DialogScript script({[](QDialog* d) {
                // Outer blanks are cut and inner runs become one space, as in the profile editor.
                d->findChild<QLineEdit*>()->setText(u"  Renamed   one "_s);
                d->accept();
            }});
            page().rename_profile(id);
        }
        QCOMPARE(profile_names().first(), u"Renamed one"_s);
        {
            // A taken name: the store's refusal in a message titled Rename.
            DialogScript script({[](QDialog* d) {
                // The copy's name in capitals. Names are compared with case folded, so this counts
                // as taken.
                d->findChild<QLineEdit*>()->setText(u"<I>Y</I> COPY"_s);
                d->accept();
            }, DialogScript::accept()});
            page().rename_profile(id);
            // The name prompt, then the refusal. The first profile keeps the name it had.
            QCOMPARE(script.seen().size(), 2);
            QCOMPARE(script.seen().at(1).title, u"Rename"_s);
            QVERIFY(script.seen().at(1).texts.contains(
                u"A profile with this name already exists. Choose another name."_s));
        }
        // The copy is the second row, since renaming did not change the order.
        const qint64 copy = db().list_stack_profiles().at(1).value(record::ID).toLongLong();
        DialogScript script({CONFIRM});
        page().delete_profile(copy);
        QCOMPARE(script.seen().size(), 1);
        QCOMPARE(script.seen().first().title, u"Delete"_s);
        // The position of the sentence is kept because texts and formats run in parallel: the same
        // index gives the format of the label that showed it.
        const qsizetype text_at = script.seen().first().texts.indexOf(u"Delete the profile “<i>y</i> copy”?"_s);
        QVERIFY(text_at >= 0);
        QCOMPARE(script.seen().first().formats.at(text_at), Qt::PlainText);
        QCOMPARE(profile_names(), QStringList{u"Renamed one"_s});
    }

    void aColourThatIsNoColourDrawsTheAccent() {
        StackProfileOptions options;
        // Put into a style sheet as it is, the semicolon would end the colour and start a second
        // property.
        options.color = u"red; image: url(/etc/passwd)"_s;
        db().create_stack_profile(u"Odd"_s, {text_entry(u"1"_s)}, options);
        drawer_->show_profiles_page();
        auto* swatch = page().cards().first()->findChild<QFrame*>(u"stackProfileSwatch"_s);
        // The swatch falls back to the default colour, and nothing of the stored string reaches
        // its style sheet.
        QVERIFY(swatch->styleSheet().contains(u"#6C63FF"_s));
        QVERIFY(!swatch->styleSheet().contains(u"url"_s));
    }

    // Each row stops at a different check: the text does not parse, it carries the right marker
    // but another format version, or it is valid JSON without the marker.
    void importRefusesFilesThatAreNoExport_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QByteArray("hello <b>there</b>")
                                  << i18n::get(u"export.messages.not_json"_s);
        QTest::newRow("version 2")
            << QByteArray(R"({"quarlo_clipboard_stack_profiles": true, "format_version": 2, "profiles": []})")
            << u"Unsupported Stack profile format version: 2"_s;
        QTest::newRow("another document") << QByteArray(R"({"profiles": []})")
                                          << u"Not a Quarlo Clipboard Stack profile export."_s;
    }
    void importRefusesFilesThatAreNoExport() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString path = store_->env.path(u"in.json"_s);
        test::writeFile(path, content);
        DialogScript script({choose_file(path), DialogScript::accept()});
        page().import_profiles();
        // The file is read off the interface thread, so the message appears some time after
        // import_profiles() has returned.
        QTRY_COMPARE(script.seen().size(), 2);
        QCOMPARE(script.seen().at(1).title, u"Import profiles"_s);
        // Joined because a message box can spread its text over several labels. The joined text is
        // also printed when the check fails.
        const QString shown = script.seen().at(1).texts.join(u'\n');
        QVERIFY2(shown.contains(message), qPrintable(shown));
        QVERIFY(profile_names().isEmpty());
    }

    // A failed action shows a sentence that says what happened, never the store's own text:
    // a taken name, a store that fails the write (a trigger writing to a table that is gone),
    // a file that cannot be written.
    void failuresShowASentence_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("trigger");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sentence_key");
        // The trigger's table exists while the trigger is made and is dropped right after. The
        // next write of that kind fires the trigger, which fails with an SQLite error naming the
        // missing table: just the sort of raw text the page must not show.
        const auto failing = [](const QByteArray& event) -> QByteArray {
            return "CREATE TABLE gone (x); CREATE TRIGGER refuse BEFORE " + event +
                   " ON stack_profiles BEGIN INSERT INTO gone VALUES (1); END; DROP TABLE gone";
        };
        const QByteArray refuse_update = failing("UPDATE");
        const QByteArray refuse_insert = failing("INSERT");
        const QByteArray refuse_delete = failing("DELETE");
        const QString taken = u"stack.profile_name_taken"_s;
        const QString store = u"errors.store_failed"_s;
        // An empty trigger leaves the store working, so these rows are refused for the name alone.
        QTest::newRow("rename to a taken name")
            << u"rename"_s << QByteArray() << u"Rename"_s << taken;
        QTest::newRow("duplicate under a taken name")
            << u"duplicate"_s << QByteArray() << u"Duplicate"_s << taken;
        QTest::newRow("rename refused by the store")
            << u"rename"_s << refuse_update << u"Rename"_s << store;
        QTest::newRow("duplicate refused by the store")
            << u"duplicate"_s << refuse_insert << u"Duplicate"_s << store;
        QTest::newRow("delete refused by the store")
            << u"delete"_s << refuse_delete << u"Delete"_s << store;
        QTest::newRow("import refused by the store")
            << u"import"_s << refuse_insert << u"Import profiles"_s << store;
        QTest::newRow("export into a missing folder")
            << u"export"_s << QByteArray() << u"Export profiles"_s
            << u"export.messages.write_failed"_s;
    }
    void failuresShowASentence() {
        QFETCH(QString, action);
        QFETCH(QByteArray, trigger);
        QFETCH(QString, title);
        QFETCH(QString, sentence_key);
        const qint64 id = profile(u"First"_s, {u"1"_s});
        profile(u"Other"_s, {u"2"_s});
        const QString file = store_->env.path(u"profiles.json"_s);
        if (action == u"import") {
            // A file with a profile of a name not in the store yet.
            const qint64 third = profile(u"Third"_s, {u"3"_s});
            export_stack_profiles(db(), file);
            // Removed again, so the import has one new profile to insert and the insert trigger is
            // sure to fire. It also lets all rows end with the same two names.
            db().delete_stack_profile(third);
        }
        // Set up only after the seeding, because a trigger on insert or delete would already make
        // the calls above fail.
        if (!trigger.isEmpty())
            db().transaction([&](SqliteConnection& c) { c.exec(trigger); });
        drawer_->show_profiles_page();
        // A name of another profile in any case, or a free one when the store is to fail.
        const QString name = trigger.isEmpty() ? u"OTHER"_s : u"Fresh"_s;
        const DialogScript::Step give_name = [name](QDialog* d) {
            d->findChild<QLineEdit*>()->setText(name);
            d->accept();
        };
        // The first dialog depends on the action: a question for delete, the file picker for
        // import and export, a name prompt for rename and duplicate. The second is always the
        // failure message.
        const DialogScript::Step first = action == u"delete"   ? CONFIRM
                                         : action == u"import" ? choose_file(file)
                                         : action == u"export"
                                             ? choose_file(store_->env.path(u"missing/out.json"_s))
                                             : give_name;
        DialogScript script({first, DialogScript::accept()});
        if (action == u"rename")
            page().rename_profile(id);
        else if (action == u"duplicate")
            page().duplicate_profile(id);
        else if (action == u"delete")
            page().delete_profile(id);
        else if (action == u"import")
            page().import_profiles();
        else
            page().export_profiles();
        // Import and export finish off the interface thread, so the second dialog may come after
        // the call has returned.
        QTRY_COMPARE(script.seen().size(), 2);
        QCOMPARE(script.seen().at(1).title, title);
        const QString shown = script.seen().at(1).texts.join(u'\n');
        QVERIFY2(shown.contains(i18n::get(sentence_key)), qPrintable(shown));
        // Having the right sentence is not enough: the message must not carry the raw error along
        // with it.
        QVERIFY2(test::raw_failure_words(shown).isEmpty(), qPrintable(shown));
        // A failed action leaves no trace: nothing renamed, added or removed, and the order is
        // unchanged.
        QCOMPARE(profile_names(), (QStringList{u"First"_s, u"Other"_s}));
    }

    void exportThenImportCountsWhatWasSkipped() {
        profile(u"One"_s, {u"1"_s});
        profile(u"Two"_s, {u"2"_s});
        drawer_->show_profiles_page();
        const QString path = store_->env.path(u"out/profiles.json"_s);
        // The folder is made first, since an export into a missing folder is reported as a
        // failure.
        QDir().mkpath(store_->env.path(u"out"_s));
        auto* import_button = page().findChild<QPushButton*>(u"stackImportProfiles"_s);
        auto* export_button = page().findChild<QPushButton*>(u"stackExportProfiles"_s);
        {
            DialogScript script({choose_file(path), DialogScript::accept()});
            page().export_profiles();
            // The file is written off the interface thread: the page is back before it is done,
            // with both file actions off until then.
            QCOMPARE(script.seen().size(), 1);
            // Checked before the event loop runs again, so the finished work cannot have been
            // reported yet and the state in between is visible.
            QVERIFY(page().file_work_running());
            QVERIFY(!import_button->isEnabled() && !export_button->isEnabled());
            QTRY_COMPARE(script.seen().size(), 2);
            QVERIFY(script.seen().at(1).texts.contains(u"2 profiles exported."_s));
            QVERIFY(import_button->isEnabled() && export_button->isEnabled());
        }
        // Removes One behind the page's back and leaves Two. The exported file holds both, so the
        // import adds One and skips Two, whose name is already there.
        db().delete_stack_profile(db().list_stack_profiles().first().value(record::ID).toLongLong());
        DialogScript script({choose_file(path), DialogScript::accept()});
        page().import_profiles();
        // Only the picker has been seen so far. The result waits until the file work is done.
        QCOMPARE(script.seen().size(), 1);
        QVERIFY(page().file_work_running());
        QTRY_COMPARE(script.seen().size(), 2);
        QVERIFY(script.seen().at(1).texts.contains(u"1 profile imported, 1 skipped."_s));
        // Two remained and One came back, which makes two cards.
        QCOMPARE(page().cards().size(), 2);
    }
};

}  // namespace test_stack_profiles_page

// The test class is declared in a source file, so the code moc generates for it is included below.
QUARLO_TEST_MAIN(test_stack_profiles_page::TestStackProfilesPage)
#include "test_stack_profiles_page.moc"
