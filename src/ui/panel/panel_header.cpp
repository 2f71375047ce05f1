/*
 * Lays out the panel's title bar and adapts it to the width at hand. The constructor builds the
 * controls once and forwards clicks as request signals, so the header itself carries out none of
 * these actions. apply_responsive() then tries up to three forms, from wide to very compact:
 * apply_form() shows, hides and restyles the controls, and needed_width() measures the outcome.
 * What the compact forms hide remains reachable through the More menu, apart from the count and
 * the title. Parts that are looked up again later are kept by name in parts_.
 */
#include "ui/panel/panel_header.h"

#include "ui/kit/brand_icon_manager.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/panel/panel_tab.h"
#include "ui/panel/stack_drop_button.h"
#include "utils/bidi_text.h"
#include "utils/constants.h"
#include "utils/translator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int HEADER_ICON_BUTTON = 28;
constexpr int HEADER_ICON_PX = 16;
constexpr int HEADER_X_BUTTON_WIDE = 112;

// Dynamic properties through which a plain QPushButton carries both of its icons. The constructor
// and icon_button() write them, and HeaderHoverIcons reads them by the same names.
const char HEADER_NORMAL_ICON_PROPERTY[] = "quarloNormalIcon";
const char HEADER_HOVER_ICON_PROPERTY[] = "quarloHoverIcon";

// Must stay in the order of PANEL_TABS and be as long: the constructor reads both lists with the
// same index.
const QStringList HEADER_TAB_LABEL_KEYS = {u"main.tab_clipboard"_s, u"main.tab_favorites"_s,
                                    u"main.tab_tags"_s, u"main.tab_collections"_s};

// The active tab is filled with the accent colour, the others stay transparent until hovered or
// focused. `padding` is the space in pixels left and right of the text and so decides how wide a
// tab gets.
QString header_tab_style(bool active, int padding) {
    const QString pad = QString::number(padding);
    if (active)
        return uR"(
QPushButton { background: %1; color: white; font-size: 11px; font-weight: bold; border: none;
              border-radius: 6px; padding: 0 %2px; }
QPushButton:hover, QPushButton:focus { background: #7D75FF; }
)"_s.arg(palette::ACCENT, pad);
    return uR"(
QPushButton { background: transparent; color: %1; font-size: 11px; %5 border: none;
              border-radius: 6px; padding: 0 %2px; }
QPushButton:hover, QPushButton:focus { background: %3; color: %4; }
)"_s.arg(palette::TEXT_DIM, pad, palette::BG_HOVER, palette::TEXT, styles::weight_rule(600));
}

QString header_close_style() {
    return uR"(
QPushButton { background: transparent; border: none; border-radius: 6px; color: %1;
              min-width: 28px; min-height: 28px; }
QPushButton:hover { background: %2; color: %3; }
QPushButton:pressed { background: %3; color: white; }
)"_s.arg(palette::TEXT_DIM, palette::RED_DIM, palette::RED);
}

QString header_x_style() {
    return uR"(
QPushButton { background: transparent; border: none; border-radius: 6px; color: %1;
              font-size: 10px; font-weight: bold; padding: 0 6px; }
QPushButton:hover, QPushButton:focus { background: %2; color: %3; }
)"_s.arg(palette::TEXT_DIM, palette::BG_HOVER, palette::TEXT);
}

