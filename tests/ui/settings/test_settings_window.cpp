// The settings window's frame: opening pages by id, the sidebar search, the per-page resets
// and the small controls every page uses.

#include "settings_fixture.h"
#include "support/dialog_hand.h"
#include "ui/kit/styles.h"
#include "ui/settings/history_settings_page.h"
#include "ui/settings/toggle.h"
#include "utils/settings_keys.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>
#include "support/test_suite.h"

namespace test_settings_window {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Lists the indexes of the sidebar buttons that are not filtered out. isHidden() reads the
// button's own hidden state, so the answer does not depend on the window being on screen as
// isVisible() would. An index without a button is skipped.
QList<int> shown_buttons(SettingsWindow& window) {
    QList<int> shown;
    for (int i = 0; i < SettingsWindow::PAGE_COUNT; ++i) {
        if (QPushButton* button = window.navigation_button(i); button && !button->isHidden())
            shown.append(i);
    }
    return shown;
}

// What shown_buttons() returns when no filter is active: all fifteen pages in sidebar order. A new
// page has to be added here too.
const QList<int> OFFERED{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
// This has to equal, character for character, the style text the search adds to a match, because
// the tests look for it inside style sheets.
const QString OUTLINE = u"* { border: 1px solid #6C63FF; }"_s;

}  // namespace

// The tests take a window from the fixture, address pages by index, and check which pages are
// built, shown or reset. Pages are built only when needed, so section_built() is part of what is
// tested. Callbacks write lines such as "cursor:0" into the fixture's log, which shows their order
// and values. The fixture can also refuse a hotkey or fail the login entry, to test what a reset
// leaves behind.
class TestSettingsWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        // The language is fixed because several tests compare or search for English text, such as
        // "Updates && Contact".
        i18n::init(paths::locale_dir(), u"en"_s);
        fixture_ = std::make_unique<test::SettingsFixture>();
    }
    void cleanup() { fixture_.reset(); }

    void showSectionOpensAPageById_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("page");
        QTest::newRow("trimmed and folded") << u"  HISTORY "_s << 4;
        QTest::newRow("updates") << u"updates"_s << 13;
        QTest::newRow("stack") << u"Stack"_s << 3;
        // An empty or unknown id opens the first page instead of leaving the window where it was.
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("unknown") << u"appearance"_s << 0;
        QTest::newRow("a data page") << u" Backup "_s << 7;
    }
    void showSectionOpensAPageById() {
        QFETCH(QString, id);
        QFETCH(int, page);
        auto window = fixture_->window();
        // Starting from another page makes the rows that expect 0 meaningful: the window has to
        // move there, not just stay on its initial page.
        window->show_section(u"about"_s);
        window->show_section(id);
        QCOMPARE(window->current_section(), page);
        QVERIFY(window->section_built(page));
    }

    void theTableKnowsEveryPageId() {
        const QStringList ids{u"languages"_s, u"hotkey"_s, u"window"_s, u"stack"_s, u"history"_s,
                              u"smart_cleanup"_s, u"storage"_s, u"backup"_s, u"export"_s, u"vault"_s,
                              u"privacy"_s, u"file_clipboard"_s, u"about"_s, u"updates"_s, u"supporters"_s};
        // The position in this list is the page index that other tests pass to section_page() and
        // reset_section(), so moving a page changes those numbers as well.
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(SettingsWindow::section_index(ids[i]), i);
        QCOMPARE(SettingsWindow::section_index(u" Backup "_s), 7);
        // The lookup itself reports an unknown id as -1; falling back to page 0 is left to
        // show_section().
        QCOMPARE(SettingsWindow::section_index(u"nope"_s), -1);
    }

    void firstShowingBuildsOnlyTheFirstPage() {
        auto window = fixture_->window();
        QCOMPARE(window->current_section(), 0);
        for (int i = 0; i < SettingsWindow::PAGE_COUNT; ++i)
            QCOMPARE(window->section_built(i), i == 0);
        // The minimum is capped at the actual width. On a 640 pixel wide area the window is 640 -
        // 32 = 608 wide, and a fixed minimum of 720 would force it off the screen.
        QCOMPARE(window->minimumSize().width(), std::min(720, window->width()));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // On an area of 1920 by 1080 this gives 800 by 680. On 1024 by 600 the height becomes 600
        // - 48 = 552 while the width stays 800. The floor is 480 by 420, even on a smaller area.
        QCOMPARE(window->size(), QSize(std::min(800, std::max(480, area.width() - 32)),
                                       std::min(680, std::max(420, area.height() - 48))));
        QCOMPARE(window->sidebar()->width(), window->width() < 700 ? 148 : 184);
    }

    void ampersandsShowAsWritten() {
        auto window = fixture_->window();
        // A button takes a single & as the mark of a shortcut letter, so it has to be doubled to
        // be seen. A QLabel without a buddy shows it as written, so the caption below has just
        // one.
        QCOMPARE(window->navigation_button(13)->text(), u"Updates && Contact"_s);
        QStringList captions;
        for (QLabel* label : window->sidebar()->findChildren<QLabel*>())
            captions << label->text();
        QVERIFY2(captions.contains(u"PRIVACY & ABOUT"_s), qPrintable(captions.join(u", "_s)));
        QVERIFY(captions.contains(u"QUARLO"_s));
    }

    void searchFiltersTheSidebar() {
        auto window = fixture_->window();
        window->show_section(u"window"_s);
        window->search_box()->setText(u"zzz no such text"_s);
        // Without a match the whole list is hidden, but the open page stays: there is nowhere
        // better to go.
        QCOMPARE(shown_buttons(*window), QList<int>());
        QCOMPARE(window->current_section(), 2);
        for (QLabel* caption : window->sidebar()->findChildren<QLabel*>())
            QVERIFY2(caption->isHidden(), qPrintable(caption->text()));
        // A group's caption returns only when a page below it matches, and the window moves from
        // page 2 to the first match, page 1.
        window->search_box()->setText(u"hotkey"_s);
        QStringList captions;
        for (QLabel* caption : window->sidebar()->findChildren<QLabel*>()) {
            if (!caption->isHidden())
                captions << caption->text();
        }
        QCOMPARE(captions, QStringList({u"BASICS"_s}));
        QCOMPARE(window->current_section(), 1);
        // An empty query shows everything again and stays on the page.
        window->search_box()->setText(QString());
        QCOMPARE(shown_buttons(*window), OFFERED);
        QCOMPARE(window->current_section(), 1);
        for (QLabel* caption : window->sidebar()->findChildren<QLabel*>())
            QVERIFY2(!caption->isHidden(), qPrintable(caption->text()));
    }

    void searchOpensTheFirstMatchingPageAndOutlinesTheMatch() {
        auto window = fixture_->window();
        window->show();
        // Upper case and runs of blanks fold into the stored words.
        window->search_box()->setText(u"  RESET   to default "_s);
        QCOMPARE(window->current_section(), 1);
        auto* reset = test::button_named(window->section_page(1), u"settingsHotkeyReset"_s);
        QVERIFY(reset);
        // Read before the event loop runs again, while the button still has its own style. The
        // outline is added later and has to be taken off again, leaving exactly this text.
        const QString own_style = reset->styleSheet();
        QTRY_VERIFY(reset->styleSheet().contains(OUTLINE));
        QTRY_COMPARE_WITH_TIMEOUT(reset->styleSheet(), own_style, 3000);
    }

    void retypingKeepsNoOutlineBehind() {
        auto window = fixture_->window();
        window->show();
        auto* reset = static_cast<QPushButton*>(nullptr);
        QString own_style;
        // The three texts stand for someone typing on. They find the same button, so a new outline
        // can start while the last one is still showing.
        for (const QString& text : {u"reset to d"_s, u"reset to de"_s, u"reset to def"_s}) {
            window->search_box()->setText(text);
            // Long enough for the outline to appear, but shorter than the time given for it to go,
            // so the next text arrives in between.
            QTest::qWait(300);
            if (!reset) {
                reset = test::button_named(window->section_page(1), u"settingsHotkeyReset"_s);
                own_style = reset->styleSheet();
                // After the wait the button may already be outlined, so the added part is cut out
                // to get its own style. If it is absent, remove() does nothing.
                own_style.remove(u"\n"_s + OUTLINE);
            }
        }
        // If a second outline took the outlined style for the original, it would put that back at
        // the end and the border would stay for good.
        QTRY_COMPARE_WITH_TIMEOUT(reset->styleSheet(), own_style, 3000);
    }

    void supportersAreBuiltOnlyWhenNamed() {
        auto window = fixture_->window();
        // Only in the page's introduction, which is never scanned unnamed.
        window->search_box()->setText(u"thank you"_s);
        QVERIFY(!window->section_built(14));
        QVERIFY(window->navigation_button(14)->isHidden());
        // The beginning of the name is enough to build the page, show its button and open it.
        window->search_box()->setText(u"supp"_s);
        QVERIFY(window->section_built(14));
        QVERIFY(!window->navigation_button(14)->isHidden());
        QCOMPARE(window->current_section(), 14);
    }

    void aQueryAcrossTwoWidgetsOutlinesNothing() {
        auto window = fixture_->window();
        window->show();
        // The end of the hint and the start of the next line.
        window->search_box()->setText(u"combination. the default"_s);
        QCOMPARE(window->current_section(), 1);
        // Outlines are added with a delay. Checking at once would pass even if one were on its
        // way.
        QTest::qWait(50);
        for (QWidget* widget : window->section_page(1)->findChildren<QWidget*>())
            QVERIFY(!widget->styleSheet().contains(OUTLINE));
    }

    void windowResetWritesDefaultsAndCallsBack() {
        // These values differ from the defaults, so a reset that skipped one of them would show.
        fixture_->settings.update({{keys::OPEN_AT_CURSOR, true}, {keys::ALWAYS_ON_TOP, false},
                                   {keys::UI_DENSITY, u"compact"_s}, {keys::STARTUP_ENABLED, false}});
        fixture_->autostart.fail_writes = true;
        auto window = fixture_->window();
        window->show_section(u"window"_s);
        window->reset_section(2);
        // Callbacks run for the unseeded settings too, such as close_after_copy and promote, so a
        // reset reports its defaults whether or not they were stored. The appearance callback
        // comes last.
        QCOMPARE(fixture_->log, QStringList({u"cursor:0"_s, u"close_after_copy:1"_s, u"promote:0"_s,
                                             u"on_top:1"_s, u"outside:0"_s, u"appearance"_s}));
        QCOMPARE(fixture_->settings.get(keys::OPEN_AT_CURSOR).toBool(), false);
        QCOMPARE(fixture_->settings.get(keys::ALWAYS_ON_TOP).toBool(), true);
        QCOMPARE(fixture_->settings.get(keys::UI_DENSITY).toString(), u"balanced"_s);
        // The login entry could not be written: its setting stays, and so does the switch.
        QCOMPARE(fixture_->settings.get(keys::STARTUP_ENABLED).toBool(), false);
        // The reset drops the page and the event loop builds it again a little later. Widgets
        // found before a reset must not be used after it, so the switches are looked up afresh.
        QVERIFY(!window->section_built(2));
        QTRY_VERIFY(window->section_built(2));
        auto* startup = window->section_page(2)->findChild<Toggle*>(u"settingsToggle_startup_enabled"_s);
        QVERIFY(startup && !startup->isChecked());
        auto* cursor = window->section_page(2)->findChild<Toggle*>(u"settingsToggle_open_at_cursor"_s);
        QVERIFY(cursor && !cursor->isChecked());
    }

    void stackResetRefusedPasteNextChangesNothing() {
        fixture_->settings.update({{keys::STACK_HOTKEY, u"ctrl+alt+p"_s}});
        // The default hotkey is the one refused, so the reset fails at its first step.
        fixture_->refused.insert(u"stack:ctrl+alt+space"_s);
        auto window = fixture_->window();
        window->show_section(u"stack"_s);
        // Unsaved text serves as a marker: it would be lost if the page were rebuilt.
        window->section_page(3)->findChild<QLineEdit*>(u"settingsStackHotkey"_s)->setText(u"typed"_s);
        QString shown;
        // The texts are collected while the dialog is open, before reject() closes it.
        test::DialogHand hand([&](QDialog* dialog) {
            for (QLabel* label : dialog->findChildren<QLabel*>())
                shown += label->text() + u'|';
            dialog->reject();
        });
        window->reset_section(3);
        QVERIFY(hand.seen());
        QVERIFY2(shown.contains(i18n::get(u"settings.stack.registration_failed"_s)), qPrintable(shown));
        // The log keeps refused attempts as well. A single line means the reset stopped there and
        // did not go on to the other hotkeys.
        QCOMPARE(fixture_->log, QStringList({u"stack:ctrl+alt+space:1"_s}));
        QCOMPARE(fixture_->settings.get(keys::STACK_HOTKEY).toString(), u"ctrl+alt+p"_s);
        // Unlike after a successful reset, the page is still there, with the typed text in its
        // field.
        QVERIFY(window->section_built(3));
        QCOMPARE(window->section_page(3)->findChild<QLineEdit*>(u"settingsStackHotkey"_s)->text(), u"typed"_s);
    }

    void stackResetKeepsARefusedRestartHotkeyStored() {
        fixture_->settings.update({{keys::STACK_RESTART_HOTKEY, u"ctrl+alt+t"_s},
                                   {keys::STACK_RESTART_HOTKEY_ENABLED, false},
                                   {keys::STACK_SKIP_HOTKEY_ENABLED, true}});
        // Only the restart hotkey is refused, so the paste-next hotkey before it and the ones
        // after it can still be reset.
        fixture_->refused.insert(u"restart:ctrl+alt+r"_s);
        auto window = fixture_->window();
        bool told = false;
        test::DialogHand hand([&](QDialog* dialog) {
            for (QLabel* label : dialog->findChildren<QLabel*>())
                told = told || label->text() == i18n::get(u"settings.stack.registration_failed"_s);
            dialog->reject();
        });
        window->reset_section(3);
        QVERIFY(told);
        // The refusal does not end the reset: previous and skip are still registered after it.
        QCOMPARE(fixture_->log, QStringList({u"stack:ctrl+alt+space:1"_s, u"restart:ctrl+alt+r:1"_s,
                                             u"previous:ctrl+alt+left:0"_s, u"skip:ctrl+alt+right:0"_s}));
        // The refused hotkey keeps both of its stored values, the combination and the switch, so
        // the settings do not claim a key that was never registered. The others go to their
        // defaults: skip changes from on to off.
        QCOMPARE(fixture_->settings.get(keys::STACK_RESTART_HOTKEY).toString(), u"ctrl+alt+t"_s);
        QCOMPARE(fixture_->settings.get(keys::STACK_RESTART_HOTKEY_ENABLED).toBool(), false);
        QCOMPARE(fixture_->settings.get(keys::STACK_SKIP_HOTKEY_ENABLED).toBool(), false);
        QCOMPARE(fixture_->settings.get(keys::STACK_HOTKEY).toString(), u"ctrl+alt+space"_s);
    }

    void historyResetAsksFirst_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("declined") << false;
        QTest::newRow("confirmed") << true;
    }
    void historyResetAsksFirst() {
        QFETCH(bool, confirmed);
        // Both values differ from the defaults of 24 and 1000, so declining and confirming cannot
        // look the same.
        fixture_->settings.update({{keys::AUTO_DELETE_HOURS, 100}, {keys::HISTORY_MAX_ITEMS, 5000}});
        auto window = fixture_->window();
        window->show_section(u"history"_s);
        // The page's own button is used because the question belongs to it. reset_section(),
        // called directly in the next test, goes ahead without asking.
        auto* reset = test::button_named(window->section_page(4), u"settingsResetButton"_s);
        test::DialogHand hand([&](QDialog* dialog) {
            if (confirmed)
                dialog->accept();
            else
                dialog->reject();
        });
        reset->click();
        QVERIFY(hand.seen());
        QCOMPARE(fixture_->settings.get(keys::HISTORY_MAX_ITEMS).toInt(), confirmed ? 1000 : 5000);
        QCOMPARE(fixture_->settings.get(keys::AUTO_DELETE_HOURS).toInt(), confirmed ? 24 : 100);
        // Confirming also starts one cleanup with the default age; declining starts none.
        QCOMPARE(fixture_->log, confirmed ? QStringList{u"cleanup:24:1"_s} : QStringList());
    }

    void aResetCancelsAPendingAgeChange() {
        auto window = fixture_->window();
        window->show_section(u"history"_s);
        // Moving the slider does not store the age at once; it starts a delay after which the
        // change is applied.
        window->section_page(4)->findChild<QSlider*>(u"settingsAgeSlider"_s)->setValue(100);
        window->reset_section(4);
        // Waiting past the delay gives a surviving change time to act. It would add a second
        // cleanup line and replace the stored 24.
        QTest::qWait(HistorySettingsPage::APPLY_DELAY_MS + 300);
        QCOMPARE(fixture_->log, QStringList({u"cleanup:24:1"_s}));
        QCOMPARE(fixture_->settings.get(keys::AUTO_DELETE_HOURS).toInt(), 24);
    }

    void submitGuardedReenablesItsButton() {
        auto window = fixture_->window();
        QPushButton button;
        QVariant got;
        // The call returns true once the work is accepted. The button goes off at once and comes
        // back on with the result, which the event loop delivers.
        QVERIFY(window->submit_guarded([] { return QVariant(7); }, [&](const QVariant& v) { got = v; }, {}, &button));
        QVERIFY(!button.isEnabled());
        QTRY_COMPARE(got, QVariant(7));
        QVERIFY(button.isEnabled());
        QString failure;
        // An exception in the work reaches the failure callback as a general translated message,
        // without its own text "disk full". The missing success callback is allowed.
        QVERIFY(window->submit_guarded([]() -> QVariant { throw std::runtime_error("disk full"); }, {},
                                       [&](const QString& detail) { failure = detail; }, &button));
        QTRY_COMPARE(failure, i18n::get(u"errors.store_failed"_s));
        window->shutdown_tasks();
        // After shutdown new work is refused. The button must not be switched off then, since no
        // result would come to switch it on again.
        QVERIFY(!window->submit_guarded([] { return QVariant(); }, {}, {}, &button));
        QVERIFY(button.isEnabled());
    }

    // Every number of the settings window is one kind of spin box in one style: no page
    // draws its own "+" and "-" buttons.
    void everyNumberBoxLooksTheSame() {
        auto window = fixture_->window();
        QStringList names;
        // Past the last page navigation_button() returns null, which ends the loop, so new pages
        // are covered without a change here.
        for (int page = 0; window->navigation_button(page); ++page) {
            window->navigation_button(page)->click();  // pages are built when first shown
            const QWidget* content = window->section_page(page);
            for (const QSpinBox* box : content->findChildren<QSpinBox*>()) {
                QCOMPARE(box->styleSheet(), styles::spinbox_style());
                names << box->objectName();
            }
            for (const QPushButton* button : content->findChildren<QPushButton*>()) {
                const QString text = button->text();
                // The third text is U+2212, the typographic minus sign, which looks much like the
                // hyphen but compares as different.
                QVERIFY2(text != u"+"_s && text != u"-"_s && text != u"\u2212"_s, qPrintable(button->objectName()));
            }
        }
        // Boxes are collected page by page, so sorting makes the list independent of page order. A
        // new number box has to be entered below in alphabetical place.
        names.sort();
        QCOMPARE(names, QStringList({u"settingsBackupHours"_s, u"settingsBackupKeep"_s, u"settingsMaxItems"_s,
                                     u"settingsMinTextLength"_s}));
    }

    // The program runs on Linux: no page speaks of another system's programs or installers,
    // in its labels, buttons, placeholders or tooltips.
    void noPageSpeaksOfAnotherSystem() {
        auto window = fixture_->window();
        for (int page = 0; window->navigation_button(page); ++page) {
            window->navigation_button(page)->click();
            const QWidget* content = window->section_page(page);
            QStringList texts;
            for (const QLabel* label : content->findChildren<QLabel*>())
                texts << label->text() << label->toolTip();
            // QAbstractButton takes in check boxes and other buttons besides QPushButton.
            for (const QAbstractButton* button : content->findChildren<QAbstractButton*>())
                texts << button->text() << button->toolTip();
            for (const QLineEdit* field : content->findChildren<QLineEdit*>())
                texts << field->placeholderText() << field->toolTip();
            for (const QString& text : std::as_const(texts)) {
                // The comparison respects case, so the ordinary word "windows" in small letters is
                // allowed while the system's name is not.
                for (const QString& word : {u"Windows"_s, u"Microsoft"_s, u"Portable"_s, u".exe"_s})
                    QVERIFY2(!text.contains(word), qPrintable(u"page %1: %2"_s.arg(page).arg(text)));
            }
        }
    }

    void toggleShowsItsState() {
        Toggle toggle;
        QCOMPARE(toggle.text(), u"OFF"_s);
        toggle.click();
        QCOMPARE(toggle.text(), u"ON"_s);
        // The spy is created after the click, so it counts only signals from the silent change.
        QSignalSpy toggled(&toggle, &Toggle::toggled);
        toggle.set_checked_silently(false);
        // The caption follows although no toggled signal was sent, so it cannot depend on that
        // signal alone.
        QCOMPARE(toggle.text(), u"OFF"_s);
        QCOMPARE(toggled.size(), 0);
        QCOMPARE(toggle.size(), QSize(52, 26));
    }

private:
    std::unique_ptr<test::SettingsFixture> fixture_;
};

}  // namespace test_settings_window

QUARLO_TEST_MAIN(test_settings_window::TestSettingsWindow)
#include "test_settings_window.moc"
