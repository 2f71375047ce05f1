// The panel's parts against a real temporary store: the header at its three widths, the
// toast and its follow-up and Undo, the banners, the search bar's filters and timers, the
// history rendering with its empty states and tag badges, the drawers, the context menus of
// the rows, the Stack badge and its drops, the list copy, and Escape.

#include "core/capture/capture_pause.h"
#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "history_rows.h"
#include "store_fixture.h"
#include "support/offscreen_screens.h"
#include "support/panel_world.h"
#include "support/png_bytes.h"
#include "ui/items/favorite_item_actions.h"
#include "ui/items/history_item_actions.h"
#include "ui/items/item_detail_drawer.h"
#include "ui/items/item_drag_formats.h"
#include "ui/items/tag_events.h"
#include "ui/items/virtual_item_list.h"
#include "ui/kit/styles.h"
#include "ui/panel/history_list_area.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/panel_header.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/pause_banner.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "ui/panel/stack_drop_button.h"
#include "ui/panel/welcome_banner.h"
#include "ui/stack/stack_drawer.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

#include <QAction>
#include <QGlyphRun>
#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextLayout>
#include <QtTest>

#include <ctime>
#include "support/test_suite.h"

namespace test_panel_parts {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a panel on a temporary store, drives it through clicks, keys and its public calls, and
// reads back geometry, texts, settings, clipboard writes and Stack entries. A new PanelWorld
// stands behind each test run, so a dropped table, a moved clock or a locked Stack does not reach
// the next one. Rows mostly enter the list through render_history_page, which shows what it is
// given without asking the store. Toasts and search delays run in real time and are waited for,
// while pauses follow the store's clock. The interface language is shared by the whole process, so
// a test that switches it puts English back before its first check.
QStringList row_ids(const VirtualItemList& list) {
    QStringList out;
    for (const Record& row : list.item_model()->items())
        out.append(QString::number(*record::id(row)));
    return out;
}

// Builds a row that does not go through the store, for tests that only need something to render.
// The ids are free to choose, but a call that looks such a row up in the database will not find
// it.
Record text_item(qint64 id, const QString& text, const QString& source = u"Editor"_s) {
    return {{record::ID, id},
            {record::CONTENT_TYPE, u"text"_s},
            {record::CONTENT_TEXT, text},
            {record::SOURCE_APP, source},
            {record::CREATED_AT, utc_time_text(START_TIME)},
            {record::IS_PINNED, 0}};
}

// Matches the exact visible text, so the entries must be given in the language the panel was built
// with. Returns null when nothing matches; the caller has to check.
QAction* menu_entry(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Whether the characters of text[from, from + length) stand left to right on screen, in
// their logical order, when `text` is laid out as one right-to-left line.
bool reads_left_to_right(const QString& text, qsizetype from, qsizetype length) {
    QTextLayout layout(text);
    QTextOption option;
    // The direction is set by hand because the keywords are Latin text; the line has to be laid
    // out as the Arabic field would do it, whatever its first letter is.
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough to keep the hint on the single line created here. Characters that did not fit
    // would have no glyphs and would make the function return false.
    line.setLineWidth(4000);
    layout.endLayout();
    // Starts below zero so that a first character at x = 0 passes.
    qreal previous = -1;
    for (qsizetype i = from; i < from + length; ++i) {
        const QList<QGlyphRun> runs = layout.glyphRuns(int(i), 1);
        if (runs.isEmpty() || runs.first().positions().isEmpty())
            return false;
        const qreal x = runs.first().positions().first().x();
        // Equal positions are accepted, only a step back to the left fails. For "app:" with the
        // colon drawn in front of the word, the colon's x is smaller than that of the last "p",
        // and the result is false.
        if (x < previous)
            return false;
        previous = x;
    }
    return true;
}

// Asks whether the widget would be visible once `top` is, so it also gives an answer while the
// panel itself is hidden. The cast is there because isVisibleTo takes a non-const pointer; nothing
// is changed through it.
bool shown_in(const QWidget* w, const QWidget* top) {
    return w->isVisibleTo(const_cast<QWidget*>(top));
}

}  // namespace

// Qt Test runs a slot once for each row of the table filled by the slot of the same name ending in
// _data. init and cleanup run around each such row, so rows do not share a panel or a store.
class TestPanelParts : public QObject {
    Q_OBJECT

private:
    // Owns the store, the fakes and the panel of the current test. The slots keep plain references
    // into it, which must not be used after cleanup, nor references into the panel after it has
    // been built again.
    std::unique_ptr<PanelWorld> world_;

    // Looked up on each call instead of being kept, since several tests build the panel a second
    // time and would otherwise hold on to the earlier one.
    QuarloClipboardWindow& panel() const { return world_->panel(); }
    Database& db() { return world_->store.db(); }

    // Hands the panel the clock of the store, so that advancing that clock in a test also moves
    // the time the panel sees. Calling it again within a test builds the panel anew, for another
    // language or without a store.
    void make_panel(bool with_store = true) {
        world_->build_panel({.with_store = with_store, .clock = &world_->store.clock});
    }

    VirtualItemList& list() { return *panel().history_area()->list(); }
    PanelToast& toast() { return *panel().toast(); }

private Q_SLOTS:
    // Runs once, ahead of the first init, because the panel takes its texts while it is built and
    // many checks compare them with English literals.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    void init() {
        world_ = std::make_unique<PanelWorld>();
        make_panel();
    }

    void cleanup() {
        world_.reset();
    }

