/*
 * Builds the help window and runs its search, topic links and contact rows. The constructor lays
 * out a navigation column beside a scrolling column of header, topic cards and contact card. For
 * each loaded topic add_topics makes a card and a navigation button that opens it, so the
 * navigation must be built first. Typing in the search field filters the cards through
 * apply_search, while a card's settings button hides the window and calls the callback given at
 * construction. Copying the email address changes its tooltip until a timer puts the old one back.
 */
#include "ui/help/help_window.h"

#include "platform/clipboard_access.h"
#include "platform/desktop_opener.h"
#include "ui/help/clickable_label.h"
#include "ui/help/help_scroll_area.h"
#include "ui/help/help_separator.h"
#include "ui/help/help_styles.h"
#include "ui/help/help_topic_card.h"
#include "ui/help/help_topics.h"
#include "ui/kit/icons.h"
#include "ui/kit/line_wrapping.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/styles.h"
#include "utils/build_endpoints.h"
#include "utils/constants.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

Q_LOGGING_CATEGORY(lcHelpWindow, "help_window")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// A coloured pill in the header. The key is looked up in the translator and the colour goes into a
// style sheet as it stands, so it must be written in a form style sheets accept, and dark enough
// for white text.
struct HelpBadge {
    const char* key;
    const char* color;
};

constexpr HelpBadge HELP_BADGES[] = {
    {"help.badge_local_data", "#3DCC6E"},
    {"help.badge_local_storage", "#6C63FF"},
    {"help.badge_quarlo_app", "#F7931A"},
    {"help.badge_free", "#26A17B"},
};

// The style is a list of bare declarations, since the function wraps it in a QLabel rule of its
// own. Plain text is chosen before the text is set, so markup in a translation shows as typed.
QLabel* help_text_label(const QString& text, const QString& style, QWidget* parent, bool wrap = false) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(wrap);
    label->setStyleSheet(u"QLabel { "_s % style % u" }"_s);
    return label;
}

// Returns the card and hands its layout back through the last argument, which must not be null.
// The object name ties the card to the background and rounded corners in the window's style sheet.
QFrame* help_card(QWidget* parent, int horizontal, int vertical, int spacing, QVBoxLayout** layout) {
    auto* card = new QFrame(parent);
    card->setObjectName(u"helpCard"_s);
    *layout = new QVBoxLayout(card);
    (*layout)->setContentsMargins(horizontal, vertical, horizontal, vertical);
    (*layout)->setSpacing(spacing);
    return card;
}

QString help_address_without_scheme(const QString& url) {
    static const QRegularExpression scheme(u"^[A-Za-z][A-Za-z0-9+.-]*://"_s);
    return QString(url).remove(scheme);
}

// Shows the label's tooltip at once, as if the pointer had rested on it.
void show_help_tooltip_now(QWidget* widget) {
    const QPoint global = QCursor::pos();
    // The event can live on the stack because sendEvent delivers it before returning.
    QHelpEvent event(QEvent::ToolTip, widget->mapFromGlobal(global), global);
    QCoreApplication::sendEvent(widget, &event);
}

}  // namespace