// Swaps a header button's icon for its hover drawing while the pointer is over it.
class HeaderHoverIcons : public QObject {
public:
    using QObject::QObject;

protected:
    // Only swaps the icon; the event is passed on, so the button's own hover handling still runs.
    // A watched button needs both properties, since a missing one would yield an empty icon.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            if (auto* button = qobject_cast<QPushButton*>(watched)) {
                const char* property =
                    event->type() == QEvent::Enter ? HEADER_HOVER_ICON_PROPERTY : HEADER_NORMAL_ICON_PROPERTY;
                button->setIcon(button->property(property).value<QIcon>());
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

PanelHeader::PanelHeader(QWidget* parent) : QFrame(parent) {
    setObjectName(u"panelHeader"_s);
    setFixedHeight(HEIGHT);
    // Child widgets inherit this cursor, which is why each button sets a pointing hand of its own.
    setCursor(Qt::SizeAllCursor);
    auto* hover_icons = new HeaderHoverIcons(this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(6);

    auto* brand = new QLabel(this);
    brand->setObjectName(u"panelBrand"_s);
    brand->setFixedSize(28, 28);
    brand->setAlignment(Qt::AlignCenter);
    brand->setPixmap(dark_surface_icon().pixmap(24, 24));
    row->addWidget(brand);

    const QString app_name = QString::fromUtf8(APP_NAME);
    auto* title = new QLabel(app_name, this);
    title->setObjectName(u"panelTitle"_s);
    title->setToolTip(app_name);
    title->setAccessibleName(app_name);
    title->setStyleSheet(
        u"color: %1; font-size: 13px; font-weight: bold; background: transparent;"_s.arg(palette::TEXT));
    // At least 110 px, and more when the name needs it: a hint of 90 gives 110, a hint of 130
    // stays 130. The layout therefore cannot squeeze the name.
    title->setMinimumWidth(std::max(110, title->sizeHint().width()));
    row->addWidget(title);
    // apply_form() looks parts up by these names and uses the result without a null check, so a
    // renamed key must be changed there too.
    parts_.insert(u"title"_s, title);

    auto* separator = new QFrame(this);
    separator->setObjectName(u"panelTitleSeparator"_s);
    separator->setFixedSize(1, 20);
    separator->setStyleSheet(u"background: %1; border: none;"_s.arg(palette::BORDER));
    row->addWidget(separator);
    parts_.insert(u"separator"_s, separator);

    // The index serves twice: it picks the label key, and plus one it is the tab number in the
    // tooltip, so the first tab reads 1.
    for (qsizetype i = 0; i < qsizetype(PANEL_TABS.size()); ++i) {
        const PanelTab tab = PANEL_TABS.at(i);
        auto* button = new QPushButton(i18n::get(HEADER_TAB_LABEL_KEYS.at(i)), this);
        button->setObjectName(u"panelTab_"_s + panel_tab_text(tab));
        button->setFixedHeight(28);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::TabFocus);
        button->setToolTip(i18n::get(u"main.tab_tooltip"_s,
                                     {{u"tab"_s, button->text()}, {u"number"_s, int(i + 1)}}));
        tab_buttons_.insert(tab, button);
        row->addWidget(button);
        // The tab is captured by value because the loop variable is gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, tab] { Q_EMIT tab_requested(tab); });
    }
    row->addStretch(1);

    count_lbl_ = new QLabel(this);
    count_lbl_->setObjectName(u"panelCount"_s);
    count_lbl_->setStyleSheet(
        u"color: %1; font-size: 11px; background: transparent;"_s.arg(palette::TEXT_DIM));
    row->addWidget(count_lbl_);

    auto* new_item = icon_button(u"new_item"_s, u"add"_s, u"#F2F3F7"_s, i18n::get(u"new_item.title"_s));
    connect(new_item, &QPushButton::clicked, this, &PanelHeader::new_item_requested);
    row->addWidget(new_item);

    // Has no text until set_stack_count() runs, which apply_responsive() does first.
    stack_btn_ = new StackDropButton(this);
    stack_btn_->setObjectName(u"panelStackBadge"_s);
    stack_btn_->setFixedHeight(26);
    stack_btn_->setStyleSheet(styles::btn_ghost());
    stack_btn_->setCursor(Qt::PointingHandCursor);
    stack_btn_->setFocusPolicy(Qt::TabFocus);
    connect(stack_btn_, &QPushButton::clicked, this, &PanelHeader::stack_toggle_requested);
    row->addWidget(stack_btn_);

    const QString handle = QString::fromUtf8(SOCIAL_X_HANDLE);
    x_btn_ = new QPushButton(this);
    x_btn_->setObjectName(u"panelFollowX"_s);
    x_btn_->setFixedHeight(28);
    x_btn_->setIconSize(QSize(15, 15));
    x_btn_->setStyleSheet(header_x_style());
    x_btn_->setCursor(Qt::PointingHandCursor);
    x_btn_->setFocusPolicy(Qt::TabFocus);
    const QString follow = i18n::get(u"donate.follow_x"_s, {{u"handle"_s, ltr_run(handle)}});
    x_btn_->setToolTip(follow);
    x_btn_->setAccessibleName(follow);
    connect(x_btn_, &QPushButton::clicked, this, &PanelHeader::follow_x_requested);
    row->addWidget(x_btn_);
    parts_.insert(u"x"_s, x_btn_);

    // Visible only in the wide form and on the history tab. The More menu holds a checkable entry
    // of its own for the narrower forms.
    select_btn_ = new QPushButton(i18n::literal(u"Select"_s), this);
    select_btn_->setObjectName(u"panelSelect"_s);
    select_btn_->setCheckable(true);
    select_btn_->setFixedHeight(26);
    select_btn_->setToolTip(i18n::literal(u"Select multiple items to copy or delete"_s));
    select_btn_->setStyleSheet(styles::btn_ghost());
    select_btn_->setCursor(Qt::PointingHandCursor);
    select_btn_->setFocusPolicy(Qt::TabFocus);
    row->addWidget(select_btn_);

    const QString help_text = i18n::literal(u"Help & Support"_s);
    const QString donate_text = i18n::literal(u"Support the Developer"_s);
    const QString settings_text = i18n::literal(u"Settings"_s);
    auto* help = icon_button(u"help"_s, u"info"_s, u"#7FC8FF"_s, help_text);
    connect(help, &QPushButton::clicked, this, &PanelHeader::help_requested);
    row->addWidget(help);
    auto* donate = icon_button(u"donate"_s, u"heart"_s, u"#D6A6FF"_s, donate_text, u"#B56CFF"_s);
    connect(donate, &QPushButton::clicked, this, &PanelHeader::donate_requested);
    row->addWidget(donate);
    auto* settings = icon_button(u"settings"_s, u"settings"_s, u"#F2F3F7"_s, settings_text);
    connect(settings, &QPushButton::clicked, this, &PanelHeader::settings_requested);
    row->addWidget(settings);

    more_btn_ = icon_button(u"more"_s, u"more"_s, u"#F2F3F7"_s, i18n::get(u"common.more"_s));
    // Setting a style sheet replaces the one from icon_button(), so the base style is repeated
    // here. The added rule removes the arrow Qt draws on a button with a menu, which would crowd
    // the 28 px icon.
    more_btn_->setStyleSheet(styles::btn_icon(HEADER_ICON_BUTTON) +
                             u"QPushButton::menu-indicator { image: none; width: 0; }"_s);
    // The entries emit the same signals as the header buttons, so whoever listens needs one
    // connection for both ways.
    more_menu_ = new QMenu(this);
    more_menu_->setStyleSheet(styles::menu_style());
    more_menu_->addAction(i18n::get(u"new_item.title"_s), this, &PanelHeader::new_item_requested);
    more_select_ = more_menu_->addAction(i18n::literal(u"Select"_s));
    more_select_->setCheckable(true);
    more_menu_->addSeparator();
    // Doubled, so the ampersand shows instead of marking a shortcut letter.
    QString help_entry = help_text;
    more_menu_->addAction(help_entry.replace(u'&', u"&&"_s), this, &PanelHeader::help_requested);
    more_menu_->addAction(donate_text, this, &PanelHeader::donate_requested);
    more_menu_->addAction(settings_text, this, &PanelHeader::settings_requested);
    // With a menu set, a press opens it, so this button needs no clicked connection.
    more_btn_->setMenu(more_menu_);
    row->addWidget(more_btn_);

    // Made without icon_button() because its style and its colour for the disabled state differ.
    // It therefore has to set both icon properties and its entry in parts_ itself.
    auto* close = new QPushButton(this);
    close->setObjectName(u"panelClose"_s);
    close->setFixedSize(HEADER_ICON_BUTTON, HEADER_ICON_BUTTON);
    const QIcon close_icon = ui_icon(u"close"_s, u"#A0A4B8"_s, QString(palette::RED), u"#555A70"_s, 24);
    close->setIcon(close_icon);
    close->setProperty(HEADER_NORMAL_ICON_PROPERTY, close_icon);
    close->setProperty(HEADER_HOVER_ICON_PROPERTY,
                       ui_icon(u"close"_s, QString(palette::RED), QString(palette::RED), u"#555A70"_s, 24));
    close->setIconSize(QSize(HEADER_ICON_PX, HEADER_ICON_PX));
    close->setStyleSheet(header_close_style());
    close->setCursor(Qt::PointingHandCursor);
    close->setFocusPolicy(Qt::TabFocus);
    close->setToolTip(i18n::get(u"common.close"_s));
    close->setAccessibleName(i18n::get(u"common.close"_s));
    connect(close, &QPushButton::clicked, this, &PanelHeader::close_requested);
    row->addWidget(close);
    parts_.insert(u"close"_s, close);

    // Runs last so that it finds the buttons created above; an icon button added after this loop
    // would not change its icon on hover. Tabs, Stack, Select and the X button have no hover
    // property set here and are left out unless they bring one themselves.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->property(HEADER_HOVER_ICON_PROPERTY).isValid())
            button->installEventFilter(hover_icons);
    }
}

