/*
 * A tab change runs through switch_tab, which shows one page, hides the others, refreshes
 * Favorites, Tags or Collections when it comes forward, and ends by placing the keyboard focus.
 * The focus, list and copy methods branch on active_tab_, so it is set before they are called. A
 * copy asked for while a search is still unsettled is remembered in copy_awaits_result_ and tried
 * again by on_result_shown. History rows are handed to the pump by render_history_page, while
 * draw_history_page puts them in the list and then updates the header's count.
 */
#include "ui/panel/quarlo_clipboard_window.h"

#include <QLineEdit>

#include <algorithm>

#include "core/stack/clipboard_stack.h"
#include "ui/items/item_detail_drawer.h"
#include "ui/items/item_services.h"
#include "ui/items/virtual_item_list.h"
#include "ui/panel/collections_panel.h"
#include "ui/panel/favorites_panel.h"
#include "ui/panel/history_list_area.h"
#include "ui/panel/history_multi_select.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/history_sections.h"
#include "ui/panel/new_item_dialog.h"
#include "ui/panel/panel_header.h"
#include "ui/panel/panel_log.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/tags_panel.h"
#include "ui/stack/stack_drawer.h"
#include "utils/translator.h"

// What the panel shows: the tab in front and its search and list, the history page with its
// count, and the drawers beside the panel.

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int CREATED_TOAST_MS = 1500;

}  // namespace

void QuarloClipboardWindow::switch_tab(PanelTab tab) {
    ensure_built();
    // A copy still waiting for the previous tab's search must not fire on the rows of the tab now
    // opened.
    copy_awaits_result_ = false;
    active_tab_ = tab;
    const bool history = tab == PanelTab::History;
    search_bar_->setVisible(history);
    history_area_->setVisible(history);
    const bool favorites = tab == PanelTab::Favorites;
    favorites_->setVisible(favorites);
    favorites_->set_active(favorites);
    const bool tags = tab == PanelTab::Tags;
    tags_->setVisible(tags);
    // This has to come before tags_->refresh() below: the Tags tab writes its count to the header
    // only while it is active, so a refresh run first would lose it.
    tags_->set_active(tags);
    const bool collections = tab == PanelTab::Collections;
    collections_->setVisible(collections);
    collections_->set_active(collections);
    if (!history)
        multi_select_->exit_select_mode();
    multi_select_->sync_select_controls();
    // History is not queried again here, so its count is put back from what the pump already
    // holds.
    if (history)
        update_history_count_label();
    if (favorites)
        favorites_->refresh();
    if (tags)
        tags_->refresh();
    if (collections)
        collections_->refresh();
    apply_responsive_header();
    focus_open_tab();
}

// Null for Tags and Collections, which sends focus_open_tab on to the list or the tab itself.
QLineEdit* QuarloClipboardWindow::open_tab_search_field() const {
    if (active_tab_ == PanelTab::History)
        return search_bar_->search_field();
    if (active_tab_ == PanelTab::Favorites)
        return favorites_->search_field();
    return nullptr;
}

VirtualItemList* QuarloClipboardWindow::open_tab_list() const {
    if (active_tab_ == PanelTab::Favorites)
        return favorites_->list();
    if (active_tab_ == PanelTab::Tags)
        return tags_->list();
    if (active_tab_ == PanelTab::Collections)
        return collections_->list();
    return history_area_->list();
}