// The order of steps matters: the size is set before the navigation, whose width depends on it,
// and the navigation exists before add_topics puts buttons into it. An empty callback is allowed
// and leaves the topic cards without settings buttons.
HelpWindow::HelpWindow(ClipboardAccess& clipboard, OpenSettings on_open_settings, QWidget* parent)
    : QDialog(parent), clipboard_(clipboard), on_open_settings_(std::move(on_open_settings)) {
    setObjectName(u"HelpWindow"_s);
    setProperty("geometryKey", u"HelpWindow"_s);
    setWindowTitle(i18n::literal(u"Help & Support"_s));
    if (QFile::exists(paths::icon_window()))
        setWindowIcon(QIcon(paths::icon_window()));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    // The size leaves a margin on small screens but stays within 520 to 900 by 460 to 720. An
    // available area of 1024 by 600 gives 900 by 552; one 500 wide still gives 520.
    QSize size(900, 720);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        size = QSize(std::min(900, std::max(520, area.width() - 32)), std::min(720, std::max(460, area.height() - 48)));
    }
    resize(size);
    setMinimumSize(std::min(520, size.width()), std::min(460, size.height()));
    setStyleSheet(help_styles::window_style());

    copied_tooltip_timer_.setSingleShot(true);
    copied_tooltip_timer_.setInterval(COPIED_TOOLTIP_MS);
    // The email label does not exist yet; the handler reads the member when the timer fires, and
    // only copy_email starts the timer. If the pointer is still on the label, the restored tooltip
    // is shown at once.
    connect(&copied_tooltip_timer_, &QTimer::timeout, this, [this] {
        email_->setToolTip(i18n::literal(u"Click to copy"_s));
        if (email_->underMouse())
            show_help_tooltip_now(email_);
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto* nav_column = new QVBoxLayout;
    // Here width() already returns the size set by resize above, not Qt's default.
    build_navigation(nav_column, width() < NARROW_BELOW ? 168 : 210);
    row->addWidget(navigation_);

    scroll_ = new HelpScrollArea(this);
    scroll_->setWidgetResizable(true);
    // The content is resized to the view's width, so long texts wrap instead of scrolling
    // sideways.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    // The window's sheet makes this name transparent; otherwise the rule for every QWidget would
    // paint it.
    content->setObjectName(u"helpContent"_s);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 10, 10);
    column->setSpacing(10);
    column->addWidget(build_header());
    add_topics(column);
    column->addWidget(help_separator(content));
    column->addWidget(build_contact_card());
    column->addStretch(1);
    scroll_->setWidget(content);
    row->addWidget(scroll_, 1);

    qt_i18n::translate_labels(this);
    // Styles resolved and the layout computed now, while the window is built ahead of use,
    // rather than at its first showing.
    ensurePolished();
    layout()->activate();
}

// The caller's layout has no parent until setLayout gives it to the navigation frame. It is also
// kept in navigation_layout_, so that add_topics can append its buttons below the search field.
void HelpWindow::build_navigation(QVBoxLayout* column, int width) {
    navigation_ = new QFrame(this);
    navigation_->setObjectName(u"helpNavigation"_s);
    navigation_->setFixedWidth(width);
    navigation_->setLayout(column);
    column->setContentsMargins(10, 12, 10, 12);
    column->setSpacing(6);
    navigation_layout_ = column;
    search_ = new QLineEdit(navigation_);
    search_->setObjectName(u"helpSearch"_s);
    search_->setClearButtonEnabled(true);
    qt_i18n::set_placeholder_text(search_, i18n::get(u"help.search_placeholder"_s));
    connect(search_, &QLineEdit::textChanged, this, &HelpWindow::apply_search);
    column->addWidget(search_);
}

// Title, subtitle and a row of badges. Only the subtitle wraps.
QFrame* HelpWindow::build_header() {
    QVBoxLayout* layout = nullptr;
    QFrame* card = help_card(this, 20, 16, 8, &layout);
    layout->addWidget(
        help_text_label(i18n::get(u"help.window_title"_s), u"font-size: 16px; font-weight: 700;"_s, card));
    layout->addWidget(help_text_label(
        i18n::get(u"help.subtitle"_s, {{u"product"_s, QString::fromLatin1(PRODUCT_NAME_LONG)}}),
        u"color: "_s % TEXT_DIM % u"; font-size: 11px;"_s, card, true));
    auto* badges = new QWidget(card);
    badges->setObjectName(u"helpBadges"_s);
    auto* badge_row = new QHBoxLayout(badges);
    badge_row->setContentsMargins(0, 4, 0, 0);
    badge_row->setSpacing(6);
    for (const HelpBadge& badge : HELP_BADGES) {
        badge_row->addWidget(help_text_label(i18n::get(QString::fromLatin1(badge.key)),
                                             u"background: "_s % QLatin1StringView(badge.color) %
                                                 u"; color: #FFFFFF; font-size: 9px; font-weight: bold; "
                                                 u"border-radius: 10px; padding: 4px 10px;"_s,
                                             badges));
    }
    // The stretch takes the spare width, so the badges keep their natural size at the leading
    // edge.
    badge_row->addStretch(1);
    layout->addWidget(badges);
    return card;
}

