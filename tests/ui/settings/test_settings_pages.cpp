// The behaviour pages: languages, hotkey capture, the Window page's switches, the Clipboard
// Stack's all-or-nothing Apply and the History page's delayed apply.

#include "settings_fixture.h"
#include "support/dialog_hand.h"
#include "ui/kit/no_wheel_combo_box.h"
#include "ui/kit/no_wheel_spin_box.h"
#include "ui/kit/palette.h"
#include "ui/settings/captured_hotkey.h"
#include "ui/settings/history_settings_page.h"
#include "ui/settings/toggle.h"
#include "utils/settings_keys.h"
#include "utils/runtime.h"

#include <QApplication>
#include <QGlyphRun>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextLayout>
#include <QtTest>
#include "support/test_suite.h"

namespace test_settings_pages {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

// Drives the settings window through its own widgets and checks three results: the stored
// settings, the labels and the fixture's log of callbacks. A log entry is an action, often
// followed by its value, such as "panel:ctrl+space" or "cleanup:48:0". Tests that need special
// starting settings or refused hotkeys put them into the fixture before they build the window.
// Refused hotkeys still appear in the log, so it shows what was tried as well as what worked.
class TestSettingsPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before each test and each data row, so no log entry or setting carries
    // over. English is set because several tests compare literal texts such as "Cancel" and "OFF".
    void init() {
        i18n::init(paths::locale_dir(), u"en"_s);
        fixture_ = std::make_unique<test::SettingsFixture>();
    }
    // A test's window is a local and is gone by the time this runs, so the fixture outlives the
    // window that uses it.
    void cleanup() { fixture_.reset(); }