    // The widths name where each form starts at the latest; a form whose controls would be
    // squeezed with the fonts at hand gives way to the next narrower one.
    void responsiveHeader_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("widest_form");  // 0 full, 1 compact, 2 very compact
        // The rows sit on both sides of the two limits: 759 still expects form 2 and 760 form 1,
        // 839 still form 1 and 840 form 0.
        QTest::newRow("default 700") << 700 << 2;
        QTest::newRow("759") << 759 << 2;
        QTest::newRow("760") << 760 << 1;
        QTest::newRow("839") << 839 << 1;
        QTest::newRow("840") << 840 << 0;
        QTest::newRow("1200") << 1200 << 0;
    }

    void responsiveHeader() {
        QFETCH(int, width);
        QFETCH(int, widest_form);
        panel().show_window();
        panel().resize(width, 660);
        // Lets the layout work queued by the resize finish; the widths read below would otherwise
        // belong to the earlier size.
        QCoreApplication::processEvents();
        PanelHeader& header = *panel().header();
        const int form = header.very_compact() ? 2 : header.compact() ? 1 : 0;
        // A higher number is a narrower form, so with wide fonts the header may give way further
        // than the table says, but it must not show a fuller form than the width allows.
        QVERIFY(form >= widest_form);
        for (QPushButton* button : header.findChildren<QPushButton*>()) {
            // Buttons without text are left out, as there is no caption that could be cut off.
            // Hidden ones are skipped because the layout does not keep their size up to date.
            if (shown_in(button, &panel()) && !button->text().isEmpty())
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        }
        const bool compact = form >= 1;
        const bool very_compact = form == 2;
        QCOMPARE(shown_in(header.part(u"title"_s), &panel()), !very_compact);
        QCOMPARE(shown_in(header.part(u"separator"_s), &panel()), !very_compact);
        // The count and Select go as soon as the header is compact, one step earlier than the
        // title and the separator, which stay until form 2.
        QCOMPARE(shown_in(header.count_label(), &panel()), !compact);
        QCOMPARE(shown_in(header.select_button(), &panel()), !compact);
        for (const char* name : {"help", "donate", "settings"})
            QCOMPARE(shown_in(header.part(QString::fromLatin1(name)), &panel()), !compact);
        // The more button takes over exactly when help, donate, settings and Select have left the
        // header, so those functions stay within reach at each width.
        QCOMPARE(shown_in(header.more_button(), &panel()), compact);
        for (const char* name : {"new_item", "x", "close"})
            QVERIFY(shown_in(header.part(QString::fromLatin1(name)), &panel()));
        auto* x = qobject_cast<QPushButton*>(header.part(u"x"_s));
        // The "x" button changes its content with its width: 112 pixels with a caption in the full
        // form, 28 without one in the two narrower forms.
        QCOMPARE(x->width(), compact ? 28 : 112);
        QCOMPARE(x->text().isEmpty(), compact);
        QVERIFY(header.tab_button(PanelTab::Tags)->styleSheet().contains(
            u"padding: 0 %1px"_s.arg(very_compact ? 8 : 12)));
        QVERIFY(header.tab_button(PanelTab::History)->styleSheet().contains(u"#6C63FF"_s));
        // The comparison above would also accept a header stuck in a narrow form. At 1200 pixels
        // there is room for the full one, so here it is required.
        if (width == 1200)
            QCOMPARE(form, 0);

        // The more menu: new item, Select, separator, help, donate, settings.
        QStringList entries;
        for (const QAction* action : header.more_menu()->actions())
            entries.append(action->isSeparator() ? u"-"_s : action->text());
        // The doubled ampersand is Qt's way of writing a plain "&" in an action's text, and text()
        // returns it as it was set. A single one would mark a shortcut letter.
        QCOMPARE(entries, (QStringList{u"New Item"_s, u"Select"_s, u"-"_s, u"Help && Support"_s,
                                       u"Support the Developer"_s, u"Settings"_s}));
    }

    void otherTabsHideTheHistoryAndSelect() {
        panel().show_window();
        // Wide enough for the full header, where the Select button shows. Its absence after the
        // switch can then only come from the tab, not from a compact form.
        panel().resize(1200, 660);
        PanelHeader& header = *panel().header();
        QVERIFY(header.more_select_action()->isEnabled());
        panel().switch_tab(PanelTab::Favorites);
        QCOMPARE(panel().active_tab(), PanelTab::Favorites);
        QVERIFY(!header.more_select_action()->isEnabled());
        QVERIFY(!shown_in(header.select_button(), &panel()));
        QVERIFY(!shown_in(panel().search_bar(), &panel()));
        QVERIFY(!shown_in(panel().history_area(), &panel()));
        QVERIFY(header.tab_button(PanelTab::Favorites)->styleSheet().contains(u"#6C63FF"_s));
        // A chip click brings the history back to the front.
        panel().search_bar()->set_type_filter(u"link"_s);
        QCOMPARE(panel().active_tab(), PanelTab::History);
        QVERIFY(shown_in(panel().search_bar(), &panel()));
        QVERIFY(shown_in(header.select_button(), &panel()));
        QVERIFY(header.more_select_action()->isEnabled());
    }

    void toastAfterCallbackAndUndo() {
        int after = 0;
        int undone = 0;
        toast().show_message(u"first"_s, 100, [&] { ++after; });
        // Asked right after the call, well within the 100 ms, so the follow-up must still be
        // waiting.
        QVERIFY(toast().after_pending());
        // A newer message drops the follow-up of the earlier one.
        toast().show_message(u"second"_s, 100);
        QVERIFY(!toast().after_pending());
        // Longer than the 100 ms of both messages, so the follow-up of the first would have run by
        // now had it been kept.
        QTest::qWait(250);
        QCOMPARE(after, 0);
        QVERIFY(toast().isHidden());

        toast().show_message(u"third"_s, 100, [&] { ++after; });
        QTRY_COMPARE(after, 1);
        QVERIFY(toast().isHidden());

        // Both callbacks are given, so the click on Undo has to choose: undone goes to 1, while
        // after stays at the 1 it got from the third message.
        toast().show_message(u"deleted"_s, 3000, [&] { ++after; }, u"Undo"_s, [&] { ++undone; });
        QVERIFY(toast().undo_offered());
        auto* undo = toast().findChild<QPushButton*>(u"panelToastUndo"_s);
        QCOMPARE(undo->text(), u"Undo"_s);
        QTest::mouseClick(undo, Qt::LeftButton);
        QCOMPARE(undone, 1);
        QVERIFY(toast().isHidden());
        QTest::qWait(150);
        QCOMPARE(after, 1);

        // A message without an action hides the button; the hide timer forgets the action.
        toast().show_message(u"undo me"_s, 50, {}, u"Undo"_s, [&] { ++undone; });
        toast().show_message(u"plain"_s, 50);
        // The plain message has to take the button away at once, though the 50 ms of the message
        // that offered Undo have not passed yet.
        QVERIFY(!toast().undo_offered());
        QCOMPARE(toast().text(), u"plain"_s);
    }

    // Above the bottom bar, clear of the search field and the header; it follows a resize.
    void toastIsCentredAboveTheBottom() {
        panel().show_window();
        // An odd width makes the halving round whenever the toast's width is even. The expected x
        // uses the same integer division, so the toast has to round down as well.
        panel().resize(801, 600);
        toast().show_message(u"centred"_s, 1000);
        QCOMPARE(toast().y() + toast().height(), 600 - PanelToast::BOTTOM_GAP);
        QCOMPARE(toast().x(), (801 - toast().width()) / 2);
        // No new message is shown after this; the visible toast has to move because of the resize
        // alone.
        panel().resize(1000, 700);
        QCOMPARE(toast().x(), (1000 - toast().width()) / 2);
        QCOMPARE(toast().y() + toast().height(), 700 - PanelToast::BOTTOM_GAP);
    }

    // In a face of one regular style (Japanese here) the tabs still stand out in bold, as the
    // half-bold they are meant to be cannot be drawn there.
    void theTabsAreBoldInEveryFace() {
        i18n::init(paths::locale_dir(), u"ja"_s);
        make_panel();
        // The Japanese panel exists by now, so English can return. It does so before the checks
        // because a failing QVERIFY leaves the slot at once and would pass Japanese on to the
        // tests that follow.
        i18n::init(paths::locale_dir(), u"en"_s);
        auto* tab = panel().findChild<QPushButton*>(u"panelTab_favorites"_s);
        QVERIFY(tab);
        // The panel has not been shown, so its style sheet may not have reached the button's font
        // yet; polishing applies it before the weight is read.
        tab->ensurePolished();
        const QString family = styles::font_family_for(u"ja"_s);
        // The expected weight is worked out by the styles from the family and not written as a
        // number, since it depends on which weights that family can draw.
        QCOMPARE(int(tab->font().weight()), styles::drawn_weight(family, QFont::DemiBold));
    }

    // In Arabic the search hint names its keywords as they are typed: "app:" with the colon
    // after the word, not ":app" as the right-to-left line would place a lone colon.
    void theArabicSearchHintKeepsItsKeywordsLeftToRight() {
        i18n::init(paths::locale_dir(), u"ar"_s);
        make_panel();
        const QString hint = panel().search_bar()->search_field()->placeholderText();
        i18n::init(paths::locale_dir(), u"en"_s);
        for (const QString& keyword : {u"app:"_s, u"type:"_s, u"tag:"_s}) {
            // The keyword has to stand in the hint in one piece. A direction mark placed between
            // the word and its colon would make the search fail here, before any positions are
            // compared.
            const qsizetype at = hint.indexOf(keyword);
            QVERIFY2(at >= 0, qPrintable(keyword));
            QVERIFY2(reads_left_to_right(hint, at, keyword.size()), qPrintable(keyword + u" in "_s + hint));
        }
    }

    void closeAfterCopyIsDroppedByTheNextShow() {
        panel().show_window();
        panel().show_copy_toast();
        QCOMPARE(toast().text(), u"Copied to the clipboard."_s);
        panel().hide_window();
        panel().show_window();
        // Gives a close left over from the first toast time to fire. The panel was hidden and
        // shown again in between, so it must still be open afterwards.
        QTest::qWait(800);
        QVERIFY(panel().isVisible());

        panel().show_copy_toast(u"Copied the image"_s);
        // The counterpart to the check above: with no new show in between, the copy toast does
        // close the panel. Without this step a panel that did not close at all would pass.
        QTRY_VERIFY_WITH_TIMEOUT(!panel().isVisible(), 2000);

        panel().set_close_after_copy(false);
        panel().show_window();
        panel().show_copy_toast();
        QTest::qWait(800);
        QVERIFY(panel().isVisible());
    }

    void pauseBanner() {
        PauseBanner& banner = *world_->pause_banner();
        QVERIFY(banner.isHidden());
        pause_clipboard(world_->store.settings, world_->store.clock, 30, u"30m"_s);
        panel().refresh_pause_banner();
        QVERIFY(!banner.isHidden());
        // The pause of 30 minutes starts at 12:00 on the store's clock, which gives 12:30 PM in
        // UTC. The marks U+2066 and U+2069 set the time apart as left-to-right text, so a
        // right-to-left sentence cannot reorder it.
        QCOMPARE(banner.text(), u"Clipboard capture is paused until \u206612:30 PM\u2069. New copies are not saved."_s);

        // No duration means a pause without an end, and the banner then leaves out the time.
        pause_clipboard(world_->store.settings, world_->store.clock, std::nullopt, u"manual"_s);
        panel().refresh_pause_banner();
        QCOMPARE(banner.text(), u"Clipboard capture is paused. New copies are not saved."_s);

        // A pause whose end has passed is ended by the refresh itself.
        pause_clipboard(world_->store.settings, world_->store.clock, 5, u"5m"_s);
        // Moves the clock 6 minutes ahead, one past the end of the 5-minute pause, without any
        // real waiting.
        world_->store.clock.advance_secs(6 * 60);
        panel().refresh_pause_banner();
        QVERIFY(banner.isHidden());
        QVERIFY(!get_pause_state(world_->store.settings, world_->store.clock).paused);
        // Hiding the banner is not enough: the refresh also has to write the setting back to
        // false, or other readers of it would still find a pause.
        QCOMPARE(world_->store.settings.get(keys::CLIPBOARD_PAUSED), QVariant(false));

        pause_clipboard(world_->store.settings, world_->store.clock, std::nullopt, u"manual"_s);
        panel().refresh_pause_banner();
        QSignalSpy resumed(&panel(), &QuarloClipboardWindow::monitoring_resumed);
        // The button does the same as an expired pause and, beyond that, emits monitoring_resumed
        // once and shows a notice.
        QTest::mouseClick(banner.findChild<QPushButton*>(u"pauseResume"_s), Qt::LeftButton);
        QCOMPARE(resumed.count(), 1);
        QVERIFY(banner.isHidden());
        QVERIFY(!get_pause_state(world_->store.settings, world_->store.clock).paused);
        QCOMPARE(toast().text(), u"Clipboard capture is running again."_s);
    }

    void welcomeBannerWhileFirstRun() {
        WelcomeBanner& banner = *world_->welcome_banner();
        panel().show_window();
        // Without the first-run setting the banner stays hidden even in a visible panel, so what
        // appears further down comes from the setting.
        QVERIFY(banner.isHidden());
        panel().hide_window();

        QVERIFY(world_->store.settings.set(keys::FIRST_RUN, true));
        panel().show_window();
        QVERIFY(banner.isVisible());
        QTest::mouseClick(banner.findChild<QPushButton*>(u"welcomeGotIt"_s), Qt::LeftButton);
        QVERIFY(banner.isHidden());
        // The click stores false as well as hiding the banner. The hide and show that follow prove
        // it, since showing the panel is what brings the banner up.
        QCOMPARE(world_->store.settings.get(keys::FIRST_RUN), QVariant(false));
        panel().hide_window();
        panel().show_window();
        QVERIFY(banner.isHidden());
    }

    void typingAndChipsAskForOnePage() {
        HistorySearchBar& bar = *panel().search_bar();
        QSignalSpy queries(&bar, &HistorySearchBar::query_requested);
        auto* clear = bar.findChild<QWidget*>(u"historySearchClear"_s);
        auto* save = bar.findChild<QWidget*>(u"historySaveSearch"_s);
        QTest::keyClicks(bar.search_field(), u"abc"_s);
        // Typing only starts a delay. Three keys give no query straight away and then a single one
        // that carries the final "abc", not one query for each letter.
        QCOMPARE(queries.count(), 0);
        QTRY_COMPARE(queries.count(), 1);
        QCOMPARE(queries.last().first().toString(), u"abc"_s);
        QVERIFY(shown_in(clear, &bar) && shown_in(save, &bar));

        bar.search_field()->setText(u"   "_s);
        // Blanks count as an empty search for the clear and save buttons, yet the text did change,
        // so a second query still follows.
        QVERIFY(!shown_in(clear, &bar) && !shown_in(save, &bar));
        QTRY_COMPARE(queries.count(), 2);

        queries.clear();
        auto* text_chip = bar.findChild<QPushButton*>(u"historyChip_text"_s);
        auto* link_chip = bar.findChild<QPushButton*>(u"historyChip_link"_s);
        QTest::mouseClick(text_chip, Qt::LeftButton);
        QTest::mouseClick(link_chip, Qt::LeftButton);
        // Two clicks in a row fall into one delay and ask for one page, that of the last chip.
        // This check passes as soon as the count reaches 1; the one after the 80 ms wait shows
        // that no second query came late.
        QTRY_COMPARE(queries.count(), 1);
        QCOMPARE(bar.type_filter(), u"link"_s);
        QVERIFY(link_chip->isChecked() && !text_chip->isChecked());

        // The active chip again: nothing changes and it stays checked.
        QTest::mouseClick(link_chip, Qt::LeftButton);
        QVERIFY(link_chip->isChecked());
        QTest::qWait(80);
        QCOMPARE(queries.count(), 1);

        auto* dates = bar.findChild<QComboBox*>(u"historyDateFilter"_s);
        // Choosing the entry in the box is enough to ask for a page. Index 3 stands for "7d", and
        // index 0, checked after the reset, for "all".
        dates->setCurrentIndex(3);
        QCOMPARE(bar.date_filter(), u"7d"_s);
        QTRY_COMPARE(queries.count(), 2);

        bar.clear_all_filters();
        QCOMPARE(bar.type_filter(), u"all"_s);
        QCOMPARE(bar.date_filter(), u"all"_s);
        QCOMPARE(dates->currentIndex(), 0);
        QVERIFY(bar.findChild<QPushButton*>(u"historyChip_all"_s)->isChecked());
        QVERIFY(bar.search_text().isEmpty());
    }

    void groupButtonFollowsTheSetting() {
        QVERIFY(world_->store.settings.set(keys::HISTORY_GROUP_MODE, u"date"_s));
        panel().apply_appearance_settings();
        HistorySearchBar& bar = *panel().search_bar();
        auto* group = bar.findChild<QPushButton*>(u"historyGroup"_s);
        // The button has two states but the setting has more: grouping by date also shows it as
        // pressed.
        QVERIFY(group->isChecked());
        QSignalSpy regrouped(&bar, &HistorySearchBar::grouping_changed);
        QTest::mouseClick(group, Qt::LeftButton);
        QCOMPARE(bar.group_mode(), u"none"_s);
        QCOMPARE(world_->store.settings.get(keys::HISTORY_GROUP_MODE), QVariant(u"none"_s));
        QTest::mouseClick(group, Qt::LeftButton);
        // Switching on again gives "source", not the "date" that was set before. The click off has
        // overwritten that choice in the settings.
        QCOMPARE(bar.group_mode(), u"source"_s);
        QCOMPARE(world_->store.settings.get(keys::HISTORY_GROUP_MODE), QVariant(u"source"_s));
        QCOMPARE(regrouped.count(), 2);
        QVERIFY(group->styleSheet().contains(u"#6C63FF"_s));

        QVERIFY(world_->store.settings.set(keys::HISTORY_GROUP_MODE, u""_s));
        panel().apply_appearance_settings();
        QVERIFY(!group->isChecked());
    }

    void renderingFlatGroupedAndGallery() {
        const QList<Record> rows = {text_item(1, u"alpha"_s, u"Firefox"_s), text_item(2, u"beta"_s, u"Mail"_s),
                                    text_item(3, u"gamma"_s, u"Firefox"_s)};
        // Rendering does not filter: all three rows appear although the query names app:mail. The
        // query only supplies the highlight, and of it just the free text "beta", without operator
        // or blanks.
        panel().render_history_page(rows, u" app:mail beta "_s);
        QCOMPARE(row_ids(list()), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
        for (const Record& row : list().item_model()->items())
            QCOMPARE(row.value(record::HIGHLIGHT_QUERY).toString(), u"beta"_s);
        QVERIFY(!panel().history_area()->empty_shown());
        QCOMPARE(panel().header()->count_label()->text(), u"Items: 3"_s);

        QTest::mouseClick(panel().search_bar()->findChild<QPushButton*>(u"historyGroup"_s), Qt::LeftButton);
        // The click regroups the page already on screen; no new render call is needed. Row 3 moves
        // up to row 1 under Firefox, and row 2 follows.
        QCOMPARE(row_ids(list()), (QStringList{u"1"_s, u"3"_s, u"2"_s}));
        QCOMPARE(list().item_model()->items().first().value(record::SECTION_LABEL).toString(),
                 u"Firefox (2)"_s);

        panel().search_bar()->set_type_filter(u"image"_s);
        panel().render_history_page(rows, QString());
        // The image chip turns the gallery on, not the type of the rows, which are all text here.
        QVERIFY(list().gallery_mode());
        for (const Record& row : list().item_model()->items()) {
            // Grouping is still on from the click above, but in the gallery the caption sits under
            // its own key on each tile. The highlight is gone because this page was rendered with
            // an empty query.
            QVERIFY(!row.contains(record::SECTION_LABEL));
            QVERIFY(row.contains(record::GALLERY_GROUP));
            QVERIFY(!row.contains(record::HIGHLIGHT_QUERY));
        }
        panel().search_bar()->set_type_filter(u"all"_s);
        panel().render_history_page(rows, QString());
        QVERIFY(!list().gallery_mode());
    }

    void emptyStates_data() {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("flat") << false;
        QTest::newRow("grouped") << true;
    }

    void emptyStates() {
        QFETCH(bool, grouped);
        QVERIFY(world_->store.settings.set(keys::HISTORY_GROUP_MODE, grouped ? u"source"_s : u"none"_s));
        panel().apply_appearance_settings();
        HistoryListArea& area = *panel().history_area();
        // Nothing has been rendered yet, so a new panel has to start out with the empty notice and
        // a count of 0.
        QVERIFY(area.empty_shown());
        QCOMPARE(area.empty_text(), u"Nothing copied yet"_s);
        QVERIFY(!area.clear_filters_offered());
        QCOMPARE(panel().header()->count_label()->text(), u"Items: 0"_s);

        panel().search_bar()->search_field()->setText(u"missing"_s);
        // The text of the notice follows the search and the chip, not the empty page: the same
        // empty list now says that nothing matches and offers to clear the filters.
        panel().render_history_page({}, u"missing"_s);
        QCOMPARE(area.empty_text(), u"No items match this search or these filters."_s);
        QVERIFY(area.clear_filters_offered());

        panel().render_history_page({}, QString());
        panel().search_bar()->set_type_filter(u"pinned"_s);
        panel().render_history_page({}, QString());
        QVERIFY(area.clear_filters_offered());
        // The field still holds "missing" from the step above, so this one click has two things to
        // reset, the chip and the search text.
        QTest::mouseClick(area.findChild<QPushButton*>(u"historyClearFilters"_s), Qt::LeftButton);
        QCOMPARE(panel().search_bar()->type_filter(), u"all"_s);
        QVERIFY(panel().search_bar()->search_text().isEmpty());

        panel().render_history_page({text_item(4, u"x"_s)}, QString());
        QVERIFY(!area.empty_shown());
        QVERIFY(shown_in(&list(), &area));
    }

    void densitySetsTheSpacing_data() {
        QTest::addColumn<QString>("density");
        QTest::addColumn<int>("spacing");
        QTest::newRow("compact") << u"compact"_s << 2;
        QTest::newRow("balanced") << u"balanced"_s << 4;
        QTest::newRow("comfortable") << u"comfortable"_s << 7;
        // A density the panel does not know falls back to the balanced spacing of 4.
        QTest::newRow("other") << u"roomy"_s << 4;
    }

    void densitySetsTheSpacing() {
        QFETCH(QString, density);
        QFETCH(int, spacing);
        QVERIFY(world_->store.settings.set(keys::UI_DENSITY, density));
        panel().apply_appearance_settings();
        QCOMPARE(panel().history_area()->layout()->spacing(), spacing);
    }

    void tagEventsRefreshTheBadges() {
        const QList<qint64> ids = insert_rows(world_->store, {{.text = u"one"_s}, {.text = u"two"_s}, {.text = u"three"_s}});
        // Tags the item in the store without telling the panel. The page rendered next still has
        // no badges, as rendering does not read tags itself; they come with the change notice.
        tag_item(world_->store, ids[0], u"work"_s);
        panel().render_history_page(db().get_items_by_ids(ids, false), QString());
        QCOMPARE(list().item_model()->items().first().value(record::ROW_TAGS).toList().size(), 0);

        // Assignments of other items change nothing here.
        panel().on_tag_assignments_changed(EntityKind::History, {});
        QCOMPARE(list().item_model()->items().first().value(record::ROW_TAGS).toList().size(), 0);
        panel().on_tag_assignments_changed(EntityKind::History, {ids[0]});
        const QVariantList tags = list().item_model()->items().first().value(record::ROW_TAGS).toList();
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags.first().toMap().value(record::NAME).toString(), u"work"_s);
        // The panel's own copy of the page gets the badge too, not only the list model.
        QCOMPARE(panel().history_page_items().first().value(record::ROW_TAGS).toList().size(), 1);

        const qint64 tag = db().list_tags().first().value(record::ID).toLongLong();
        db().rename_tag(tag, u"office"_s);
        // Set up before the rename is announced, to show that a new tag name reaches the badges by
        // reading the tags again and not by asking for the whole page.
        QSignalSpy queries(panel().search_bar(), &HistorySearchBar::query_requested);
        panel().on_tag_catalog_changed();
        QCOMPARE(list().item_model()->items().first().value(record::ROW_TAGS).toList().first().toMap()
                     .value(record::NAME).toString(),
                 u"office"_s);
        QCOMPARE(queries.count(), 0);
        // A search by tag is asked again.
        panel().search_bar()->search_field()->setText(u"tag:office"_s);
        // Removes whatever the typing may have sent. The count is then compared without waiting,
        // so the query has to go out within on_tag_catalog_changed itself.
        queries.clear();
        panel().on_tag_catalog_changed();
        QCOMPARE(queries.count(), 1);

        // A failed read keeps the badges and says so.
        db().transaction([](SqliteConnection& c) { c.exec("DROP TABLE clipboard_item_tags"); });
        // Has to be announced before the call that logs it. Qt Test also fails the run when an
        // announced message does not arrive, so this checks the warning as well as keeping it out
        // of the output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Reading the tags of the shown items failed"_s));
        panel().on_tag_assignments_changed(EntityKind::History, {ids[0]});
        // The badge read earlier stays. An empty list here would tell the user that the item has
        // lost its tags, when only the read failed.
        QCOMPARE(list().item_model()->items().first().value(record::ROW_TAGS).toList().size(), 1);
        QCOMPARE(toast().text(), i18n::get(u"errors.store_failed"_s));
    }

    void copyFromTheList() {
        AddItemOptions options;
        options.content_text = u"copied text"_s;
        const qint64 id = *db().add_item(u"text"_s, 11, options);
        db().replace_clipboard_formats(
            id, {{{record::FORMAT_NAME, u"html"_s}, {record::MIME_TYPE, u"text/html"_s},
                  {record::TEXT_VALUE, u"<b>copied</b> text"_s}}});
        // Copying would otherwise close the panel after a moment, and the check that it is still
        // visible after the failed copy would depend on timing.
        panel().set_close_after_copy(false);
        panel().show_window();
        // Later checks count from this value: one more for the history item, none for the damaged
        // image, one for the favorite, none once the formats table is gone, which makes writes + 2
        // at the end.
        const int writes = world_->stack_parts.clipboard.writes();
        panel().virtual_copy(*db().get_item(id), EntityKind::History);
        QCOMPARE(world_->stack_parts.clipboard.writes(), writes + 1);
        const FakeClipboard::Content content = world_->stack_parts.clipboard.content();
        QVERIFY(content.value(u"text/html"_s).contains("<b>copied</b>"));
        QCOMPARE(toast().text(), u"Copied to the clipboard."_s);

        // An image whose bytes are damaged writes nothing and says why.
        toast().dismiss();
        Record broken = text_item(77, QString());
        broken.insert(record::CONTENT_TYPE, u"image"_s);
        broken.insert(record::CONTENT_BLOB, QByteArray("not an image"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Copy of history item 77 failed"_s));
        panel().virtual_copy(broken, EntityKind::History);
        QCOMPARE(world_->stack_parts.clipboard.writes(), writes + 1);
        // Row 77 was made by hand and is not in the store, so the message says that the item is
        // gone. The same broken bytes in a stored row give copy_failed, as
        // failedCopyFromTheListSaysWhy shows.
        QCOMPARE(toast().text(), i18n::get(u"item_card.messages.item_gone"_s));
        QVERIFY(panel().isVisible());

        // A favorite's use is counted.
        const qint64 favorite = *db().add_favorite(*db().get_item(id));
        panel().virtual_copy(*db().get_favorite(favorite), EntityKind::Favorite);
        QCOMPARE(db().get_favorite(favorite)->value(record::USE_COUNT).toInt(), 1);

        // Without its stored formats the item is not written at all.
        db().transaction([](SqliteConnection& c) { c.exec("DROP TABLE clipboard_formats"); });
        // The text could still be read from the item, but a copy that silently lost its formatting
        // would look like a success. The read error therefore stops the copy before anything is
        // written.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Reading the stored formats failed"_s));
        panel().virtual_copy(*db().get_item(id), EntityKind::History);
        QCOMPARE(world_->stack_parts.clipboard.writes(), writes + 2);
        QCOMPARE(toast().text(), i18n::get(u"errors.store_failed"_s));
    }

    // A copy that cannot be made says why, and the panel stays open.
    void failedCopyFromTheListSaysWhy_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("message_key");
        QTest::newRow("file item, files gone, no snapshot")
            << u"files gone"_s << u"history"_s << u"item_card.messages.file_not_found"_s;
        QTest::newRow("image whose bytes do not decode")
            << u"damaged image"_s << u"history"_s << u"item_card.messages.copy_failed"_s;
        QTest::newRow("history row deleted meanwhile") << u"deleted"_s << u"history"_s << u"item_card.messages.item_gone"_s;
        QTest::newRow("favorite deleted meanwhile") << u"deleted"_s << u"favorite"_s << u"item_card.messages.item_gone"_s;
    }
    // Stores an item, reads it back and then takes away what the copy needs, so that the row in
    // hand is as stale as one in an open list. For the deleted cases the stored image is damaged
    // too, and the missing row still decides the message.
    void failedCopyFromTheListSaysWhy() {
        QFETCH(QString, kind);
        QFETCH(QString, entity);
        QFETCH(QString, message_key);
        AddItemOptions options;
        qint64 id = 0;
        if (kind == u"files gone"_s) {
            options.content_text = u"/nowhere/report.pdf"_s;
            id = *db().add_item(u"filepath"_s, 19, options);
        } else {
            options.content_blob = QByteArray("not an image");
            id = *db().add_item(u"image"_s, 12, options);
        }
        std::optional<Record> row = db().get_item(id);
        QVERIFY(row);
        // A favorite is removed on its own and its history item stays. The message must therefore
        // come from looking up the favorite, not the item it was made from.
        if (entity == u"favorite"_s) {
            const qint64 favorite = *db().add_favorite(*row);
            row = db().get_favorite(favorite);
            QVERIFY(db().remove_favorite(favorite));
        } else if (kind == u"deleted"_s) {
            QCOMPARE(db().delete_items({id}), qint64(1));
        }
        panel().set_close_after_copy(false);
        panel().show_window();
        const int writes = world_->stack_parts.clipboard.writes();
        // The entity is part of the expected text, so a favorite reported as a history item would
        // fail here.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Copy of %1 item \\d+ failed"_s.arg(entity)));
        panel().virtual_copy(*row, entity_kind_from_text(entity));
        // A failed copy must leave the clipboard as it was, with no empty or partial write.
        QCOMPARE(world_->stack_parts.clipboard.writes(), writes);
        QVERIFY(toast().isVisible());
        QCOMPARE(toast().text(), i18n::get(message_key));
        QVERIFY(panel().isVisible());
    }

    void stackPayloads_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("entity");
        QTest::addColumn<qint64>("id");
        QTest::newRow("favorite") << QByteArray("favorite:12") << true << u"favorite"_s << qint64(12);
        QTest::newRow("history") << QByteArray("history:3") << true << u"history"_s << qint64(3);
        // The accepted form is one entity, one colon and then digits alone. A second colon, a
        // missing id, a sign or a blank makes the whole payload invalid instead of being skipped
        // over.
        QTest::newRow("colon in the entity part") << QByteArray("a:b:4") << false << QString() << qint64(0);
        QTest::newRow("no colon") << QByteArray("12") << false << QString() << qint64(0);
        QTest::newRow("no id") << QByteArray("history:") << false << QString() << qint64(0);
        QTest::newRow("sign") << QByteArray("history:-3") << false << QString() << qint64(0);
        QTest::newRow("blank") << QByteArray("history: 3") << false << QString() << qint64(0);
        // Twenty nines lie above 9223372036854775807, the largest qint64. The number has to be
        // refused, not cut down to some other row's id.
        QTest::newRow("too large") << QByteArray("history:99999999999999999999") << false << QString()
                                   << qint64(0);
    }

    void stackPayloads() {
        QFETCH(QByteArray, payload);
        QFETCH(bool, valid);
        QFETCH(QString, entity);
        QFETCH(qint64, id);
        const auto parsed = parse_stack_item_payload(payload);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(parsed->first, entity);
            QCOMPARE(parsed->second, id);
        }
    }

    void dropsOnTheBadgeFeedTheStack() {
        const QList<qint64> ids = insert_rows(world_->store, {{.text = u"history row"_s}});
        const qint64 favorite = *db().add_favorite(*db().get_item(ids[0]));
        StackDropButton& badge = *panel().header()->stack_button();
        // Passes the data straight to the badge's drop handling, without a real drag. The result
        // tells whether the payload was accepted, which is not the same as an entry having been
        // added.
        const auto drop = [&](const QByteArray& payload) {
            QMimeData mime;
            mime.setData(items::STACK_ITEM_MIME, payload);
            return badge.take_drop(mime);
        };
        QVERIFY(drop("favorite:" + QByteArray::number(favorite)));
        QCOMPARE(world_->stack.remaining(), 1);
        QCOMPARE(toast().text(), u"Added to the Clipboard Stack"_s);
        QCOMPARE(badge.text(), u"Stack 1"_s);
        QVERIFY(drop("collection:" + QByteArray::number(ids[0])));
        // A row dragged from a collection is queued as a history entry; its id is that of the
        // history item.
        QCOMPARE(world_->stack.entries().last().value(record::STACK_ENTITY).toString(), u"history"_s);
        QCOMPARE(badge.text(), u"Stack 2"_s);
        // A row that is gone adds nothing.
        toast().dismiss();
        // The payload is well formed, so the drop is accepted, but no row has this id: the Stack
        // stays at 2 and no notice appears. A malformed id such as "x" is refused instead.
        QVERIFY(drop("history:999"));
        QCOMPARE(world_->stack.remaining(), 2);
        QVERIFY(toast().isHidden());
        QVERIFY(!drop("history:x"));
        QMimeData other;
        // The text would be a valid payload, but it arrives as plain text and not under the
        // Stack's own format, so the badge must not take it.
        other.setText(u"history:3"_s);
        QVERIFY(!badge.take_drop(other));
        QVERIFY(badge.acceptDrops());

        // The locked Stack refuses and shows no success notice.
        world_->stack.set_locked(true);
        panel().add_item_to_stack(*db().get_item(ids[0]));
        // The toast was dismissed before the missing-row drop, so a visible one here could only be
        // a wrong success notice.
        QCOMPARE(world_->stack.remaining(), 2);
        QVERIFY(toast().isHidden());
    }

    void stackDrawerFrame_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("drawer_width");
        QTest::newRow("650: whole panel") << 650 << 650;
        QTest::newRow("660: whole panel") << 660 << 660;
        // Up to 660 pixels the drawer covers the whole panel; one pixel more and it becomes a
        // strip of 390 at the right edge, starting at x = 271.
        QTest::newRow("661") << 661 << 390;
    }

    void stackDrawerFrame() {
        QFETCH(int, width);
        QFETCH(int, drawer_width);
        panel().show_window();
        panel().resize(width, 600);
        QFrame& drawer = *panel().stack_drawer();
        QCOMPARE(drawer.objectName(), u"stackDrawer"_s);
        QVERIFY(drawer.isHidden());
        QTest::mouseClick(panel().header()->stack_button(), Qt::LeftButton);
        QVERIFY(drawer.isVisible());
        QCOMPARE(drawer.geometry(), QRect(width - drawer_width, 0, drawer_width, 600));
        panel().toggle_stack_drawer();
        QVERIFY(drawer.isHidden());
        panel().toggle_stack_drawer();
        // The drawer is open at this point, so its being hidden afterwards comes from hiding the
        // panel and not from the toggle.
        panel().hide_window();
        QVERIFY(drawer.isHidden());
    }

    // Row texts begin at the right in a right-to-left panel, so the drawers open on the left.
    void drawersOpenOnTheTrailingSide_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<int>("stack_x");
        QTest::addColumn<int>("detail_x");
        // In a panel 1000 pixels wide the Stack drawer of 390 starts at 610 and the detail drawer
        // of 340 at 660. Right to left both start at 0.
        QTest::newRow("left to right") << Qt::LeftToRight << 1000 - 390 << 1000 - 340;
        QTest::newRow("right to left") << Qt::RightToLeft << 0 << 0;
    }

    void drawersOpenOnTheTrailingSide() {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(int, stack_x);
        QFETCH(int, detail_x);
        const QList<qint64> ids = insert_rows(world_->store, {{.text = u"the whole text"_s}});
        panel().setLayoutDirection(direction);
        panel().show_window();
        panel().resize(1000, 600);
        panel().toggle_stack_drawer();
        QCOMPARE(panel().stack_drawer()->geometry(), QRect(stack_x, 0, 390, 600));
        panel().show_item_details(*db().get_item(ids[0]));
        QCOMPARE(world_->detail_drawer()->geometry(), QRect(detail_x, 0, 340, 600));
        // The open drawer has to follow the new size: left to right it moves to 1040 - 340 = 700,
        // right to left it stays at 0, and in both cases it grows to the height of 640.
        panel().resize(1040, 640);
        QCOMPARE(world_->detail_drawer()->geometry(),
                 QRect(direction == Qt::RightToLeft ? 0 : 1040 - 340, 0, 340, 640));
        panel().hide_window();
        panel().setLayoutDirection(Qt::LeftToRight);
    }

    void detailDrawerPlacesAndSwapsWithTheStack_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("drawer_width");
        QTest::newRow("650: whole panel") << 650 << 650;
        QTest::newRow("661") << 661 << 340;
        QTest::newRow("1000") << 1000 << 340;
    }

    void detailDrawerPlacesAndSwapsWithTheStack() {
        QFETCH(int, width);
        QFETCH(int, drawer_width);
        const QList<qint64> ids = insert_rows(world_->store, {{.text = u"the whole text"_s}});
        const Record row = *db().get_item(ids[0]);
        panel().show_window();
        panel().resize(width, 600);
        ItemDetailDrawer& drawer = *world_->detail_drawer();
        QVERIFY(drawer.isHidden());

        panel().toggle_stack_drawer();
        // The Stack drawer is open when the details are asked for. The two share one place, so
        // opening either has to close the other; the toggle further down checks the other way
        // round.
        panel().show_item_details(row);
        QVERIFY(drawer.isVisible());
        QVERIFY(panel().stack_drawer()->isHidden());
        QCOMPARE(drawer.geometry(), QRect(width - drawer_width, 0, drawer_width, 600));
        panel().resize(width + 40, 640);
        // QRect::right() is the last column inside the rectangle, hence the 1 taken off. Only the
        // right edge and the height are compared, because growing from 650 to 690 crosses the
        // limit of 660 and may change the drawer's width.
        QCOMPARE(drawer.geometry().right(), width + 40 - 1);
        QCOMPARE(drawer.height(), 640);

        panel().toggle_stack_drawer();
        QVERIFY(drawer.isHidden());
        QVERIFY(panel().stack_drawer()->isVisible());

        // A double click on a row opens its details; every hide closes them.
        panel().render_history_page({row}, QString());
        // visualRect gives viewport coordinates, so the click has to be sent to the viewport and
        // not to the list.
        QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, list().visualRect(list().model()->index(0, 0)).center());
        QVERIFY(drawer.isVisible());
        QVERIFY(panel().stack_drawer()->isHidden());
        panel().hide_window();
        QVERIFY(drawer.isHidden());
    }

    void noDetailDrawerWithoutAStore() {
        // Builds the panel again with no database behind it. There is then no detail drawer, so
        // asking for details must pass without effect, while the Stack drawer still opens.
        make_panel(false);
        QVERIFY(!world_->detail_drawer());
        panel().show_window();
        panel().show_item_details(text_item(1, u"nowhere"_s));
        panel().toggle_stack_drawer();
        QVERIFY(panel().stack_drawer()->isVisible());
    }

    // The menu of a right click is built by the row's actions, with no widget behind it, and
    // run modally; the timer picks an entry inside that run as the user would.
    void contextMenuRunsThroughTheItemActions_data() {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("entry");
        QTest::newRow("history row, details") << u"history"_s << u"Details"_s;
        QTest::newRow("history row, Stack") << u"history"_s << u"Add to Stack"_s;
        QTest::newRow("favorite, details") << u"favorite"_s << u"Details"_s;
        QTest::newRow("favorite, Stack") << u"favorite"_s << u"Add to Stack"_s;
    }

    void contextMenuRunsThroughTheItemActions() {
        QFETCH(QString, entity);
        QFETCH(QString, entry);
        const bool favorite = entity == u"favorite";
        const QList<qint64> ids = insert_rows(world_->store, {{.text = u"right clicked"_s}});
        Record row = *db().get_item(ids[0]);
        if (favorite)
            row = *db().get_favorite(*db().add_favorite(row));
        panel().show_window();
        panel().resize(900, 600);
        // Opened beforehand so that the Details entry has something to close; the check at the end
        // finds the Stack drawer hidden.
        panel().toggle_stack_drawer();
        panel().render_history_page({*db().get_item(ids[0])}, u"right"_s);

        QString actions_class;
        int widgets_before = 0;
        int widgets_while_shown = 0;
        QStringList entries;
        // Must be scheduled before the menu opens. The call that opens it returns only when the
        // menu has closed, and this timer fires in the event loop running in between.
        QTimer::singleShot(0, this, [&] {
            // If no menu is open the function stops early, entries stays empty and the checks
            // below fail.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            const QList<ItemActions*> actions = panel().findChildren<ItemActions*>();
            if (actions.size() == 1)
                actions_class = QString::fromLatin1(actions.first()->metaObject()->className());
            // Counts all widgets below the panel while the menu is open. A row card built just to
            // supply the menu would raise the number above widgets_before.
            widgets_while_shown = int(panel().findChildren<QWidget*>().size());
            if (!menu)
                return;
            for (const QAction* action : menu->actions())
                entries.append(action->text());
            if (QAction* chosen = menu_entry(*menu, entry))
                chosen->trigger();
            // Triggering an action from code does not close its menu. Without this the modal run
            // would go on and the test would hang.
            menu->close();
        });
        const QPoint at = list().visualRect(list().model()->index(0, 0)).center();
        // Taken after the drawer and the page are in place and right before the menu, so that
        // nothing but the menu can change the count.
        widgets_before = int(panel().findChildren<QWidget*>().size());
        // The list holds the history row, so for a favorite the panel's menu call is made directly
        // with the favorite's record. The history case goes the whole way from a right press on
        // the row.
        if (favorite)
            panel().virtual_context_menu(row, entity_kind_from_text(entity), list().viewport()->mapToGlobal(at));
        else
            QTest::mousePress(list().viewport(), Qt::RightButton, {}, at);

        QCOMPARE(actions_class, favorite ? u"quarlo::FavoriteItemActions"_s : u"quarlo::HistoryItemActions"_s);
        // The menu is built from the actions alone: no widget stands behind it.
        QCOMPARE(widgets_while_shown, widgets_before);
        QVERIFY(entries.contains(entry));
        QCOMPARE(entries.contains(u"Rename title"_s), favorite);
        // The actions wait for the event loop, then go.
        QCOMPARE(panel().findChildren<ItemActions*>().size(), 1);
        // Delivers the pending deletions directly, as the test does not return to the event loop
        // here. Before this the actions must still exist, since the chosen entry may be using
        // them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(panel().findChildren<ItemActions*>().isEmpty());

        if (entry == u"Details") {
            QVERIFY(world_->detail_drawer()->isVisible());
            QVERIFY(panel().stack_drawer()->isHidden());
        } else {
            QCOMPARE(world_->stack.remaining(), 1);
            QCOMPARE(toast().text(), u"Added to the Clipboard Stack"_s);
            QVERIFY(world_->detail_drawer()->isHidden());
        }
    }

    void tagHubReachesThePanel() {
        const QList<qint64> ids = insert_rows(world_->store, {{.text = u"tagged later"_s}});
        panel().render_history_page(db().get_items_by_ids(ids, false), QString());
        tag_item(world_->store, ids[0], u"home"_s);
        // Sent through the shared hub and not by calling the panel, so this covers the connection
        // the panel makes to it; tagEventsRefreshTheBadges covers the handling itself.
        Q_EMIT tag_events().assignments_changed(EntityKind::History, {ids[0]});
        const QVariantList tags = list().item_model()->items().first().value(record::ROW_TAGS).toList();
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags.first().toMap().value(record::NAME).toString(), u"home"_s);

        db().rename_tag(db().list_tags().first().value(record::ID).toLongLong(), u"house"_s);
        Q_EMIT tag_events().catalog_changed();
        QCOMPARE(list().item_model()->items().first().value(record::ROW_TAGS).toList().first().toMap()
                     .value(record::NAME).toString(),
                 u"house"_s);
    }

    // The entry point hands a changed paste hotkey to the panel, which passes it on to the drawer.
    void stackHotkeyReachesTheDrawer() {
        const QList<qint64> ids = insert_rows(world_->store, {{.text = u"queued"_s}});
        QVERIFY(world_->stack.add(*db().get_item(ids[0]), u"history"_s));
        // Finds the label anew on each call, so the checks also hold if the drawer replaces it
        // when the hotkey changes.
        const auto badge = [&] {
            return panel().stack_drawer()->findChild<QLabel*>(u"stackHotkeyBadge"_s)->text();
        };
        QCOMPARE(badge(), u"Paste next: \u2066Ctrl + Alt + SPACE\u2069"_s);
        panel().set_stack_hotkey(u"ctrl+shift+q"_s, true);
        QCOMPARE(badge(), u"Paste next: \u2066Ctrl + Shift + Q\u2069"_s);
        // The same keys with the flag off: the badge then says that the hotkey is off and no
        // longer names the keys.
        panel().set_stack_hotkey(u"ctrl+shift+q"_s, false);
        QCOMPARE(badge(), u"Paste hotkey off"_s);
    }

    void escapeClosesInOrder() {
        const QList<qint64> ids = insert_rows(world_->store, {{.text = u"shown in full"_s}});
        panel().show_window();
        panel().show_item_details(*db().get_item(ids[0]));
        // Opening the Stack closes the details, so at most one drawer is open and one Escape has a
        // single drawer to close.
        panel().toggle_stack_drawer();
        QVERIFY(world_->detail_drawer()->isHidden());
        panel().search_bar()->search_field()->setText(u"needle"_s);
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QVERIFY(panel().stack_drawer()->isHidden());
        // Each Escape undoes one thing. The search text has to outlast both drawers, is emptied by
        // the next press, and only the one after that hides the panel.
        QCOMPARE(panel().search_bar()->search_text(), u"needle"_s);
        panel().show_item_details(*db().get_item(ids[0]));
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QVERIFY(world_->detail_drawer()->isHidden());
        QCOMPARE(panel().search_bar()->search_text(), u"needle"_s);
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QVERIFY(panel().search_bar()->search_text().isEmpty());
        QVERIFY(panel().isVisible());
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QVERIFY(!panel().isVisible());

        // Hiding empties the search but keeps the chip and the preset.
        panel().show_window();
        panel().search_bar()->set_type_filter(u"text"_s);
        panel().search_bar()->search_field()->setText(u"kept?"_s);
        panel().hide_window();
        QVERIFY(panel().search_bar()->search_text().isEmpty());
        QCOMPARE(panel().search_bar()->type_filter(), u"text"_s);
    }

    void openButtonsCallTheEntry() {
        QStringList opened;
        // The callbacks are given by position: settings, donate, help and an empty fourth. Each
        // writes its own name, so two swapped buttons would show up in the order of `opened`.
        world_->build_panel({.clock = &world_->store.clock,
                             .callbacks = {[&] { opened << u"settings"_s; },
                                           [&] { opened << u"donate"_s; },
                                           [&] { opened << u"help"_s; },
                                           {}}});
        panel().show_window();
        // Help, donate and settings are in the header only in the full form, so the panel has to
        // be wide enough for it.
        panel().resize(1200, 600);
        PanelHeader& header = *panel().header();
        for (const char* name : {"help", "donate", "settings"})
            QTest::mouseClick(qobject_cast<QPushButton*>(header.part(QString::fromLatin1(name))), Qt::LeftButton);
        QCOMPARE(opened, (QStringList{u"help"_s, u"donate"_s, u"settings"_s}));
        // Unset callbacks leave their buttons doing nothing.
        make_panel();
        panel().show_window();
        panel().resize(1200, 600);
        // No check follows: the click just has to return without calling the empty callback.
        QTest::mouseClick(qobject_cast<QPushButton*>(panel().header()->part(u"help"_s)), Qt::LeftButton);
    }
};

int suite_main(int argc, char** argv) {
    // The pause end is shown in local time; the cases are written for UTC.
    qputenv("TZ", "UTC");
    // Has to follow the change of TZ and come before the first local time is worked out, or the
    // banner's 12:30 PM would shift with the zone of the machine.
    tzset();
    // Set up ahead of QApplication, which creates its screens as it starts. Declared first, it is
    // also destroyed after the application. The screen is larger than the widest panel used here,
    // 1200 pixels.
    test::OffscreenScreens screens({QRect(0, 0, 1920, 1040)});
    QApplication app(argc, argv);
    TestPanelParts test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_panel_parts

QUARLO_TEST_RUN(test_panel_parts::suite_main)

#include "test_panel_parts.moc"
