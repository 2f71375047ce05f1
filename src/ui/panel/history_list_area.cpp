/*
 * Lays out a failure line, the item list and an empty-state panel in one column, all built once
 * and afterwards only shown, hidden or given new text. Both rebuild calls hand their rows to the
 * list and, when there are none, go on to put the empty panel in its place. List and panel are
 * switched as a pair, while the failure line is switched on its own and can stand above either.
 */
#include "ui/panel/history_list_area.h"

#include "core/store/entity_kind.h"
#include "ui/items/item_row_painting.h"
#include "ui/items/virtual_item_list.h"
#include "ui/kit/brand_icon_manager.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/panel/history_sections.h"
#include "utils/translator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

HistoryListArea::HistoryListArea(ItemServices& services, QWidget* parent) : QWidget(parent) {
    setObjectName(u"historyListArea"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(8, 8, 8, 8);
    layout_->setSpacing(4);

    read_failed_ = new QLabel(i18n::get(u"main.history_read_failed"_s), this);
    read_failed_->setObjectName(u"historyReadFailed"_s);
    read_failed_->setTextFormat(Qt::PlainText);
    read_failed_->setWordWrap(true);
    read_failed_->setStyleSheet(u"color: %1; font-size: 11px; background: rgba(255, 107, 107, 30); "
                                "border: 1px solid rgba(255, 107, 107, 90); border-radius: 6px; padding: 6px 10px;"_s
                                    .arg(palette::TEXT));
    read_failed_->hide();
    layout_->addWidget(read_failed_);

    list_ = new VirtualItemList(services, EntityKind::History, this);
    list_->setObjectName(u"historyList"_s);
    list_->setStyleSheet(styles::item_list_style());
    // The list and the empty panel both get stretch 1; a hidden widget takes no room in the
    // layout, so whichever is shown fills the remaining height.
    layout_->addWidget(list_, 1);

    empty_panel_ = new QWidget(this);
    empty_panel_->setObjectName(u"historyEmptyPanel"_s);
    auto* column = new QVBoxLayout(empty_panel_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addStretch(1);
    auto* brand = new QLabel(empty_panel_);
    brand->setPixmap(dark_surface_icon().pixmap(52, 52));
    brand->setAlignment(Qt::AlignCenter);
    column->addWidget(brand);
    empty_lbl_ = new QLabel(i18n::get(u"main.empty_default"_s), empty_panel_);
    empty_lbl_->setObjectName(u"historyEmptyLabel"_s);
    empty_lbl_->setWordWrap(true);
    empty_lbl_->setAlignment(Qt::AlignCenter);
    empty_lbl_->setStyleSheet(
        u"color: %1; font-size: 13px; %2 background: transparent;"_s.arg(palette::TEXT, styles::weight_rule(600)));
    column->addWidget(empty_lbl_);
    empty_hint_ = new QLabel(i18n::get(u"main.welcome_message"_s), empty_panel_);
    empty_hint_->setObjectName(u"historyEmptyHint"_s);
    empty_hint_->setWordWrap(true);
    empty_hint_->setAlignment(Qt::AlignCenter);
    empty_hint_->setMaximumWidth(430);
    empty_hint_->setStyleSheet(
        u"color: %1; font-size: 11px; background: transparent;"_s.arg(palette::TEXT_DIM));
    // Between stretches, so the wrapped hint is centred and takes its height for its width.
    auto* hint_row = new QHBoxLayout;
    hint_row->addStretch(1);
    // Stretches 1, 20 and 1 give the hint about ten elevenths of the width, until its maximum of
    // 430 pixels stops it and the side stretches take the rest.
    hint_row->addWidget(empty_hint_, 20);
    hint_row->addStretch(1);
    column->addLayout(hint_row);
    clear_filters_btn_ = new QPushButton(i18n::get(u"main.clear_filters"_s), empty_panel_);
    clear_filters_btn_->setObjectName(u"historyClearFilters"_s);
    clear_filters_btn_->setFixedWidth(220);
    clear_filters_btn_->setStyleSheet(styles::btn_ghost());
    clear_filters_btn_->setCursor(Qt::PointingHandCursor);
    clear_filters_btn_->hide();
    connect(clear_filters_btn_, &QPushButton::clicked, this,
            &HistoryListArea::clear_filters_requested);
    column->addWidget(clear_filters_btn_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    layout_->addWidget(empty_panel_, 1);
    empty_panel_->hide();
}

// The rows come by value, so the highlight marks go into this call's own copy and the caller's
// rows stay unmarked. show_rows must run before show_empty: it makes the list visible even for no
// rows, and show_empty then hides it again.
void HistoryListArea::rebuild_flat(QList<Record> rows, const QString& highlight, bool filtered) {
    if (!highlight.isEmpty()) {
        for (Record& row : rows)
            items::mark_highlight(row, highlight);
    }
    show_rows(rows);
    if (rows.isEmpty())
        show_empty(filtered);
}

void HistoryListArea::rebuild_grouped(const QList<Record>& rows, const HistorySectioning& how,
                                      bool filtered) {
    // No rows means no sections to build, so the list is emptied directly and the call ends before
    // sectioning.
    if (rows.isEmpty()) {
        list_->set_items({});
        list_->show();
        show_empty(filtered);
        return;
    }
    show_rows(sectioned_history_rows(rows, how));
}

// For no rows this empties and shows the list but leaves the empty panel as it was, so the caller
// has to follow with show_empty.
void HistoryListArea::show_rows(const QList<Record>& rows) {
    // Same keys: the rows are swapped in with one repaint; else a keyed difference that keeps
    // the row at the top in place.
    if (!list_->replace_items_in_place(rows))
        list_->set_items(rows);
    list_->show();
    if (!rows.isEmpty()) {
        empty_lbl_->hide();
        clear_filters_btn_->hide();
        empty_panel_->hide();
    }
}

// Each branch sets the text and both optional widgets, because they keep their state from the last
// call: after a filtered search the hint is still hidden and the button still shown.
void HistoryListArea::show_empty(bool filtered) {
    list_->hide();
    if (filtered) {
        empty_lbl_->setText(i18n::get(u"main.no_results_detail"_s));
        empty_hint_->hide();
        clear_filters_btn_->show();
    } else {
        empty_lbl_->setText(i18n::get(u"main.empty_default"_s));
        empty_hint_->setText(i18n::get(u"main.welcome_message"_s));
        empty_hint_->show();
        clear_filters_btn_->hide();
    }
    // show_rows hides the label itself as well as the panel, so showing the panel alone would
    // leave the message out.
    empty_lbl_->show();
    empty_panel_->show();
}

// Changes no visibility: an emptied list stays on show until show_empty is called.
void HistoryListArea::clear_list() {
    list_->set_items({});
}

void HistoryListArea::apply_density(const QString& density) {
    // Any value other than the two below, an empty one included, keeps 4, the spacing the
    // constructor sets.
    int spacing = 4;
    if (density == u"compact")
        spacing = 2;
    else if (density == u"comfortable")
        spacing = 7;
    layout_->setSpacing(spacing);
}

void HistoryListArea::set_read_failed(bool failed) {
    read_failed_->setVisible(failed);
}

bool HistoryListArea::read_failed_shown() const {
    // isHidden reads the label's own flag; isVisible would also be false whenever a parent widget
    // is not on screen.
    return !read_failed_->isHidden();
}

bool HistoryListArea::empty_shown() const {
    // Both flags are needed, since show_rows with no rows can leave the list and the panel shown
    // together, which does not count as the empty state.
    return !empty_panel_->isHidden() && list_->isHidden();
}

QString HistoryListArea::empty_text() const {
    // Gives the last text set, even while the panel is hidden.
    return empty_lbl_->text();
}

bool HistoryListArea::clear_filters_offered() const {
    return empty_shown() && !clear_filters_btn_->isHidden();
}

}  // namespace quarlo