// Cards go into the scrolling column and buttons into the navigation, both in the order
// load_help_topics returns. A topic left out there gets neither.
void HelpWindow::add_topics(QVBoxLayout* content) {
    // Room for a title beside the icon and padding: a column of 210 leaves 146 pixels, one of 168
    // leaves 104.
    const int text_width = std::max(80, navigation_->width() - 64);
    const QString button_style = u"QPushButton { background: transparent; color: "_s % TEXT_DIM %
                                 u"; border: none; border-radius: 5px; padding: 6px 8px; text-align: left; "
                                 u"font-size: 12px; }\n"
                                 u"QPushButton:hover { background: "_s %
                                 BG_HOVER % u"; color: "_s % TEXT % u"; }"_s;
    for (const HelpTopic& topic : load_help_topics(has_web_host())) {
        // Adding the card to the column's layout makes the content widget its parent, so its y()
        // is measured within the scrolled content, as show_topic needs.
        auto* card = new HelpTopicCard(topic, bool(on_open_settings_), this);
        card->setProperty("helpTopic", topic.name);
        // The window is hidden before the callback runs. The callback cannot be empty here,
        // because cards get a settings button only when one was given.
        connect(card, &HelpTopicCard::settings_requested, this, [this](const QString& page) {
            hide();
            on_open_settings_(page);
        });
        content->addWidget(card);
        cards_.append(card);

        auto* button = new QPushButton(navigation_);
        // contents_button() finds the button by this prefix and the topic's name, so the two must
        // change together.
        button->setObjectName(u"helpContents_"_s + topic.name);
        button->setIcon(ui_icon(topic.icon, QString(TEXT_DIM), QString(TEXT), QString(TEXT_DIM), 18));
        button->setIconSize(QSize(18, 18));
        button->setCursor(Qt::PointingHandCursor);
        // Gives the full title, as the button itself may show a shortened one.
        button->setToolTip(topic.title);
        button->setStyleSheet(button_style);
        // Applies the style sheet now, so that font() below returns the 12px font the title is
        // drawn with and the line breaks are measured correctly.
        button->ensurePolished();
        // The column holds two lines of a title; only a longer one loses its end.
        const QString shown = wrap_lines(topic.title, button->font(), text_width, 2);
        // Ampersands are doubled after wrapping, so the extra characters, which are not drawn, do
        // not count towards the line width.
        button->setText(QString(shown).replace(u"&"_s, u"&&"_s));
        connect(button, &QPushButton::clicked, this, [this, card] { show_topic(card); });
        navigation_layout_->addWidget(button);
        contents_buttons_.append(button);
    }
    // Added after the last button, to keep the buttons together at the top of the column.
    navigation_layout_->addStretch(1);
}

// Creates the three contact labels that contact_label() returns and copy_email() relies on, then
// puts each in a row behind its caption.
QFrame* HelpWindow::build_contact_card() {
    QVBoxLayout* layout = nullptr;
    QFrame* card = help_card(this, 20, 18, 12, &layout);
    layout->addWidget(help_text_label(i18n::literal(u"Get in Touch"_s), u"font-size: 13px; font-weight: 700;"_s, card));
    layout->addWidget(help_separator(card));
    layout->addWidget(help_text_label(i18n::literal(u"If you have a question, found a bug, or just want to say hello, "
                                                    u"reach out through the channels below. Every message is read."_s),
                                      u"color: "_s % TEXT_DIM % u"; "_s % help_styles::font_size(11.5), card, true));

    const QString browser_tip = i18n::literal(u"Click to open in browser"_s);
    const QString website = QString::fromLatin1(PRODUCT_PAGE_URL);
    email_ = new ClickableLabel(QString::fromLatin1(CONTACT_EMAIL), [this] { copy_email(); },
                                i18n::literal(u"Click to copy"_s), card);
    // The label shows the address without its scheme, but a click opens the full one. The lambda
    // holds a copy, as the local string is gone by then.
    website_ = new ClickableLabel(help_address_without_scheme(website), [website] { open_url(website); },
                                  browser_tip, card);
    x_ = new ClickableLabel(QString::fromLatin1(SOCIAL_X_HANDLE), [] { open_url(QString::fromLatin1(SOCIAL_X_URL)); },
                            browser_tip, card);
    email_->setObjectName(u"helpContactEmail"_s);
    website_->setObjectName(u"helpContactWebsite"_s);
    x_->setObjectName(u"helpContactX"_s);
    // The website row's caption is a noun of its own: the literal "Website" is the update
    // dialog's, which several languages inflect for that dialog's sentence.
    const std::pair<QString, ClickableLabel*> rows[] = {{i18n::literal(u"Email"_s), email_},
                                                        {i18n::get(u"help.contact_website"_s), website_},
                                                        {i18n::literal(u"X"_s), x_}};
    for (const auto& [caption, value] : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        QLabel* name =
            help_text_label(caption, u"color: "_s % TEXT_DIM % u"; font-size: 10px; "_s % styles::weight_rule(600), card);
        // A shared minimum width lines up the values after short captions; a longer translated
        // caption pushes its own value further along.
        name->setMinimumWidth(52);
        line->addWidget(name);
        line->addWidget(value, 1);
        layout->addLayout(line);
    }
    return card;
}