// Creates the button and files it in parts_ under `name`, but neither adds it to the row nor
// connects it: callers do both. An empty `color` means the default grey; the hover drawing uses
// `hover` throughout.
QPushButton* PanelHeader::icon_button(const QString& name, const QString& icon, const QString& hover,
                                      const QString& tip, const QString& color) {
    auto* button = new QPushButton(this);
    button->setObjectName(u"panelHeader_"_s + name);
    button->setFixedSize(HEADER_ICON_BUTTON, HEADER_ICON_BUTTON);
    button->setIconSize(QSize(HEADER_ICON_PX, HEADER_ICON_PX));
    const QString normal_color = color.isEmpty() ? u"#A0A4B8"_s : color;
    const QIcon normal = ui_icon(icon, normal_color, hover);
    button->setIcon(normal);
    button->setProperty(HEADER_NORMAL_ICON_PROPERTY, normal);
    button->setProperty(HEADER_HOVER_ICON_PROPERTY, ui_icon(icon, hover, hover));
    button->setStyleSheet(styles::btn_icon(HEADER_ICON_BUTTON));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    parts_.insert(name, button);
    return button;
}

// Picks the widest form that fits. The stack count is set first because its text is part of the
// width being measured.
void PanelHeader::apply_responsive(int panel_width, PanelTab active_tab, int stack_count) {
    set_stack_count(stack_count);
    // The widths name where each form starts; a form whose controls do not fit in the width
    // with the fonts at hand gives way to the next narrower one, so no text is cut off.
    int level = panel_width < VERY_COMPACT_BELOW ? 2 : panel_width < COMPACT_BELOW ? 1 : 0;
    // Each form has to be applied before it can be measured. If the wide form needs 760 px in a
    // 700 px panel, the compact one is tried; if that needs 690, the loop ends there. The very
    // compact form is the last resort and is kept even when it does not fit.
    for (;; ++level) {
        apply_form(level >= 1, level >= 2, active_tab);
        if (level == 2 || needed_width() <= panel_width)
            break;
    }
}

