/*
 * Creates the panel's widgets, drawers, shortcuts and history helpers, and connects their signals.
 * build_ui stacks the header, banners, search bar, tab views and bottom bar in one column.
 * build_history_data needs those widgets, because the query pump, the deletions and the pins take
 * references to the search bar, list area or toast, so it must run after build_ui. In turn, some
 * lambdas and slots connected in build_ui use pump_ and deletions_, which must exist before the
 * first such signal arrives. Both methods dereference workers_, so it has to be set before either.
 */
#include "ui/panel/quarlo_clipboard_window.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSizeGrip>
#include <QVBoxLayout>

#include "core/stack/clipboard_stack.h"
#include "ui/items/item_detail_drawer.h"
#include "ui/items/item_services.h"
#include "ui/items/tag_events.h"
#include "ui/items/virtual_item_list.h"
#include "ui/kit/palette.h"
#include "ui/panel/collections_panel.h"
#include "ui/panel/favorites_panel.h"
#include "ui/panel/history_copy_promotion.h"
#include "ui/panel/history_deletions.h"
#include "ui/panel/history_list_area.h"
#include "ui/panel/history_multi_select.h"
#include "ui/panel/history_pin_writer.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/multi_select_toolbar.h"
#include "ui/panel/notice_banner.h"
#include "ui/panel/panel_header.h"
#include "ui/panel/panel_key_router.h"
#include "ui/panel/panel_log.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/pause_banner.h"
#include "ui/panel/stack_drop_button.h"
#include "ui/panel/tags_panel.h"
#include "ui/panel/welcome_banner.h"
#include "ui/stack/stack_drawer.h"
#include "utils/translator.h"

// The panel's parts, built once with the connections between them.

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int BOTTOM_BAR_HEIGHT = 18;

// The first arg fills %1 with the background color and the second fills each %2 with the radius,
// so a radius of 10 gives "border-radius: 10px". The header and the bottom bar repeat the radius
// on their outer corners; otherwise their own square backgrounds would cover the rounded corners
// of the container.
QString frame_style(int radius) {
    return uR"(
QFrame#panelContainer {
    background: %1;
    border: 1px solid rgba(108, 99, 255, 64);
    border-radius: %2px;
}
QFrame#panelHeader {
    background: rgba(26, 29, 39, 242);
    border-top-left-radius: %2px;
    border-top-right-radius: %2px;
}
QFrame#panelBottomBar {
    background: rgba(26, 29, 39, 153);
    border-bottom-left-radius: %2px;
    border-bottom-right-radius: %2px;
}
)"_s.arg(palette::BG).arg(radius);
}

}  // namespace

// The order of creation follows the references: the pump comes first because the four other
// helpers take *pump_, and deletions_ comes before clearing_, which takes *deletions_. All five
// are handed the same history_mutations_, so they share that state.
void QuarloClipboardWindow::build_history_data() {
    ThumbnailCache& thumbnails = items_.thumbnails();
    pump_ = new HistoryQueryPump({db_, *workers_, history_mutations_, *search_bar_, *history_area_, thumbnails,
                                  settings_, clock_, *this},
                                 this);
    deletions_ = new HistoryDeletions({db_, *workers_, history_mutations_, *pump_, *toast_, thumbnails}, this);
    pins_ = new HistoryPinWriter({db_, *workers_, history_mutations_, *pump_, *search_bar_, *toast_}, this);
    clearing_ = new HistoryClearing({db_, *workers_, history_mutations_, *pump_, *deletions_}, this);
    // The running flag goes straight into setVisible, so the banner is shown exactly as the signal
    // reports a clear starting or ending.
    connect(clearing_, &HistoryClearing::running_changed, clearing_banner_, &QWidget::setVisible);
    // The option is passed as a lambda so that promote_copied_to_top_ is read at the time of each
    // call; a plain bool would keep the value from the time of building.
    promotion_ = new HistoryCopyPromotion(
        {db_, *workers_, history_mutations_, *pump_, *this, clock_, [this] { return promote_copied_to_top_; }},
        this);
    connect(search_bar_, &HistorySearchBar::query_requested, pump_, &HistoryQueryPump::queue_history_filter);
    connect(history_area_->list(), &VirtualItemList::pin_requested, pins_, &HistoryPinWriter::toggle);
    connect(history_area_->list(), &VirtualItemList::delete_requested, deletions_, &HistoryDeletions::delete_item);
    connect(deletions_, &HistoryDeletions::rows_written, tags_, &TagsPanel::refresh);
    connect(pump_, &HistoryQueryPump::result_shown, this, &QuarloClipboardWindow::on_result_shown);
    // Comes last because it connects to the pump, the pins and the deletions made above.
    wire_collections();
}