    // Two columns use an empty value as a signal: 0 in "unshifted" means that no unshifted key is
    // known, and an empty "text" means that the key yields no hotkey and the capture goes on.
    void keyNames_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("unshifted");
        QTest::addColumn<QString>("text");
        const int ctrl_alt = int(Qt::ControlModifier | Qt::AltModifier);
        QTest::newRow("ctrl+alt+r") << int(Qt::Key_R) << ctrl_alt << 0 << u"ctrl+alt+r"_s;
        QTest::newRow("f5 alone") << int(Qt::Key_F5) << 0 << 0 << u"f5"_s;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << 0 << u"pagedown"_s;
        // The two paging keys are not named alike: this one is "pgup", while the row above expects
        // "pagedown".
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << 0 << u"pgup"_s;
        QTest::newRow("insert") << int(Qt::Key_Insert) << 0 << 0 << u"insert"_s;
        QTest::newRow("print") << int(Qt::Key_Print) << 0 << 0 << u"printscreen"_s;
        QTest::newRow("ctrl+space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << 0 << u"ctrl+space"_s;
        // With Shift held, the key arrives as the exclamation mark. The unshifted key, 1, supplies
        // the name, so the result is "ctrl+shift+1".
        QTest::newRow("shifted digit") << int(Qt::Key_Exclam) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                       << int(Qt::Key_1) << u"ctrl+shift+1"_s;
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, which has to come out as plain
        // "tab" with its modifier.
        QTest::newRow("backtab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 0 << u"shift+tab"_s;
        // Meta is dropped and the rest is kept, so Meta+Alt+V becomes "alt+v" and is not rejected.
        QTest::newRow("meta is not recorded") << int(Qt::Key_V) << int(Qt::MetaModifier | Qt::AltModifier) << 0
                                              << u"alt+v"_s;
        QTest::newRow("escape waits") << int(Qt::Key_Escape) << 0 << 0 << QString();
        QTest::newRow("super alone waits") << int(Qt::Key_Super_L) << int(Qt::MetaModifier) << 0 << QString();
        QTest::newRow("altgr alone waits") << int(Qt::Key_AltGr) << 0 << 0 << QString();
        QTest::newRow("hyper alone waits") << int(Qt::Key_Hyper_L) << 0 << 0 << QString();
        // A modifier key can arrive with its own flag already set. That must not count as a
        // finished combination.
        QTest::newRow("control alone waits") << int(Qt::Key_Control) << int(Qt::ControlModifier) << 0 << QString();
    }
    void keyNames() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, unshifted);
        QFETCH(QString, text);
        const std::optional<QString> got = captured_hotkey_text(
            key, Qt::KeyboardModifiers(modifiers), unshifted ? std::optional<int>(unshifted) : std::nullopt);
        // A missing result turns into an empty string here, which is what the waiting rows expect.
        QCOMPARE(got.value_or(QString()), text);
    }

    // Follows one capture from start to end: the button starts it, keys that cannot finish it are
    // ignored, and Ctrl+Space is registered, stored and shown in capitals.
    void captureStoresARegisteredHotkey() {
        auto window = fixture_->window();
        window->show_section(u"hotkey"_s);
        window->show();
        auto* change = test::button_named(window.get(), u"settingsHotkeyChange"_s);
        auto* display = window->findChild<QLabel*>(u"settingsHotkeyDisplay"_s);
        QCOMPARE(display->text(), u"ALT+V"_s);
        change->click();
        QVERIFY(window->capturing());
        QCOMPARE(display->text(), u"Press keys…"_s);
        // The same button starts and cancels a capture, so its text has to change with the state.
        QCOMPARE(change->text(), u"Cancel"_s);
        // Neither Escape nor a lone modifier ends the capture or closes the window.
        QTest::keyClick(change, Qt::Key_Escape);
        QTest::keyClick(change, Qt::Key_Control, Qt::ControlModifier);
        QVERIFY(window->capturing());
        QVERIFY(window->isVisible());
        // Space goes to the capture, not to the focused button.
        QTest::keyClick(change, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(!window->capturing());
        // Exactly one entry shows that Escape and the lone Control were never offered for
        // registration.
        QCOMPARE(fixture_->log, QStringList({u"panel:ctrl+space"_s}));
        QCOMPARE(fixture_->settings.get(keys::HOTKEY).toString(), u"ctrl+space"_s);
        QCOMPARE(display->text(), u"CTRL+SPACE"_s);
        QCOMPARE(change->text(), u"Change"_s);
    }

    // These keys normally have a job in a dialog: Tab moves the focus and Return can press a
    // button. Return is recorded as "return", although the row is called "enter".
    void tabAndEnterReachTheCapture_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("tab") << int(Qt::Key_Tab) << u"tab"_s;
        QTest::newRow("enter") << int(Qt::Key_Return) << u"return"_s;
    }
    void tabAndEnterReachTheCapture() {
        QFETCH(int, key);
        QFETCH(QString, text);
        auto window = fixture_->window();
        window->show_section(u"hotkey"_s);
        window->show();
        auto* change = test::button_named(window.get(), u"settingsHotkeyChange"_s);
        change->click();
        // The focus is noted after the click, which may move it itself, so the later comparison
        // sees only what the captured key did.
        QWidget* focused_before = QApplication::focusWidget();
        // The key goes to the focused widget, as a real key press would. If nothing has the focus,
        // the window itself gets it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key(key));
        QCOMPARE(fixture_->log, QStringList({u"panel:"_s + text}));
        QCOMPARE(QApplication::focusWidget(), focused_before);
        QVERIFY(window->isVisible());
    }

    // Covers both ways to a new hotkey, capture and reset. Each is first refused, which must leave
    // the stored value alone, and then the reset is repeated with the refusals lifted.
    void aRefusedHotkeyIsNeverStored() {
        fixture_->refused.insert(u"panel:ctrl+alt+k"_s);
        fixture_->refused.insert(u"panel:alt+v"_s);
        // The stored hotkey differs from the default "alt+v", so a kept value can be told from one
        // that was reset.
        fixture_->settings.set(keys::HOTKEY, u"ctrl+q"_s);
        auto window = fixture_->window();
        window->show_section(u"hotkey"_s);
        window->show();
        test::button_named(window.get(), u"settingsHotkeyChange"_s)->click();
        QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        auto* status = window->findChild<QLabel*>(u"settingsHotkeyStatus"_s);
        QCOMPARE(status->text(), i18n::get(u"settings.hotkey.registration_failed"_s));
        QCOMPARE(window->findChild<QLabel*>(u"settingsHotkeyDisplay"_s)->text(), u"CTRL+Q"_s);
        QVERIFY(!window->capturing());
        test::button_named(window.get(), u"settingsHotkeyReset"_s)->click();
        QCOMPARE(fixture_->settings.get(keys::HOTKEY).toString(), u"ctrl+q"_s);
        // Both refused hotkeys were really tried, once each, and the old one was not registered
        // again afterwards.
        QCOMPARE(fixture_->log, QStringList({u"panel:ctrl+alt+k"_s, u"panel:alt+v"_s}));
        fixture_->refused.clear();
        // Known text in the label makes sure that the empty status below comes from the successful
        // reset.
        status->setText(u"x"_s);
        test::button_named(window.get(), u"settingsHotkeyReset"_s)->click();
        QCOMPARE(fixture_->settings.get(keys::HOTKEY).toString(), u"alt+v"_s);
        QCOMPARE(status->text(), QString());
    }

    // The keyboard grab follows the window's visibility while the capture itself goes on: hiding
    // gives the grab up, showing takes it back, and only the second click on the button ends the
    // capture.
    void hidingReleasesTheKeyboard() {
        auto window = fixture_->window();
        window->show_section(u"hotkey"_s);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        test::button_named(window.get(), u"settingsHotkeyChange"_s)->click();
        QCOMPARE(QWidget::keyboardGrabber(), window.get());
        window->hide();
        QCOMPARE(QWidget::keyboardGrabber(), nullptr);
        window->show();
        QCOMPARE(QWidget::keyboardGrabber(), window.get());
        // The button acts as Cancel at this point, so this click must release the grab without
        // storing a hotkey.
        test::button_named(window.get(), u"settingsHotkeyChange"_s)->click();
        QCOMPARE(QWidget::keyboardGrabber(), nullptr);
        QVERIFY(!window->capturing());
    }

    // Each row pairs a settings key with the name its callback writes to the log. A switch that
    // starts off must store true and log, for example, "cursor:1"; one that starts on must store
    // false and log "cursor:0".
    void windowSwitchesStoreAndCallBack() {
        auto window = fixture_->window();
        window->show_section(u"window"_s);
        const std::pair<QString, QString> rows[] = {{keys::OPEN_AT_CURSOR, u"cursor"_s},
                                                    {keys::CLOSE_AFTER_COPY, u"close_after_copy"_s},
                                                    {keys::PROMOTE_COPIED_TO_TOP, u"promote"_s},
                                                    {keys::ALWAYS_ON_TOP, u"on_top"_s},
                                                    {keys::CLOSE_ON_OUTSIDE_CLICK, u"outside"_s}};
        for (const auto& [key, name] : rows) {
            // The switch's object name is built from the settings key, so renaming a key also
            // changes the name to look up.
            auto* toggle = window->findChild<Toggle*>(u"settingsToggle_"_s + key);
            QVERIFY2(toggle, qPrintable(key));
            // The starting state is read from the switch, so the test does not depend on the
            // default of each setting.
            const bool before = toggle->isChecked();
            toggle->click();
            QCOMPARE(fixture_->settings.get(key).toBool(), !before);
            QCOMPARE(fixture_->log.last(), name + u':' + QString::number(!before));
        }
    }

    // Three clicks take the switch through on, off and a failed on. In the first two the autostart
    // entry follows the switch; in the last the switch has to follow the entry, which could not be
    // written.
    void startAtLoginWritesTheEntryOrPutsTheSwitchBack() {
        fixture_->settings.set(keys::STARTUP_ENABLED, false);
        auto window = fixture_->window();
        window->show_section(u"window"_s);
        auto* toggle = window->findChild<Toggle*>(u"settingsToggle_startup_enabled"_s);
        QVERIFY(!toggle->isChecked());
        toggle->click();
        QVERIFY(fixture_->autostart.entry.has_value());
        QCOMPARE(fixture_->autostart.entry->arguments, startup_shortcut_details().arguments);
        QCOMPARE(fixture_->settings.get(keys::STARTUP_ENABLED).toBool(), true);
        QCOMPARE(fixture_->log.last(), u"startup:1"_s);
        toggle->click();
        QVERIFY(!fixture_->autostart.entry.has_value());

        fixture_->autostart.fail_writes = true;
        int messages = 0;
        // The hand is in place before the click, because the failed write brings up a dialog
        // during it. Counting the calls shows that the user is told once only.
        test::DialogHand hand([&](QDialog* dialog) {
            ++messages;
            dialog->reject();
        });
        toggle->click();
        QVERIFY(hand.seen());
        QCOMPARE(messages, 1);
        QVERIFY(!toggle->isChecked());
        // The switch also shows its state as text, so putting it back has to restore the caption
        // along with the checked state.
        QCOMPARE(toggle->text(), u"OFF"_s);
        QCOMPARE(fixture_->settings.get(keys::STARTUP_ENABLED).toBool(), false);
    }

    // An unknown stored density selects the first entry, and building the page must not report
    // that as a change. Both boxes report through the same callback, which is why the log ends
    // with two equal entries.
    void appearanceBoxesStoreTheirValue() {
        fixture_->settings.set(keys::UI_DENSITY, u"nonsense"_s);
        auto window = fixture_->window();
        window->show_section(u"window"_s);
        auto* density = window->findChild<NoWheelComboBox*>(u"settingsDensity"_s);
        QCOMPARE(density->currentIndex(), 0);
        QVERIFY(fixture_->log.isEmpty());
        density->setCurrentIndex(2);
        QCOMPARE(fixture_->settings.get(keys::UI_DENSITY).toString(), u"compact"_s);
        window->findChild<NoWheelComboBox*>(u"settingsGrouping"_s)->setCurrentIndex(2);
        QCOMPARE(fixture_->settings.get(keys::HISTORY_GROUP_MODE).toString(), u"date"_s);
        QCOMPARE(fixture_->log, QStringList({u"appearance"_s, u"appearance"_s}));
    }

    // One refused hotkey undoes the whole Apply. Stack, restart and previous are accepted and skip
    // is refused; then the stack hotkey is put back first, followed by previous and restart, the
    // reverse of the order in which those two were registered. Skip never took effect, so it gets
    // no restoring call.
    void stackApplyRollsBackInReverse() {
        // The stack hotkey is set to something other than its default and "previous" is switched
        // on, so the restoring calls must use the stored values: "stack:ctrl+alt+p:1" and
        // "previous:ctrl+alt+left:1".
        fixture_->settings.update({{keys::STACK_HOTKEY, u"ctrl+alt+p"_s}, {keys::STACK_PREVIOUS_HOTKEY_ENABLED, true}});
        fixture_->refused.insert(u"skip:ctrl+alt+s"_s);
        auto window = fixture_->window();
        window->show_section(u"stack"_s);
        // The page is fetched by its index, 3, which has to match the section named "stack" above.
        QWidget* page = window->section_page(3);
        page->findChild<QLineEdit*>(u"settingsStackHotkey"_s)->setText(u" Ctrl+Alt+N "_s);
        page->findChild<QLineEdit*>(u"settingsStackHotkey_restart"_s)->setText(u"ctrl+alt+1"_s);
        page->findChild<QLineEdit*>(u"settingsStackHotkey_previous"_s)->setText(u"ctrl+alt+2"_s);
        page->findChild<QLineEdit*>(u"settingsStackHotkey_skip"_s)->setText(u"ctrl+alt+s"_s);
        // Skip is off at the start. Switching it on makes Apply try its hotkey, which is the one
        // the fixture refuses.
        page->findChild<Toggle*>(u"settingsStackToggle_skip"_s)->click();
        // Taken after the edits and just before Apply, so the comparison below shows that a failed
        // Apply stores nothing.
        const QVariantMap before = fixture_->settings.all();
        test::button_named(page, u"settingsStackApply"_s)->click();
        QCOMPARE(fixture_->log, QStringList({u"stack:ctrl+alt+n:1"_s, u"restart:ctrl+alt+1:1"_s,
                                             u"previous:ctrl+alt+2:1"_s, u"skip:ctrl+alt+s:1"_s,
                                             u"stack:ctrl+alt+p:1"_s, u"previous:ctrl+alt+left:1"_s,
                                             u"restart:ctrl+alt+r:1"_s}));
        QCOMPARE(fixture_->settings.all(), before);
        // The fields and the switch also return to the stored values, so what the user typed is
        // dropped.
        QCOMPARE(page->findChild<QLineEdit*>(u"settingsStackHotkey"_s)->text(), u"ctrl+alt+p"_s);
        QCOMPARE(page->findChild<QLineEdit*>(u"settingsStackHotkey_skip"_s)->text(), u"ctrl+alt+right"_s);
        QVERIFY(!page->findChild<Toggle*>(u"settingsStackToggle_skip"_s)->isChecked());
        QCOMPARE(page->findChild<QLabel*>(u"settingsStackStatus"_s)->text(),
                 i18n::get(u"settings.stack.registration_failed"_s));
    }

    // The panel's own hotkey, in any spelling, is named as the clash before the system is
    // asked; a switched-off field holding it is none.
    void stackHotkeyEqualToThePanelsNamesThePanel_data() {
        // The rows collide with "alt+v", the panel's hotkey when none is stored. The skip row
        // passes because its switch is off by default.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("clash");
        QTest::newRow("paste next") << u"settingsStackHotkey"_s << u" Alt+V "_s << true;
        QTest::newRow("start over") << u"settingsStackHotkey_restart"_s << u"alt+v"_s << true;
        QTest::newRow("skip, switched off") << u"settingsStackHotkey_skip"_s << u"alt+v"_s << false;
    }
    void stackHotkeyEqualToThePanelsNamesThePanel() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, clash);
        auto window = fixture_->window();
        window->show_section(u"stack"_s);
        QWidget* page = window->section_page(3);
        page->findChild<QLineEdit*>(field)->setText(text);
        const QVariantMap before = fixture_->settings.all();
        test::button_named(page, u"settingsStackApply"_s)->click();
        const QString status = page->findChild<QLabel*>(u"settingsStackStatus"_s)->text();
        // Without a clash, Apply runs to its end and reports success, so the checks for an
        // untouched state below do not apply.
        if (!clash) {
            QCOMPARE(status, i18n::get(u"settings.stack.saved"_s));
            return;
        }
        QCOMPARE(status, i18n::get(u"settings.stack.panel_hotkey_clash"_s, {{u"hotkey"_s, u"ALT+V"_s}}));
        // The comparison above would also hold for a message that has no place for the hotkey.
        // This one proves that the user gets to see it.
        QVERIFY(status.contains(u"ALT+V"_s));
        // An empty log means that the clash was found before any registration, so there is nothing
        // to roll back.
        QVERIFY(fixture_->log.isEmpty());
        QCOMPARE(fixture_->settings.all(), before);
    }

    // Normalising affects what is stored, not what is shown. An empty main field falls back to
    // "ctrl+alt+space", and "  Ctrl+Alt+R  " is stored as "ctrl+alt+r".
    void stackApplyStoresNormalisedHotkeys() {
        auto window = fixture_->window();
        window->show_section(u"stack"_s);
        QWidget* page = window->section_page(3);
        page->findChild<QLineEdit*>(u"settingsStackHotkey"_s)->clear();
        page->findChild<QLineEdit*>(u"settingsStackHotkey_restart"_s)->setText(u"  Ctrl+Alt+R  "_s);
        test::button_named(page, u"settingsStackApply"_s)->click();
        QCOMPARE(fixture_->settings.get(keys::STACK_HOTKEY).toString(), u"ctrl+alt+space"_s);
        QCOMPARE(fixture_->settings.get(keys::STACK_RESTART_HOTKEY).toString(), u"ctrl+alt+r"_s);
        QCOMPARE(fixture_->settings.get(keys::STACK_SKIP_HOTKEY_ENABLED).toBool(), false);
        // A successful Apply leaves the typed text as it is, unlike a refused one, which rewrites
        // the fields.
        QCOMPARE(page->findChild<QLineEdit*>(u"settingsStackHotkey_restart"_s)->text(), u"  Ctrl+Alt+R  "_s);
        QCOMPARE(page->findChild<QLabel*>(u"settingsStackStatus"_s)->text(), i18n::get(u"settings.stack.saved"_s));
    }

    // Typing must not store the values passed on the way: 5, 50 and 500 would each be a much lower
    // limit than the user means. Return stores the finished number, and a step with the arrow key
    // stores at once.
    void maxItemsIsStoredWhenEditingEnds() {
        auto window = fixture_->window();
        window->show_section(u"history"_s);
        window->show();
        auto* box = window->findChild<NoWheelSpinBox*>(u"settingsMaxItems"_s);
        QCOMPARE(box->value(), 1000);
        box->setFocus();
        // With the old value selected, the first digit replaces 1000 and is not added to it.
        box->selectAll();
        QStringList stored;
        for (const QChar c : u"5000"_s) {
            QTest::keyClick(box, c.toLatin1());
            // The fallback "absent" tells a setting that was never written from one that holds a
            // number.
            stored << fixture_->settings.get(keys::HISTORY_MAX_ITEMS, u"absent"_s).toString();
        }
        QCOMPARE(stored, QStringList({u"absent"_s, u"absent"_s, u"absent"_s, u"absent"_s}));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(fixture_->settings.get(keys::HISTORY_MAX_ITEMS).toInt(), 5000);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(fixture_->settings.get(keys::HISTORY_MAX_ITEMS).toInt(), 5100);
    }

    // The slider counts hours, and the caption changes to days for longer ages: 12 is shown in
    // hours, while 100 / 24 = 4.17 is shown as "4.2" days. The caption follows at once; storing
    // and cleaning up wait.
    void ageChangesApplyAfterTheDelay() {
        auto window = fixture_->window();
        window->show_section(u"history"_s);
        auto* slider = window->findChild<QSlider*>(u"settingsAgeSlider"_s);
        auto* caption = window->findChild<QLabel*>(u"settingsAgeCaption"_s);
        QCOMPARE(caption->text(), i18n::get(u"settings.auto_delete_days_label"_s, {{u"count"_s, u"1.0"_s}}));
        slider->setValue(12);
        QCOMPARE(caption->text(), i18n::get(u"settings.auto_delete_hours_label"_s, {{u"count"_s, 12}}));
        slider->setValue(100);
        QCOMPARE(caption->text(), i18n::get(u"settings.auto_delete_days_label"_s, {{u"count"_s, u"4.2"_s}}));
        // Stops one second short of the delay to show that nothing has happened yet. The 2000 ms
        // allowed below then reach about a second past it.
        QTest::qWait(HistorySettingsPage::APPLY_DELAY_MS - 1000);
        QVERIFY(fixture_->log.isEmpty());
        QVERIFY(!fixture_->settings.all().contains(keys::AUTO_DELETE_HOURS));
        // The two slider moves lead to a single cleanup with the last value, and the final 1 says
        // that automatic deletion is on.
        QTRY_COMPARE_WITH_TIMEOUT(fixture_->log, QStringList({u"cleanup:100:1"_s}), 2000);
        QCOMPARE(fixture_->settings.get(keys::AUTO_DELETE_HOURS).toInt(), 100);
    }

    // The accent fills the groove from the slider's minimum, which a right-to-left layout puts
    // at the right end, up to the handle.
    void ageSliderFillsFromItsMinimum_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }
    void ageSliderFillsFromItsMinimum() {
        QFETCH(Qt::LayoutDirection, direction);
        // The window is built under the wanted direction, and the application's own is put back
        // before the first check that can leave the test, so a failure cannot turn later tests
        // right to left.
        QApplication::setLayoutDirection(direction);
        auto window = fixture_->window();
        QApplication::setLayoutDirection(Qt::LeftToRight);
        window->show_section(u"history"_s);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* slider = window->findChild<QSlider*>(u"settingsAgeSlider"_s);
        // With the handle in the middle, the samples at one eighth and seven eighths of the width
        // lie well away from it, one on each side.
        slider->setValue(slider->minimum() + (slider->maximum() - slider->minimum()) / 2);
        const QImage image = slider->grab().toImage();
        const int y = image.height() / 2;
        const QColor near_left = image.pixelColor(image.width() / 8, y);
        const QColor near_right = image.pixelColor(image.width() * 7 / 8, y);
        const QColor accent(palette::ACCENT);
        const QColor groove(palette::BG_HOVER);
        const bool rtl = direction == Qt::RightToLeft;
        // Left to right, the minimum is at the left, so the left sample has the accent and the
        // right one the bare groove. Right to left, the two change places.
        QCOMPARE(near_left, rtl ? groove : accent);
        QCOMPARE(near_right, rtl ? accent : groove);
    }

    // The switch takes the pending 48 hours along in its own immediate call, so the delayed one
    // has nothing left to do. Waiting past the delay and still finding one entry proves that it
    // was dropped.
    void switchingOffAppliesAtOnceAndCancelsThePending() {
        auto window = fixture_->window();
        window->show_section(u"history"_s);
        window->findChild<QSlider*>(u"settingsAgeSlider"_s)->setValue(48);
        window->findChild<Toggle*>(u"settingsAutoDelete"_s)->click();
        QCOMPARE(fixture_->log, QStringList({u"cleanup:48:0"_s}));
        QCOMPARE(fixture_->settings.get(keys::AUTO_DELETE).toBool(), false);
        QVERIFY(!window->findChild<QSlider*>(u"settingsAgeSlider"_s)->isEnabled());
        QTest::qWait(HistorySettingsPage::APPLY_DELAY_MS + 300);
        QCOMPARE(fixture_->log.size(), 1);
    }

    // Shutdown must not lose a change that is still waiting for its delay, so the value is checked
    // directly after shutdown_tasks, without any wait.
    void aPendingAgeChangeIsStoredAtShutdown() {
        auto window = fixture_->window();
        window->show_section(u"history"_s);
        window->findChild<QSlider*>(u"settingsAgeSlider"_s)->setValue(200);
        window->shutdown_tasks();
        QCOMPARE(fixture_->settings.get(keys::AUTO_DELETE_HOURS).toInt(), 200);
        QCOMPARE(fixture_->settings.get(keys::AUTO_DELETE).toBool(), true);
    }

    // Goes through three clicks: the current language does nothing, a declined change stores
    // nothing and does not restart, and an accepted one stores the language and asks for a
    // restart.
    void languageChangeAsksThenRestarts() {
        auto window = fixture_->window();
        test::button_named(window.get(), u"settingsLanguage_en"_s)->click();
        QVERIFY(fixture_->log.isEmpty());
        {
            // The block ends this hand's life before the accepting one is made, so the two never
            // compete for the same dialog.
            test::DialogHand decline([](QDialog* dialog) { dialog->reject(); });
            test::button_named(window.get(), u"settingsLanguage_de"_s)->click();
            QVERIFY(decline.seen());
        }
        QVERIFY(!fixture_->settings.all().contains(keys::LANGUAGE));
        QVERIFY(fixture_->log.isEmpty());
        test::DialogHand accept([](QDialog* dialog) { dialog->accept(); });
        test::button_named(window.get(), u"settingsLanguage_de"_s)->click();
        QVERIFY(accept.seen());
        QCOMPARE(fixture_->settings.get(keys::LANGUAGE).toString(), u"de"_s);
        QCOMPARE(fixture_->log, QStringList({u"restart:--show-language-settings"_s}));
    }

    // Every language's own name is drawn in its own script: a glyph for each letter, and none
    // of Qt's complaints about a font that cannot shape it.
    void everyNativeNameHasItsGlyphs() {
        // Has to be set before the window is built and painted, since only messages logged after
        // this call can fail the test.
        QTest::failOnWarning(QRegularExpression(u"OpenType support missing"_s));
        auto window = fixture_->window();
        window->show_section(u"languages"_s);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->grab();
        for (const LanguageInfo& language : i18n::available_languages()) {
            const QPushButton* button = test::button_named(window.get(), u"settingsLanguage_"_s + language.code);
            QVERIFY(button->text().startsWith(language.native_name + u'\n'));
            // The name is laid out again in the button's font, because a button does not give
            // access to the glyphs it draws.
            QTextLayout layout(language.native_name, button->font());
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            // Qt may take letters from fallback fonts and then splits the text into several runs,
            // so each run is checked and reported with its own font. Index 0 is the glyph a font
            // uses for characters it lacks.
            for (const QGlyphRun& run : layout.glyphRuns()) {
                for (const quint32 glyph : run.glyphIndexes())
                    QVERIFY2(glyph != 0, qPrintable(language.code + u": no glyph in "_s + run.rawFont().familyName()));
            }
        }
    }

    // With no restart callback set, the window has to start the new process itself through the
    // launcher service, and must do so once.
    void withoutARestartHandlerTheWindowStartsTheCopy() {
        SettingsCallbacks callbacks = fixture_->callbacks();
        callbacks.on_restart_requested = nullptr;
        SettingsWindow window(callbacks, fixture_->services());
        test::DialogHand accept([](QDialog* dialog) { dialog->accept(); });
        test::button_named(&window, u"settingsLanguage_ar"_s)->click();
        QCOMPARE(fixture_->launcher.started.size(), 1);
        // Only what follows the first item is compared, so the test does not depend on which
        // program is started.
        QCOMPARE(fixture_->launcher.started.first().mid(1), QStringList({u"--show-language-settings"_s}));
    }

private:
    // Made anew in init and dropped in cleanup, so it is set throughout each test.
    std::unique_ptr<test::SettingsFixture> fixture_;
};

}  // namespace test_settings_pages

QUARLO_TEST_MAIN(test_settings_pages::TestSettingsPages)
#include "test_settings_pages.moc"