// Safe to call repeatedly: exit_action_ marks that the entry exists. It also makes apply_form()
// keep the More button in the wide form, where it would otherwise be hidden and Exit out of reach.
void PanelHeader::add_exit_entry() {
    if (exit_action_)
        return;
    more_menu_->addSeparator();
    exit_action_ = more_menu_->addAction(i18n::get(u"tray.exit"_s), this, &PanelHeader::exit_requested);
    more_btn_->setVisible(true);
}

// The layout caches its size hint, so it is invalidated first to take in the texts and visibility
// just changed. Hidden controls do not count towards the sum.
int PanelHeader::needed_width() const {
    layout()->invalidate();
    return layout()->sizeHint().width();
}

// very_compact is meant to come with compact, as apply_responsive() passes them: it only drops the
// title and separator and tightens the tabs, while `compact` governs the rest. New item, Stack and
// close stay in every form.
void PanelHeader::apply_form(bool compact, bool very_compact, PanelTab active_tab) {
    parts_.value(u"title"_s)->setVisible(!very_compact);
    parts_.value(u"separator"_s)->setVisible(!very_compact);
    count_lbl_->setVisible(!compact);
    x_btn_->setIcon(official_x_icon(0.12));
    // Text and fixed width change together: the handle would not fit in the 28 px of an icon
    // button, and the wide form reserves 112 px for it.
    if (compact) {
        x_btn_->setText(QString());
        x_btn_->setFixedWidth(HEADER_ICON_BUTTON);
    } else {
        x_btn_->setText(QString::fromUtf8(SOCIAL_X_HANDLE));
        x_btn_->setFixedWidth(HEADER_X_BUTTON_WIDE);
    }
    select_btn_->setVisible(!compact && active_tab == PanelTab::History);
    // These are the names given to icon_button() in the constructor; the More menu has an entry
    // for each of them.
    for (const char* name : {"help", "donate", "settings"})
        parts_.value(QString::fromLatin1(name))->setVisible(!compact);
    more_btn_->setVisible(compact || exit_action_);
    style_tabs(active_tab, very_compact);
    compact_ = compact;
    very_compact_ = very_compact;
}

// Every tab is restyled, not just the new active one, so the previous one loses its highlight.
// Padding of 8 instead of 12 on both sides makes each tab 8 px narrower.
void PanelHeader::style_tabs(PanelTab active_tab, bool very_compact) {
    const int padding = very_compact ? 8 : 12;
    for (auto it = tab_buttons_.cbegin(); it != tab_buttons_.cend(); ++it)
        it.value()->setStyleSheet(header_tab_style(it.key() == active_tab, padding));
}

// Only changes the texts. A longer count may need more room, but the form is chosen anew only by
// apply_responsive().
void PanelHeader::set_stack_count(int count) {
    stack_btn_->setText(i18n::get(u"stack.badge"_s, {{u"count"_s, count}}));
    const QString title = i18n::get(u"stack.title"_s);
    stack_btn_->setToolTip(title);
    stack_btn_->setAccessibleName(title);
}

// Like the stack count, a longer text does not refit the header by itself; it is measured at the
// next apply_responsive(), and only in the wide form, where the label is visible.
void PanelHeader::set_count_text(const QString& text) {
    count_lbl_->setText(text);
}

}  // namespace quarlo