void QuarloClipboardWindow::focus_open_tab() {
    if (QLineEdit* field = open_tab_search_field()) {
        field->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A list still without rows shows later; meanwhile its tab takes the keys for it.
    VirtualItemList* list = open_tab_list();
    // The cast gives both arms the common type QWidget*, as the two panel pointer types do not
    // convert to each other.
    QWidget* tab = active_tab_ == PanelTab::Tags ? static_cast<QWidget*>(tags_) : collections_;
    (list->isVisible() ? list : tab)->setFocus(Qt::OtherFocusReason);
}

void QuarloClipboardWindow::copy_current_row() {
    ensure_built();
    // Tags and Collections have no search field here, so they count as settled at once.
    const bool settled = active_tab_ == PanelTab::History        ? pump_->shows_current_search()
                         : active_tab_ == PanelTab::Favorites ? favorites_->shows_current_search()
                                                       : true;
    // Written on both outcomes: a copy that can run now also clears an older waiting one, which
    // on_result_shown would otherwise carry out a second time.
    copy_awaits_result_ = !settled;
    if (!settled)
        return;
    VirtualItemList* list = open_tab_list();
    if (list->isVisible())
        list->copy_current();
}

// copy_current_row checks again whether the search has settled, so a result for an older search
// leaves the copy waiting. While the panel is hidden nothing is copied and the flag stays set.
void QuarloClipboardWindow::on_result_shown() {
    if (copy_awaits_result_ && isVisible())
        copy_current_row();
}

void QuarloClipboardWindow::open_new_item() {
    ensure_built();
    if (!db_)
        return;
    NewItemDialog dialog(*db_, &items_.clipboard().writer(), this);
    if (dialog.exec() != QDialog::Accepted || !dialog.created_entity())
        return;
    refresh_items();
    favorites_->refresh();
    tags_->refresh();
    collections_->invalidate();
    toast_->show_message(i18n::get(u"new_item.created"_s), CREATED_TOAST_MS);
}

void QuarloClipboardWindow::apply_responsive_header() {
    header_->apply_responsive(width(), active_tab_, stack_.remaining());
}

// The tabs share one count label in the header, so a history page drawn behind another tab must
// not overwrite it.
void QuarloClipboardWindow::update_history_count_label() {
    if (active_tab_ != PanelTab::History || !pump_)
        return;
    // A known total wins over the number of loaded rows: with 50 rows loaded the label says 1200
    // if that is the total, and 50 while no total is known.
    const qint64 count = pump_->total_count().value_or(pump_->page_items().size());
    header_->set_count_text(i18n::get(u"main.count_items"_s, {{u"count"_s, qMax<qint64>(0, count)}}));
}

void QuarloClipboardWindow::render_history_page(const QList<Record>& rows, const QString& text) {
    ensure_built();
    pump_->show_page(rows, text);
}

void QuarloClipboardWindow::draw_history_page(const QList<Record>& rows, const QString& text) {
    const QString type_filter = search_bar_->type_filter();
    history_area_->list()->set_gallery_mode(type_filter == u"image");
    const QString trimmed = text.trimmed();
    const QString highlight = history_highlight_text(trimmed);
    // Blanks alone are no search: a text of two spaces trims to nothing, so with both filters at
    // "all" the page counts as unfiltered, but with the type set to "image" it is filtered.
    const bool filtered = !trimmed.isEmpty() || type_filter != u"all" || search_bar_->date_filter() != u"all";
    if (search_bar_->grouping_on())
        history_area_->rebuild_grouped(
            rows, {search_bar_->group_mode(), type_filter, highlight, clock_.now_utc().toLocalTime()}, filtered);
    else
        history_area_->rebuild_flat(rows, highlight, filtered);
    update_history_count_label();
}

void QuarloClipboardWindow::clear_all_search_filters() {
    search_bar_->clear_all_filters();
    pump_->apply_filter(QString());
}

void QuarloClipboardWindow::toggle_stack_drawer() {
    ensure_built();
    // isHidden() reads the drawer's own state, so a drawer left open still counts as open while
    // the panel itself is not on screen.
    if (!stack_drawer_->isHidden()) {
        stack_drawer_->hide();
        return;
    }
    // Both drawers are placed against the same edge and would overlap.
    if (detail_drawer_)
        detail_drawer_->hide();
    // Size and place are set before the drawer shows, so it does not first appear with those of an
    // earlier panel width.
    position_drawers();
    stack_drawer_->show();
    stack_drawer_->raise();
}

void QuarloClipboardWindow::position_drawers() {
    ensure_built();
    const int panel_width = width();
    const auto place = [&](QWidget* drawer, int natural_width) {
        // A narrow panel is covered whole. Above that limit a drawer of natural width 300 in a
        // panel 800 wide starts at x = 500, or at 0 in a right-to-left layout.
        const int drawer_width =
            panel_width <= DRAWER_FULL_WIDTH_UP_TO ? panel_width : std::min(natural_width, panel_width);
        drawer->setFixedWidth(drawer_width);
        // A drawer covers the rows' trailing side, away from where their text begins.
        drawer->setGeometry(isRightToLeft() ? 0 : panel_width - drawer_width, 0, drawer_width, height());
    };
    place(stack_drawer_, STACK_DRAWER_WIDTH);
    if (detail_drawer_)
        place(detail_drawer_, DETAIL_DRAWER_WIDTH);
}

// A badge change alone does not build the panel. Skipping it loses nothing, because the number is
// kept in stack_ and not here.
void QuarloClipboardWindow::refresh_stack_badge() {
    if (!built_)
        return;
    header_->set_stack_count(stack_.remaining());
}

}  // namespace quarlo
