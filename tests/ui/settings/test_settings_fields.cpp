// The text fields, number boxes and choice lists of every page: what Enter does in them, and
// what becomes of a number typed beyond a field's range or off its steps.

#include "core/store/database.h"
#include "settings_fixture.h"
#include "ui/kit/bounded_spin_box.h"
#include "utils/manual_clock.h"
#include "utils/settings_keys.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include "support/test_suite.h"

namespace test_settings_fields {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

// Types into one field of a freshly opened SettingsWindow per data row, then reads the widget, its
// hint and the settings back. Qt Test calls init() and cleanup() around each row, so no stored
// value or window carries over to the next. The row's test body calls open() itself, after any
// settings the page should start from are written.
class TestSettingsFields : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        // The hints are compared with English literals further down, so the language is fixed
        // here.
        i18n::init(paths::locale_dir(), u"en"_s);
        fixture_ = std::make_unique<test::SettingsFixture>();
        // The storage limit's box is there only with a store, and takes typing only when on.
        db_ = std::make_unique<Database>(fixture_->env.path(u"data/data.db"_s), fixture_->settings, clock_);
        db_->init_db();
        // Written before open() constructs the window, so the page is built with the limit already
        // on.
        fixture_->settings.set(keys::STORAGE_QUOTA_ENABLED, true);
    }
    void cleanup() {
        // Taken down in reverse order of making: the window holds a bare pointer to the database,
        // and the database was made with the fixture's settings.
        window_.reset();
        db_.reset();
        fixture_.reset();
    }

    // Enter applies the field as leaving it does and the page stays: the dialog never clicks
    // its default button, the sidebar's first, for it.
    void enterAppliesAFieldAndStaysOnItsPage_data() {
        // An empty "typed" sends no characters, so such a row presses Enter alone. An empty "key"
        // ends the row after the check of the page.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        // Invalid: Enter stores nothing, as leaving the field stores nothing.
        QTest::addColumn<QVariant>("stored");
        // A default-made QVariant is invalid, which the test body reads as "the key must be
        // absent".
        const QVariant nothing;
        QTest::newRow("window: density") << u"window"_s << u"settingsDensity"_s << QString() << keys::UI_DENSITY << nothing;
        QTest::newRow("window: grouping")
            << u"window"_s << u"settingsGrouping"_s << QString() << keys::HISTORY_GROUP_MODE << nothing;
        // The shortcut rows type a complete combination, yet Enter must not store it.
        QTest::newRow("stack: paste next")
            << u"stack"_s << u"settingsStackHotkey"_s << u"ctrl+alt+k"_s << keys::STACK_HOTKEY << nothing;
        QTest::newRow("stack: restart") << u"stack"_s << u"settingsStackHotkey_restart"_s << u"ctrl+alt+j"_s
                                        << keys::STACK_RESTART_HOTKEY << nothing;
        QTest::newRow("stack: previous") << u"stack"_s << u"settingsStackHotkey_previous"_s << u"ctrl+alt+h"_s
                                         << keys::STACK_PREVIOUS_HOTKEY << nothing;
        QTest::newRow("stack: skip") << u"stack"_s << u"settingsStackHotkey_skip"_s << u"ctrl+alt+l"_s
                                     << keys::STACK_SKIP_HOTKEY << nothing;
        // 5000 lies within the range and on a step of 100, so it is stored unchanged.
        QTest::newRow("history: size")
            << u"history"_s << u"settingsMaxItems"_s << u"5000"_s << keys::HISTORY_MAX_ITEMS << QVariant(5000);
        QTest::newRow("smart cleanup: minimum length") << u"smart_cleanup"_s << u"settingsMinTextLength"_s << u"12"_s
                                                        << keys::SMART_MIN_TEXT_LENGTH << QVariant(12);
        QTest::newRow("storage: limit")
            << u"storage"_s << u"settingsQuotaMb"_s << u"2048"_s << keys::STORAGE_QUOTA_MB << QVariant(2048);
        // 48 and 10 are allowed values too, but these two fields do not write their keys by
        // themselves, so nothing may be stored.
        QTest::newRow("backup: interval")
            << u"backup"_s << u"settingsBackupHours"_s << u"48"_s << keys::BACKUP_HOURS << nothing;
        QTest::newRow("backup: to keep") << u"backup"_s << u"settingsBackupKeep"_s << u"10"_s << keys::BACKUP_KEEP << nothing;
        QTest::newRow("locked notes: lock after")
            << u"vault"_s << u"settingsVaultAutoLock"_s << QString() << keys::VAULT_AUTO_LOCK_SECONDS << nothing;
        QTest::newRow("locked notes: clear delay") << u"vault"_s << u"settingsVaultClearDelay"_s << QString()
                                                   << keys::VAULT_CLEAR_CLIPBOARD_SECONDS << nothing;
        // The text is split at the comma and the space after it dropped: "Vault, Bank" becomes two
        // entries.
        QTest::newRow("privacy: excluded apps") << u"privacy"_s << u"settingsExcludedApps"_s << u"Vault, Bank"_s
                                                << keys::PRIVACY_EXCLUDED_APPS
                                                << QVariant(QStringList{u"Vault"_s, u"Bank"_s});
        // The doubled backslash is C++ escaping; the keys typed are ^pin-\d+$, stored as a list of
        // one pattern.
        QTest::newRow("privacy: custom patterns") << u"privacy"_s << u"settingsCustomPatterns"_s << u"^pin-\\d+$"_s
                                                  << keys::PRIVACY_CUSTOM_PATTERNS << QVariant(QStringList{u"^pin-\\d+$"_s});
        // This field has no key of its own, so just the page is checked.
        QTest::newRow("privacy: pattern test") << u"privacy"_s << u"settingsRegexTest"_s << u"pin-42"_s << QString() << nothing;
        QTest::newRow("file clipboard: snapshot limit")
            << u"file_clipboard"_s << u"settingsSnapshotLimit"_s << QString() << keys::FILE_SNAPSHOT_LIMIT_MB << nothing;
    }
    void enterAppliesAFieldAndStaysOnItsPage() {
        QFETCH(QString, page);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        open(page);
        // Looked up as a plain QWidget, since the rows name widgets of several classes.
        auto* widget = window_->findChild<QWidget*>(field);
        QVERIFY2(widget, qPrintable(field));
        widget->setFocus();
        // Selecting the present text makes the typed keys replace it instead of adding to it. A
        // widget that is neither a line edit nor a spin box needs no selection.
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            edit->selectAll();
        else if (auto* box = qobject_cast<QAbstractSpinBox*>(widget))
            box->selectAll();
        QTest::keyClicks(widget, typed);
        QTest::keyClick(widget, Qt::Key_Return);
        // A click on a sidebar button would have switched the section, which is how a stray
        // default button shows up here.
        QCOMPARE(window_->current_section(), SettingsWindow::section_index(page));
        if (key.isEmpty())
            return;
        // Asks whether the key is present at all, not what value reading it gives.
        if (!stored.isValid())
            QVERIFY2(!fixture_->settings.all().contains(key), qPrintable(key));
        else if (stored.typeId() == QMetaType::QStringList)
            QCOMPARE(fixture_->settings.get(key).toStringList(), stored.toStringList());
        else
            QCOMPARE(fixture_->settings.get(key), stored);
    }

    // A typed number outside a field's range or steps becomes the nearest allowed one, with a
    // line beside the field that says so; the field stores that value, never its previous
    // one or the default. Moving on from it clears the line.
    void typedNumbersAreHeldToTheirField_data() {
        // "held" is the number the field must end with, and an empty "hint" means the line beside
        // it must stay hidden.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("leave");  // ends editing by leaving the field, not by Enter
        QTest::addColumn<int>("held");
        QTest::addColumn<QString>("key");  // empty: the field stores nothing by itself
        QTest::addColumn<QString>("hint");
        // Wraps a value in U+2066 and U+2069, the left-to-right isolate and its end, as the hint
        // does, so that numbers and units keep their order within right-to-left text.
        const auto run = [](const char* text) -> QString { return u'\u2066' + QString::fromLatin1(text) + u'\u2069'; };
        // Only the history size has steps to mention. Its full hint for a typed 50 reads: Set to
        // 100 (allowed: 100 to 100000, in steps of 100).
        const QString history_steps = u" (allowed: "_s + run("100") + u" to "_s + run("100000") + u", in steps of 100)."_s;
        // The unit stands inside the isolate, together with its number.
        const QString quota_range = u" (allowed: "_s + run("100 MB") + u" to "_s + run("102400 MB") + u")."_s;
        QTest::newRow("history size below its range") << u"history"_s << u"settingsMaxItems"_s << u"50"_s << false << 100
                                                      << keys::HISTORY_MAX_ITEMS << u"Set to "_s + run("100") + history_steps;
        QTest::newRow("history size above its range, left")
            << u"history"_s << u"settingsMaxItems"_s << u"999999"_s << true << 100000 << keys::HISTORY_MAX_ITEMS
            << u"Set to "_s + run("100000") + history_steps;
        // 1250 is exactly halfway between 1200 and 1300, and the tie goes up.
        QTest::newRow("history size off its steps") << u"history"_s << u"settingsMaxItems"_s << u"1250"_s << false << 1300
                                                    << keys::HISTORY_MAX_ITEMS << u"Set to "_s + run("1300") + history_steps;
        // 4200 is 42 steps of 100, so nothing is changed and no hint appears.
        QTest::newRow("history size on its steps")
            << u"history"_s << u"settingsMaxItems"_s << u"4200"_s << false << 4200 << keys::HISTORY_MAX_ITEMS << QString();
        QTest::newRow("minimum length above its range")
            << u"smart_cleanup"_s << u"settingsMinTextLength"_s << u"900"_s << false << 500 << keys::SMART_MIN_TEXT_LENGTH
            << u"Set to "_s + run("500") + u" (allowed: "_s + run("0") + u" to "_s + run("500") + u")."_s;
        // The number is typed without its unit, while the hint shows it with MB.
        QTest::newRow("storage limit below its range") << u"storage"_s << u"settingsQuotaMb"_s << u"50"_s << false << 100
                                                       << keys::STORAGE_QUOTA_MB << u"Set to "_s + run("100 MB") + quota_range;
        QTest::newRow("storage limit above its range, left")
            << u"storage"_s << u"settingsQuotaMb"_s << u"999999"_s << true << 102400 << keys::STORAGE_QUOTA_MB
            << u"Set to "_s + run("102400 MB") + quota_range;
        // The key is empty for the backup fields, so the value in the box is checked but not the
        // settings.
        QTest::newRow("backup interval above its range")
            << u"backup"_s << u"settingsBackupHours"_s << u"500"_s << false << 168 << QString()
            << u"Set to "_s + run("168") + u" (allowed: "_s + run("1") + u" to "_s + run("168") + u")."_s;
        // Zero is held to the minimum of 1 like any other number below the range.
        QTest::newRow("backup interval of zero") << u"backup"_s << u"settingsBackupHours"_s << u"0"_s << false << 1
                                                 << QString()
                                                 << u"Set to "_s + run("1") + u" (allowed: "_s + run("1") + u" to "_s +
                                                        run("168") + u")."_s;
        QTest::newRow("backups to keep above their range")
            << u"backup"_s << u"settingsBackupKeep"_s << u"50"_s << false << 30 << QString()
            << u"Set to "_s + run("30") + u" (allowed: "_s + run("1") + u" to "_s + run("30") + u")."_s;
    }
    void typedNumbersAreHeldToTheirField() {
        QFETCH(QString, page);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, leave);
        QFETCH(int, held);
        QFETCH(QString, key);
        QFETCH(QString, hint);
        // Values other than the defaults, so that neither can pass for the held one.
        fixture_->settings.update({{keys::HISTORY_MAX_ITEMS, 3000},
                                   {keys::SMART_MIN_TEXT_LENGTH, 7},
                                   {keys::STORAGE_QUOTA_MB, 2000},
                                   {keys::BACKUP_HOURS, 12},
                                   {keys::BACKUP_KEEP, 5}});
        // Opened after the update, so the window is built over these values.
        open(page);
        auto* box = window_->findChild<BoundedSpinBox*>(field);
        QVERIFY2(box, qPrintable(field));
        // The hint label is found by the field's name plus "Hint", for example
        // settingsMaxItemsHint; a renamed field has to keep the pair together.
        auto* line = window_->findChild<QLabel*>(field + u"Hint"_s);
        QVERIFY(line);
        // isHidden() tells whether the label itself was hidden, whatever the state of its parents.
        QVERIFY(line->isHidden());
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        if (leave) {
            // The event is sent straight to the box, so the row does not depend on the window
            // system moving the focus. sendEvent() delivers it before returning and takes no
            // ownership, so it can live on the stack.
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(box, &out);
        } else {
            QTest::keyClick(box, Qt::Key_Return);
        }
        QCOMPARE(box->value(), held);
        // The text must be rewritten as well, or the box would hold 100 while still showing the
        // typed 50.
        QCOMPARE(box->text(), box->shown_text(held));
        if (!key.isEmpty())
            QCOMPARE(fixture_->settings.get(key).toInt(), held);
        QCOMPARE(line->isHidden(), hint.isEmpty());
        if (hint.isEmpty())
            return;
        QCOMPARE(line->text(), hint);
        // The step must really change the value, so it goes up from the minimum and down from
        // anywhere else: 100 in the history size steps up, 100000 steps down.
        box->stepBy(held == box->minimum() ? 1 : -1);
        QVERIFY(line->isHidden());
    }

private:
    // Returns void because QVERIFY leaves a function with a plain return.
    void open(const QString& page) {
        SettingsServices services = fixture_->services();
        // The database is lent; db_ keeps the ownership and has to outlive the window.
        services.db = db_.get();
        window_ = std::make_unique<SettingsWindow>(fixture_->callbacks(), services);
        window_->show_section(page);
        // Shown, as the dialog picks its default button only then.
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    // Declared first and so destroyed last, after the members that are built on it.
    std::unique_ptr<test::SettingsFixture> fixture_;
    // A fixed time, so the database does not run on the machine's clock. It stands before db_ to
    // outlive it.
    ManualClock clock_{QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC)};
    std::unique_ptr<Database> db_;
    std::unique_ptr<SettingsWindow> window_;
};

}  // namespace test_settings_fields

// The moc output included below it is needed because the Q_OBJECT class is defined in a .cpp file.
QUARLO_TEST_MAIN(test_settings_fields::TestSettingsFields)
#include "test_settings_fields.moc"
