// The Locked Notes and Privacy pages: choice lists that store nothing while built, the
// Locked Notes window opened from its page, the comma lists and pattern switches, the pattern tester, the statistics line, clearing and the
// question before Reset Everything.

#include "core/capture/self_copy_guard.h"
#include "core/notes/note_clipboard.h"
#include "core/notes/vault_fixture.h"
#include "core/store/database.h"
#include "platform/fake/fake_clipboard.h"
#include "settings_fixture.h"
#include "support/dialog_queue.h"
#include "ui/kit/no_wheel_combo_box.h"
#include "ui/notes/vault_window.h"
#include "ui/settings/reset_everything_dialog.h"
#include "ui/settings/toggle.h"
#include "utils/manual_clock.h"
#include "utils/settings_keys.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include "support/test_suite.h"

namespace test_settings_privacy_pages {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

// The tests seed settings or a database, build a settings window on one page, and work on widgets
// found by object name. Results are read back from the stored settings, from label texts, or from
// the fixture's log, where the callbacks handed to the window leave their names. Dialogs are
// answered by a DialogQueue that is set up before the click which raises them. Seeding comes
// before open(), because the window receives its services when it is constructed.
class TestSettingsPrivacyPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before every test function and again for every data row, so no row sees
    // settings that another one stored.
    void init() {
        i18n::init(paths::locale_dir(), u"en"_s);
        fixture_ = std::make_unique<test::SettingsFixture>();
    }
    void cleanup() {
        // Teardown runs against the order of construction. The window holds the database pointer
        // and the fixture's callbacks, and the database was built on the fixture's settings, so
        // the fixture has to go last.
        window_.reset();
        db_.reset();
        fixture_.reset();
    }

