/*
 * Shows how many rows are selected and offers the actions on them, reporting each click as a
 * signal and changing no selection itself. When the bar is too narrow for all its texts, the copy,
 * stack, tags, delete and cancel buttons turn into icons. A new count, another select-all label
 * and a resize all end in fit(), which decides between the two looks. The bar starts hidden, with
 * a count of zero and its actions disabled.
 */
#include "ui/panel/multi_select_toolbar.h"

#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "utils/translator.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QLabel>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

MultiSelectToolbar::MultiSelectToolbar(QWidget* parent) : QFrame(parent) {
    setObjectName(u"multiSelectToolbar"_s);
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(HEIGHT);
    setStyleSheet(uR"(
QFrame#multiSelectToolbar { background: rgba(108, 99, 255, 31); border: none; border-bottom: 1px solid %1; }
QLabel#multiSelectCount { color: %2; font-size: 11px; background: transparent; }
)"_s.arg(palette::ACCENT_DIM, palette::TEXT_DIM));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);

    count_ = new QLabel(this);
    count_->setObjectName(u"multiSelectCount"_s);
    row->addWidget(count_);
    select_all_ = add_button(u"main.select_all"_s, styles::btn_ghost(), u"multiSelectAll"_s);
    select_by_tag_ = add_button(u"tags.select_by_tag"_s, styles::btn_ghost(), u"multiSelectByTag"_s);
    row->addWidget(select_all_);
    row->addWidget(select_by_tag_);
    // The stretch takes up the spare width and so keeps the actions at the right edge.
    row->addStretch(1);
    copy_ = add_button(u"common.copy"_s, styles::btn_primary(), u"multiSelectCopy"_s);
    stack_ = add_button(u"stack.add"_s, styles::btn_ghost(), u"multiSelectStack"_s);
    tags_ = add_button(u"tags.title"_s, styles::btn_ghost(), u"multiSelectTags"_s);
    delete_ = add_button(u"common.delete"_s, styles::btn_danger(), u"multiSelectDelete"_s);
    cancel_ = add_button(u"common.cancel"_s, styles::btn_ghost(), u"multiSelectCancel"_s);
    for (QPushButton* button : {copy_, stack_, tags_, delete_, cancel_})
        row->addWidget(button);
    // Each call records the button's text, style sheet and width as they are now, so it has to
    // come while the button still has its full look.
    add_shrinkable(copy_, u"copy"_s, u"#FFFFFF"_s);
    add_shrinkable(stack_, u"stack"_s, QString(palette::TEXT));
    add_shrinkable(tags_, u"tag"_s, QString(palette::TEXT));
    add_shrinkable(delete_, u"trash"_s, u"#FFB3B3"_s);
    add_shrinkable(cancel_, u"close"_s, QString(palette::TEXT));

    connect(select_all_, &QPushButton::clicked, this, &MultiSelectToolbar::select_all_requested);
    connect(select_by_tag_, &QPushButton::clicked, this, &MultiSelectToolbar::select_by_tag_requested);
    connect(copy_, &QPushButton::clicked, this, &MultiSelectToolbar::copy_requested);
    connect(stack_, &QPushButton::clicked, this, &MultiSelectToolbar::stack_requested);
    connect(tags_, &QPushButton::clicked, this, &MultiSelectToolbar::tags_requested);
    connect(delete_, &QPushButton::clicked, this, &MultiSelectToolbar::delete_requested);
    connect(cancel_, &QPushButton::clicked, this, &MultiSelectToolbar::cancel_requested);

    // Comes last because set_count() runs fit(), which needs the layout and the shrinkable buttons
    // in place.
    set_count(0);
    set_actions_enabled(false);
    hide();
}

QPushButton* MultiSelectToolbar::add_button(const QString& key, const QString& style, const QString& name) {
    auto* button = new QPushButton(i18n::get(key), this);
    button->setObjectName(name);
    button->setStyleSheet(style);
    button->setFixedHeight(BUTTON_HEIGHT);
    button->setCursor(Qt::PointingHandCursor);
    // The Tab key reaches the button, but a click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

void MultiSelectToolbar::add_shrinkable(QPushButton* button, const QString& icon, const QString& color) {
    // The style sheet has to be applied before the size hint is read, or the recorded width would
    // miss its font and padding.
    button->ensurePolished();
    shrinkable_.append({button, button->text(), button->styleSheet(),
                        ui_icon(icon, color, color, QString(palette::TEXT_GROUP), 14), button->sizeHint().width()});
}

void MultiSelectToolbar::set_count(qsizetype count) {
    count_->setText(i18n::get(u"main.selected_count"_s, {{u"count"_s, qint64(count)}}));
    fit();
}

// Changes the label and the flag only; a click emits select_all_requested() in both states.
void MultiSelectToolbar::set_select_all_clears(bool clears) {
    select_all_clears_ = clears;
    select_all_->setText(i18n::get(clears ? u"main.clear_selection"_s : u"main.select_all"_s));
    fit();
}

void MultiSelectToolbar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    fit();
}

// The width the bar needs with all texts shown, whichever look it has now. While compact, the
// layout's hint counts the icon widths, so the saving of each button is added back: one recorded
// at 80 that now asks for 34 adds 46.
int MultiSelectToolbar::full_width() const {
    int width = layout()->sizeHint().width();
    if (compact_) {
        for (const Shrinkable& part : shrinkable_)
            width += part.full_width - part.button->sizeHint().width();
    }
    return width;
}

void MultiSelectToolbar::fit() {
    // Comparing the full width keeps the look stable. With a full width of 560 a bar of 500 turns
    // compact and stays so until it is 560 wide; measured by its icons it would seem to fit and
    // switch back at once.
    const bool compact = full_width() > width();
    if (compact == compact_)
        return;
    compact_ = compact;
    for (const Shrinkable& part : shrinkable_) {
        part.button->setText(compact ? QString() : part.text);
        part.button->setIcon(compact ? part.icon : QIcon());
        // The tooltip names the action while the button shows only an icon.
        part.button->setToolTip(compact ? part.text : QString());
        // The narrower padding follows the button's own rules so that it overrides theirs. It is
        // added to the recorded sheet, not the current one, so repeated switches do not pile up
        // rules.
        part.button->setStyleSheet(compact ? part.style + u"QPushButton { padding: 4px 9px; }"_s : part.style);
    }
}

// Cancel and the two select buttons stay enabled, so an empty selection can still be filled or the
// mode left.
void MultiSelectToolbar::set_actions_enabled(bool enabled) {
    for (QPushButton* button : {copy_, stack_, tags_, delete_})
        button->setEnabled(enabled);
}

}  // namespace quarlo