// Null when no card has that name, which includes a topic that load_help_topics left out.
HelpTopicCard* HelpWindow::topic_card(const QString& name) const {
    const auto found = std::find_if(cards_.begin(), cards_.end(),
                                    [&](const HelpTopicCard* card) { return card->topic().name == name; });
    return found == cards_.end() ? nullptr : *found;
}

// Null when the navigation has no button for that topic.
QPushButton* HelpWindow::contents_button(const QString& name) const {
    return navigation_->findChild<QPushButton*>(u"helpContents_"_s + name);
}

// Takes "email", "website" or "x"; any other name gives null.
ClickableLabel* HelpWindow::contact_label(const QString& row) const {
    if (row == u"email"_s)
        return email_;
    if (row == u"website"_s)
        return website_;
    return row == u"x"_s ? x_ : nullptr;
}

// Opens the card at once but scrolls on the next turn of the event loop. The window is the timer's
// context object, so the scroll is dropped if the window is destroyed first.
void HelpWindow::show_topic(HelpTopicCard* card) {
    card->set_expanded(true);
    // The card's new height is laid out first. A card taller than the view shows its title.
    QTimer::singleShot(0, this, [this, card] {
        // The margin counts above and below: in a view 400 high, a card of 376 still fits and is
        // scrolled just into sight, while one of 377 has its top placed 12 pixels below the view's
        // edge.
        constexpr int margin = 12;
        if (card->height() + 2 * margin > scroll_->viewport()->height())
            scroll_->verticalScrollBar()->setValue(card->y() - margin);
        else
            scroll_->ensureWidgetVisible(card, 0, margin);
    });
}

// Runs on each change of the search text. The topics are gathered from cards_ in order, so an
// index from matching_help_topics is also the index of a card.
void HelpWindow::apply_search(const QString& text) {
    QList<HelpTopic> topics;
    for (const HelpTopicCard* card : cards_)
        topics.append(card->topic());
    const QList<int> shown = matching_help_topics(topics, text);
    // A query of spaces alone folds to an empty key: all cards are shown, but none is opened and
    // the view does not move.
    const bool filtering = !help_search_key(text).isEmpty();
    for (int i = 0; i < cards_.size(); ++i) {
        const bool visible = shown.contains(i);
        cards_[i]->setVisible(visible);
        // Matches are opened so the text found in them can be read. Nothing here closes a card, so
        // they stay open after the search is cleared.
        if (filtering && visible)
            cards_[i]->set_expanded(true);
    }
    // The results start at the top, not wherever the reader had scrolled to.
    if (filtering)
        scroll_->verticalScrollBar()->setValue(0);
}

// New content, so no self-copy guard: capture records it like a copy the user made.
void HelpWindow::copy_email() {
    auto data = std::make_unique<QMimeData>();
    data->setText(QString::fromLatin1(CONTACT_EMAIL));
    // On failure the method stops before the tooltip changes, so the label never claims a copy
    // that did not happen.
    if (!clipboard_.write(std::move(data))) {
        qCWarning(lcHelpWindow, "Contact address copy failed: the clipboard refused it.");
        return;
    }
    // Set before the tooltip is shown below, which displays whatever text the label holds at that
    // moment.
    email_->setToolTip(i18n::get(u"notifications.copied"_s));
    // After the press has been handled: the press itself closes any tooltip on its way up.
    QTimer::singleShot(0, email_, [this] { show_help_tooltip_now(email_); });
    // Starting a running timer restarts it, so a second click gives the message its full time
    // again.
    copied_tooltip_timer_.start();
}

}  // namespace quarlo