    void autoLockShowsTheStoredChoice_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        // Zero is a real stored value here. A fallback that treated 0 as "not set" would show five
        // minutes instead.
        QTest::newRow("zero is a choice") << QVariant(0) << u"settings.vault.auto_lock_options.immediately"_s;
        QTest::newRow("absent") << QVariant() << u"settings.vault.auto_lock_options.five_minutes"_s;
        // Empty text counts as absent and gets the five-minute default. A number that is not on
        // offer, like 42 below, shows "immediately" instead.
        QTest::newRow("empty text") << QVariant(u""_s) << u"settings.vault.auto_lock_options.five_minutes"_s;
        QTest::newRow("no time limit") << QVariant(-1) << u"settings.vault.auto_lock_options.until_close"_s;
        QTest::newRow("unknown") << QVariant(42) << u"settings.vault.auto_lock_options.immediately"_s;
    }
    void autoLockShowsTheStoredChoice() {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        // The invalid QVariant of the "absent" row means the key is not written at all, so the
        // page meets a setting that was never stored.
        if (stored.isValid())
            fixture_->settings.set(keys::VAULT_AUTO_LOCK_SECONDS, stored);
        // The file's bytes are taken before the page exists. Comparing them afterwards shows that
        // filling the list and selecting the entry wrote nothing.
        const QByteArray before = test::readFile(fixture_->settings.config_file());
        open(u"vault"_s);
        auto* choice = window_->findChild<NoWheelComboBox*>(u"settingsVaultAutoLock"_s);
        QCOMPARE(choice->currentText(), i18n::get(shown));
        QCOMPARE(test::readFile(fixture_->settings.config_file()), before);
        // Qt emits activated for a user's choice, not for a selection made by code. Emitting it by
        // hand leaves the current entry as it was, so the stored 900 has to come from the index
        // passed along.
        choice->activated(choice->findData(900));
        QCOMPARE(fixture_->settings.get(keys::VAULT_AUTO_LOCK_SECONDS).toInt(), 900);
    }

    void openingLockedNotesWithoutEngineSaysSo() {
        open(u"vault"_s);
        // The answer is queued before the click so that it is ready whenever the dialog appears.
        // The retry below covers a dialog that comes up later from the event loop.
        test::DialogQueue message({[](QDialog* dialog) { dialog->accept(); }});
        test::button_named(window_.get(), u"settingsOpenVault"_s)->click();
        QTRY_VERIFY(message.done());
        QCOMPARE(message.shown.value(0).text, u"Vault not initialised."_s);
        QVERIFY(!window_->vault_window());
    }

    void commaListsStoreTrimmedNames_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        // Both fields follow the same splitting and trimming rule and differ only in the key they
        // write.
        QTest::newRow("applications") << u"settingsExcludedApps"_s << keys::PRIVACY_EXCLUDED_APPS;
        QTest::newRow("patterns") << u"settingsCustomPatterns"_s << keys::PRIVACY_CUSTOM_PATTERNS;
    }
    // The button runs the window; it deletes itself once closed.
    void lockedNotesOpenFromTheirPage() {
        test::VaultFixture vault;
        FakeClipboard clipboard;
        SelfCopyGuard guard;
        NoteClipboard notes(clipboard, guard);
        // open() adds nothing but the database to the services, so this test puts its own set
        // together, with a vault and a note clipboard.
        SettingsServices services = fixture_->services();
        services.vault = &vault.vault();
        services.note_clipboard = &notes;
        window_ = std::make_unique<SettingsWindow>(fixture_->callbacks(), services);
        window_->show_section(u"vault"_s);
        window_->show();
        // A QPointer turns null when its object is destroyed, which is how the last check sees
        // that the window deleted itself.
        QPointer<VaultWindow> opened;
        bool tracked = false;
        test::DialogQueue answers({[&](QDialog* dialog) {
            opened = qobject_cast<VaultWindow*>(dialog);
            // This has to be recorded while the dialog is open, since vault_window() is null again
            // once it has closed.
            tracked = opened && window_->vault_window() == opened;
            dialog->close();
        }});
        test::button_named(window_.get(), u"settingsOpenVault"_s)->click();
        QTRY_VERIFY(answers.done());
        QVERIFY(tracked);
        QVERIFY(!window_->vault_window());
        // The window is forgotten as soon as it closes, but its deletion may need another turn of
        // the event loop, hence the retry here and not above.
        QTRY_VERIFY(!opened);
    }

    void commaListsStoreTrimmedNames() {
        QFETCH(QString, field);
        QFETCH(QString, key);
        open(u"privacy"_s);
        // The text splits into " KeePassXC ", blanks, " Terminal" and an empty end. Trimming
        // leaves two names and two empty pieces, which are dropped. setText alone is enough to
        // store, with no Enter or loss of focus.
        window_->findChild<QLineEdit*>(field)->setText(u" KeePassXC ,   , Terminal,"_s);
        QCOMPARE(fixture_->settings.get(key).toStringList(), (QStringList{u"KeePassXC"_s, u"Terminal"_s}));
    }

    // Every copy of the id goes; ids the page does not show stay.
    void patternSwitchesEditOnlyTheirOwnId() {
        fixture_->settings.set(keys::PRIVACY_ENABLED_PATTERNS, QStringList{u"email"_s, u"future_rule"_s, u"email"_s});
        open(u"privacy"_s);
        auto* email = window_->findChild<Toggle*>(u"settingsPattern_email"_s);
        QVERIFY(email->isChecked());
        email->click();
        QCOMPARE(fixture_->settings.get(keys::PRIVACY_ENABLED_PATTERNS).toStringList(), QStringList{u"future_rule"_s});
        // Switching a pattern on appends its id and keeps the order of the rest: [future_rule]
        // becomes [future_rule, jwt].
        window_->findChild<Toggle*>(u"settingsPattern_jwt"_s)->click();
        QCOMPARE(fixture_->settings.get(keys::PRIVACY_ENABLED_PATTERNS).toStringList(),
                 (QStringList{u"future_rule"_s, u"jwt"_s}));
    }

    // Rules are tried in order: the first refusal or match ends the test.
    void patternTester_data() {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // "^zzz" does not match "tok_42", so the second rule is tried and named. U+2066 and U+2069
        // isolate the rule as left-to-right text, so the direction of the sentence around it
        // cannot reorder its symbols.
        QTest::newRow("first match") << u"^zzz, tok_[0-9]+"_s << u"tok_42"_s
                                     << i18n::get(u"settings.privacy.regex_matches"_s, {{u"rule"_s, u"\u2066tok_[0-9]+\u2069"_s}});
        // (a+)+ nests one repetition in another, which can cost a backtracking matcher exponential
        // time. The refusal is reported although the next rule, "tok", would have matched.
        QTest::newRow("unsafe rule before a match") << u"(a+)+, tok"_s << u"tok"_s
                                                    << i18n::get(u"settings.privacy.regex_unsafe"_s);
        QTest::newRow("no match") << u"^zzz"_s << u"tok"_s << i18n::get(u"settings.privacy.regex_no_match"_s);
        // With no text to test, the result line is blank instead of saying "no match".
        QTest::newRow("empty text") << u"^zzz"_s << QString() << QString();
    }
    void patternTester() {
        QFETCH(QString, rules);
        QFETCH(QString, text);
        QFETCH(QString, result);
        open(u"privacy"_s);
        window_->findChild<QLineEdit*>(u"settingsCustomPatterns"_s)->setText(rules);
        auto* tester = window_->findChild<QLineEdit*>(u"settingsRegexTest"_s);
        // A first text makes the tester produce a result. Without it the "empty text" row would
        // set an empty field to empty, QLineEdit would signal no change, and the clearing of an
        // old result would go untested.
        tester->setText(u"x"_s);
        tester->setText(text);
        QCOMPARE(window_->findChild<QLabel*>(u"settingsRegexResult"_s)->text(), result);
    }

    void invalidPatternNamesTheError() {
        open(u"privacy"_s);
        window_->findChild<QLineEdit*>(u"settingsCustomPatterns"_s)->setText(u"(unclosed"_s);
        window_->findChild<QLineEdit*>(u"settingsRegexTest"_s)->setText(u"anything"_s);
        // The message is built with an empty error to get its fixed beginning. The shown text must
        // be longer than that, so an error was filled in, yet the test does not depend on its
        // wording. This relies on the error standing at the end of the message.
        const QString prefix = i18n::get(u"settings.privacy.regex_invalid"_s, {{u"error"_s, QString()}});
        const QString shown = window_->findChild<QLabel*>(u"settingsRegexResult"_s)->text();
        QVERIFY2(shown.startsWith(prefix) && shown.size() > prefix.size(), qPrintable(shown));
    }

    void lastSourceIsAddedOnce() {
        // The database has to exist before open(), which hands over whatever db_ holds at that
        // moment.
        with_database();
        AddItemOptions options;
        options.content_text = u"words"_s;
        options.source_app = u"KeePassXC"_s;
        db_->add_item(u"text"_s, 5, options);
        open(u"privacy"_s);
        auto* apps = window_->findChild<QLineEdit*>(u"settingsExcludedApps"_s);
        apps->setText(u"Terminal"_s);
        test::button_named(window_.get(), u"settingsAddLastSource"_s)->click();
        QCOMPARE(apps->text(), u"Terminal, KeePassXC"_s);
        apps->setText(u"keepassxc"_s);
        // The store is emptied behind the field's back. The click then finds the name already
        // listed, ignoring case, and leaves the text alone. An unchanged text signals nothing, so
        // the click itself has to store the list again.
        fixture_->settings.set(keys::PRIVACY_EXCLUDED_APPS, QStringList());
        test::button_named(window_.get(), u"settingsAddLastSource"_s)->click();
        QCOMPARE(apps->text(), u"keepassxc"_s);
        QCOMPARE(fixture_->settings.get(keys::PRIVACY_EXCLUDED_APPS).toStringList(), QStringList{u"keepassxc"_s});
    }

    void noKnownSourceSaysSo() {
        // No database was made, so the window gets a null one and there is no last source to
        // offer.
        open(u"privacy"_s);
        test::DialogQueue message({[](QDialog* dialog) { dialog->accept(); }});
        test::button_named(window_.get(), u"settingsAddLastSource"_s)->click();
        QTRY_VERIFY(message.done());
        QCOMPARE(message.shown.value(0).text, i18n::get(u"settings.privacy.no_source"_s));
    }

    void statisticsCountAndReset() {
        with_database();
        db_->record_privacy_stat(u"pattern"_s);
        db_->record_privacy_stat(u"pattern"_s);
        db_->record_privacy_stat(u"excluded_app"_s);
        open(u"privacy"_s);
        auto* line = window_->findChild<QLabel*>(u"settingsPrivacyStats"_s);
        // The count adds up the different reasons: two "pattern" records and one "excluded_app"
        // give 3.
        QCOMPARE(line->text(), i18n::get(u"settings.privacy.blocked_count"_s, {{u"count"_s, 3}}));
        // Each showing of the page counts again.
        db_->record_privacy_stat(u"pattern"_s);
        window_->show_section(u"about"_s);
        window_->show_section(u"privacy"_s);
        // The label found earlier is still in use, so the test also relies on the page being kept,
        // not rebuilt, while another one is shown.
        QCOMPARE(line->text(), i18n::get(u"settings.privacy.blocked_count"_s, {{u"count"_s, 4}}));
        test::button_named(window_.get(), u"settingsResetPrivacyStats"_s)->click();
        QCOMPARE(line->text(), i18n::get(u"settings.privacy.blocked_count"_s, {{u"count"_s, 0}}));
    }

    void clearingAsksFirst_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("call");
        QTest::newRow("history") << u"settingsClearHistory"_s << u"settings.clear_history_title"_s << u"clear_history"_s;
        QTest::newRow("pinned") << u"settingsClearPinned"_s << u"settings.clear_pinned_title"_s << u"clear_pinned"_s;
    }
    void clearingAsksFirst() {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, call);
        open(u"privacy"_s);
        auto yes = [](QDialog* dialog) { dialog->findChild<QPushButton*>(u"quarloConfirmButton"_s)->click(); };
        // The queue answers in order: the first question is declined, the second confirmed through
        // its own button.
        test::DialogQueue answers({[](QDialog* dialog) { dialog->reject(); }, yes});
        test::button_named(window_.get(), button)->click();
        // Waiting for one shown dialog, not for done(), allows a look at the log between the two
        // answers. It must still be empty after the refusal.
        QTRY_VERIFY(answers.shown.size() == 1);
        QVERIFY(fixture_->log.isEmpty());
        test::button_named(window_.get(), button)->click();
        QTRY_VERIFY(answers.done());
        QCOMPARE(answers.shown.value(1).title, i18n::get(title));
        QCOMPARE(fixture_->log, QStringList{call});
    }

    // The same two buttons serve here; the title and call columns are not fetched.
    void aRunningClearBlocksAnother_data() { clearingAsksFirst_data(); }
    void aRunningClearBlocksAnother() {
        QFETCH(QString, button);
        // Running before the page is built: its buttons come up off.
        open(u"about"_s);
        window_->set_clearing(true);
        window_->show_section(u"privacy"_s);
        QPushButton* clear = test::button_named(window_.get(), button);
        QVERIFY(!clear->isEnabled());
        // This time the page is already built, so the change has to reach its existing buttons.
        window_->set_clearing(false);
        QVERIFY(clear->isEnabled());
        // One starts from the tray while the question is open: the yes starts no second one.
        test::DialogQueue answers({[this](QDialog* dialog) {
            window_->set_clearing(true);
            dialog->findChild<QPushButton*>(u"quarloConfirmButton"_s)->click();
        }});
        clear->click();
        QTRY_VERIFY(answers.done());
        // The state checked at the click is outdated by the time the answer comes, so it has to be
        // checked again after the yes. The button stays off because the other clear is still
        // running.
        QVERIFY(fixture_->log.isEmpty());
        QVERIFY(!clear->isEnabled());
    }

    void resetEverythingNeedsItsOwnButton() {
        open(u"privacy"_s);
        // The first opening is cancelled and the second confirmed. Both buttons have names of
        // their own, so the lookup used for the ordinary confirmation does not find them.
        test::DialogQueue answers({[](QDialog* dialog) {
                                       dialog->findChild<QPushButton*>(u"resetEverythingCancel"_s)->click();
                                   },
                                   [](QDialog* dialog) {
                                       QCOMPARE(dialog->property("geometryKey").toString(), u"ResetEverythingDialog"_s);
                                       QVERIFY(dialog->width() >= 420 && dialog->width() <= 600);
                                       dialog->findChild<QPushButton*>(u"resetEverythingConfirm"_s)->click();
                                   }});
        test::button_named(window_.get(), u"settingsResetEverything"_s)->click();
        QTRY_VERIFY(answers.shown.size() == 1);
        QVERIFY(fixture_->log.isEmpty());
        test::button_named(window_.get(), u"settingsResetEverything"_s)->click();
        QTRY_VERIFY(answers.done());
        QCOMPARE(fixture_->log, QStringList{u"reset_everything"_s});
        // The wording comes from a static function, so it can be checked without opening the
        // dialog again.
        const QString body = ResetEverythingDialog::body_text();
        QVERIFY(body.contains(u"Backups in your backup folder are kept."_s));
        QVERIFY(body.contains(u"   \u2022  All temporary files"_s));
    }

private:
    // Call this before open(). Tests that leave it out run with a null database.
    void with_database() {
        db_ = std::make_unique<Database>(fixture_->env.path(u"data/data.db"_s), fixture_->settings, system_clock());
        db_->init_db();
    }

    // Replaces any window from before. The page is selected before the window is shown.
    void open(const QString& page) {
        SettingsServices services = fixture_->services();
        services.db = db_.get();
        window_ = std::make_unique<SettingsWindow>(fixture_->callbacks(), services);
        window_->show_section(page);
        window_->show();
    }

    // Members are destroyed from the last to the first, so this order matches cleanup(): window,
    // database, fixture.
    std::unique_ptr<test::SettingsFixture> fixture_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<SettingsWindow> window_;
};

}  // namespace test_settings_privacy_pages

QUARLO_TEST_MAIN(test_settings_privacy_pages::TestSettingsPrivacyPages)
#include "test_settings_privacy_pages.moc"