// Every change to stored items makes the collections' counts and results stale.
void QuarloClipboardWindow::wire_collections() {
    // The lambda is connected with collections_ as context, so Qt ends these connections when that
    // panel is destroyed.
    const auto invalidate = [this] { collections_->invalidate(); };
    connect(deletions_, &HistoryDeletions::rows_written, collections_, invalidate);
    connect(pins_, &HistoryPinWriter::pins_written, collections_, invalidate);
    connect(pump_, &HistoryQueryPump::external_change_confirmed, collections_, invalidate);
    connect(favorites_, &FavoritesPanel::favorite_removed, collections_, invalidate);
    connect(favorites_, &FavoritesPanel::favorite_edited, collections_, invalidate);
    // The search text is read when the signal arrives, so the search is saved as it stands at that
    // moment.
    connect(search_bar_, &HistorySearchBar::save_search_requested, collections_,
            [this] { collections_->save_current_search(search_bar_->search_text()); });
}

void QuarloClipboardWindow::build_ui() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* container = new QFrame(this);
    // frame_style selects by object name, so this name and the one of the bottom bar must match
    // its selectors, or the styling is silently lost.
    container->setObjectName(u"panelContainer"_s);
    container->setStyleSheet(frame_style(CORNER_RADIUS));
    outer->addWidget(container);

    auto* rows = new QVBoxLayout(container);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    header_ = new PanelHeader(container);
    connect(header_, &PanelHeader::tab_requested, this, &QuarloClipboardWindow::switch_tab);
    connect(header_, &PanelHeader::new_item_requested, this, &QuarloClipboardWindow::open_new_item);
    connect(header_, &PanelHeader::stack_toggle_requested, this,
            &QuarloClipboardWindow::toggle_stack_drawer);
    connect(header_, &PanelHeader::follow_x_requested, this, &QuarloClipboardWindow::open_x);
    // The callbacks are looked up at the click, so they may be set after the panel is built, and
    // one that is not set makes the entry do nothing. The same holds for donate, settings and
    // exit.
    connect(header_, &PanelHeader::help_requested, this, [this] {
        if (open_callbacks_.help)
            open_callbacks_.help();
    });
    connect(header_, &PanelHeader::donate_requested, this, [this] {
        qCInfo(lcPanel, "Panel donate requested.");
        if (open_callbacks_.donate)
            open_callbacks_.donate();
    });
    connect(header_, &PanelHeader::settings_requested, this, [this] {
        if (open_callbacks_.settings)
            open_callbacks_.settings();
    });
    connect(header_, &PanelHeader::exit_requested, this, [this] {
        if (open_callbacks_.exit)
            open_callbacks_.exit();
    });
    if (without_tray_)
        header_->add_exit_entry();
    connect(header_, &PanelHeader::close_requested, this, &QuarloClipboardWindow::hide_window);
    header_->stack_button()->set_on_drop(
        [this](EntityKind entity, qint64 id) { add_stack_by_id(entity, id); });
    rows->addWidget(header_);

    pause_banner_ = new PauseBanner(settings_, clock_, container);
    connect(pause_banner_, &PauseBanner::resumed, this, &QuarloClipboardWindow::on_monitoring_resumed);
    rows->addWidget(pause_banner_);

    // While a clear runs the list shows only what stays, and a search waits for its end.
    clearing_banner_ = new QLabel(i18n::get(u"main.clearing_history"_s), container);
    clearing_banner_->setObjectName(u"clearingBanner"_s);
    clearing_banner_->setWordWrap(true);
    clearing_banner_->setStyleSheet(
        u"QLabel#clearingBanner { background: rgba(255, 193, 7, 31); color: %1; font-size: 11px; "
        u"padding: 6px 12px; border: none; border-bottom: 1px solid rgba(255, 193, 7, 89); }"_s.arg(
            palette::TEXT));
    // Stays hidden until HistoryClearing reports a running clear; that connection is made in
    // build_history_data.
    clearing_banner_->hide();
    rows->addWidget(clearing_banner_);

    search_bar_ = new HistorySearchBar(settings_, container);
    // A type filter applies to the history, so choosing one from another tab brings the history to
    // the front.
    connect(search_bar_, &HistorySearchBar::type_filter_chosen, this,
            [this] { switch_tab(PanelTab::History); });
    // Goes through a lambda because pump_ is not created yet: a direct connection would take the
    // pointer now, while the lambda reads the member when the signal arrives.
    connect(search_bar_, &HistorySearchBar::grouping_changed, this, [this] { pump_->redraw_page(); });
    rows->addWidget(search_bar_);

    // Created before history_area_ because the selection_changed connection of the list needs it
    // as receiver. Its toolbar takes the place right below the search bar.
    multi_select_ = new HistoryMultiSelect({*this, db_, *workers_, items_.clipboard().writer()}, this);
    rows->addWidget(multi_select_->make_multiselect_toolbar(container));
    // Edited filters change which rows a "select all" stands for, so that state is reset.
    connect(search_bar_, &HistorySearchBar::filters_edited, multi_select_, &HistoryMultiSelect::reset_select_all);
    connect(header_->select_button(), &QPushButton::clicked, multi_select_, &HistoryMultiSelect::set_select_mode);
    connect(header_->more_select_action(), &QAction::triggered, multi_select_,
            &HistoryMultiSelect::set_select_mode);

    welcome_banner_ = new WelcomeBanner(settings_, container);
    rows->addWidget(welcome_banner_);
    notice_banner_ = new NoticeBanner(container);
    rows->addWidget(notice_banner_);

    history_area_ = new HistoryListArea(items_, container);
    history_area_->list()->set_stored_bytes(stored_bytes_);
    connect(history_area_->list(), &VirtualItemList::copy_requested, this,
            &QuarloClipboardWindow::virtual_copy);
    connect(history_area_->list(), &VirtualItemList::context_requested, this,
            &QuarloClipboardWindow::virtual_context_menu);
    connect(history_area_->list(), &VirtualItemList::details_requested, this,
            &QuarloClipboardWindow::show_item_details);
    connect(history_area_->list(), &VirtualItemList::selection_changed, multi_select_,
            &HistoryMultiSelect::on_card_selection_changed);
    connect(history_area_, &HistoryListArea::clear_filters_requested, this,
            &QuarloClipboardWindow::clear_all_search_filters);
    // Only the four tab views have a stretch of 1. A hidden widget takes no space in a layout, and
    // the other three start hidden, so the history gets all the height that the remaining rows
    // leave.
    rows->addWidget(history_area_, 1);

    favorites_ = new FavoritesPanel(*this, db_, settings_, items_, *workers_, container);
    favorites_->hide();
    rows->addWidget(favorites_, 1);

    tags_ = new TagsPanel(*this, db_, items_, *workers_, container);
    tags_->hide();
    rows->addWidget(tags_, 1);
    connect(favorites_, &FavoritesPanel::favorite_removed, tags_, &TagsPanel::refresh);
    connect(favorites_, &FavoritesPanel::favorite_edited, this, &QuarloClipboardWindow::refresh_shown_tags);
    collections_ = new CollectionsPanel(*this, db_, items_, *workers_, container);
    collections_->hide();
    rows->addWidget(collections_, 1);
    // Their rows too hold only the start of a long text: a drag reads it whole.
    for (VirtualItemList* list : {favorites_->list(), tags_->list(), collections_->list()})
        list->set_stored_bytes(stored_bytes_);

    auto* bottom_bar = new QFrame(container);
    bottom_bar->setObjectName(u"panelBottomBar"_s);
    bottom_bar->setFixedHeight(BOTTOM_BAR_HEIGHT);
    auto* bottom_row = new QHBoxLayout(bottom_bar);
    bottom_row->setContentsMargins(0, 0, 4, 2);
    bottom_row->addStretch(1);
    // The grip resizes the window it sits in. The stretch before it pushes it to the right edge,
    // and the bottom margin of 2 leaves it 16 of the bar's 18 pixels in height.
    bottom_row->addWidget(new QSizeGrip(bottom_bar), 0, Qt::AlignBottom | Qt::AlignRight);
    rows->addWidget(bottom_bar);

    refresh_pause_banner();
    // Set directly, without switch_tab, because the views were just built to match: the history
    // visible, the others hidden.
    active_tab_ = PanelTab::History;
    apply_responsive_header();
    // The toast and the drawers belong to the window, not to the column of rows. They are created
    // after the container because Qt stacks a later sibling above an earlier one, so they can lie
    // over the rows.
    toast_ = new PanelToast(this);
    build_stack_drawer();
    // Without a database the pointer stays null, which is why show_item_details and the key
    // router's drawer test check it before use.
    if (db_)
        detail_drawer_ = new ItemDetailDrawer(*db_, this);
    connect(&stack_, &ClipboardStack::changed, this, &QuarloClipboardWindow::refresh_stack_badge);
    // The Stack may already hold entries when the panel is built, and changed reports only later
    // ones, so the badge is set once by hand.
    refresh_stack_badge();
    // tag_events() hands out an object that lives outside the panel. With the window as receiver,
    // Qt ends both connections when the window is destroyed.
    connect(&tag_events(), &TagEvents::catalog_changed, this, &QuarloClipboardWindow::on_tag_catalog_changed);
    connect(&tag_events(), &TagEvents::assignments_changed, this,
            &QuarloClipboardWindow::on_tag_assignments_changed);

    // Ctrl+1 to Ctrl+4, in the order the header shows the tabs.
    for (qsizetype i = 0; i < qsizetype(PANEL_TABS.size()); ++i) {
        // Qt numbers the digit keys in sequence, so i = 0 gives Ctrl+1 and the first tab, and i =
        // 3 gives Ctrl+4 and the fourth. The tab is captured by value, since the loop variable is
        // gone when the shortcut fires.
        const PanelTab tab = PANEL_TABS.at(i);
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this);
        connect(shortcut, &QShortcut::activated, this, [this, tab] { switch_tab(tab); });
    }
    new PanelKeyRouter(
        *this, {[this] { return open_tab_search_field(); }, [this] { return open_tab_list(); },
                [this] { copy_current_row(); },
                [this](const QWidget* widget) {
                    return stack_drawer_->isAncestorOf(widget) ||
                           (detail_drawer_ && detail_drawer_->isAncestorOf(widget));
                },
                [this] {
                    // The result tells the router whether there was a delete to take back: false
                    // means none was pending and nothing was done.
                    if (!deletions_->has_pending())
                        return false;
                    deletions_->undo_last_delete();
                    return true;
                }});
    // An Enter that waits for a result is for the search as it was typed.
    const auto forget_waiting_copy = [this] { copy_awaits_result_ = false; };
    // The history and the favorites have separate search fields, so typing in either one must
    // clear the flag.
    connect(search_bar_, &HistorySearchBar::filters_edited, this, forget_waiting_copy);
    connect(favorites_->search_field(), &QLineEdit::textChanged, this, forget_waiting_copy);
    // The counterpart of the pump's result_shown connection, so on_result_shown hears of new rows
    // in the favorites as well as in the history.
    connect(favorites_, &FavoritesPanel::rows_shown, this, &QuarloClipboardWindow::on_result_shown);
}

// The drawer is built with or without a database, since it works on stack_. show_item_details and
// the key router use the pointer unchecked and rely on this.
void QuarloClipboardWindow::build_stack_drawer() {
    stack_drawer_ = new StackDrawer(stack_, settings_, this, stack_hotkey_, stack_hotkey_enabled_);
    stack_drawer_->hide();
}

}  // namespace quarlo
