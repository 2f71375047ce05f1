/*
 * Builds one foldable help card: a checkable title button above a content widget with the text
 * and, for some topics, a settings button. A click reaches set_expanded through the button's
 * toggled signal, and other code calls the same method directly, so both ways leave text, arrow
 * and check state in step. Whether the content is hidden is the only record of the folded state.
 */
#include "ui/help/help_topic_card.h"

#include "ui/help/help_separator.h"
#include "ui/help/help_styles.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

HelpTopicCard::HelpTopicCard(const HelpTopic& topic, bool with_settings_button, QWidget* parent)
    : QFrame(parent), topic_(topic) {
    setObjectName(u"helpCard"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(8);

    toggle_ = new QPushButton(this);
    toggle_->setObjectName(u"helpTopicToggle"_s);
    toggle_->setCheckable(true);
    toggle_->setCursor(Qt::PointingHandCursor);
    // Screen readers get the title as written, since the button's visible text has its ampersands
    // doubled.
    toggle_->setAccessibleName(topic_.title);
    toggle_->setIconSize(QSize(16, 16));
    toggle_->setStyleSheet(u"QPushButton { background: transparent; color: "_s % TEXT %
                           u"; border: 1px solid transparent; border-radius: 5px; padding: 2px 4px; text-align: left; "
                           u"font-size: 13px; font-weight: bold; }\n"
                           u"QPushButton:hover { color: #FFFFFF; }\n"
                           u"QPushButton:focus { border-color: "_s %
                           ACCENT % u"; }"_s);
    layout->addWidget(toggle_);

    content_ = new QWidget(this);
    // The window's style sheet makes this name transparent, so the card's colour shows behind the
    // text.
    content_->setObjectName(u"helpTopicContent"_s);
    auto* content_layout = new QVBoxLayout(content_);
    content_layout->setContentsMargins(0, 0, 0, 0);
    content_layout->setSpacing(8);
    content_layout->addWidget(help_separator(content_));
    body_ = new QLabel(content_);
    body_->setObjectName(u"helpTopicBody"_s);
    // Locale text, shown as written: never read as markup.
    body_->setTextFormat(Qt::PlainText);
    body_->setText(topic_.body);
    body_->setWordWrap(true);
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body_->setStyleSheet(u"QLabel { color: "_s % TEXT_DIM % u"; "_s % help_styles::font_size(11.5) % u" }"_s);
    content_layout->addWidget(body_);
    // Otherwise settings_ stays null, as settings_button() promises.
    if (with_settings_button && !topic_.settings_page.isEmpty()) {
        settings_ = new QPushButton(i18n::get(u"help.open_settings"_s), content_);
        settings_->setObjectName(u"helpTopicSettings"_s);
        settings_->setCursor(Qt::PointingHandCursor);
        settings_->setStyleSheet(styles::btn_ghost());
        content_layout->addWidget(settings_, 0, Qt::AlignLeading);
        connect(settings_, &QPushButton::clicked, this,
                [this] { Q_EMIT settings_requested(topic_.settings_page); });
    }
    layout->addWidget(content_);

    // Connected before the first set_expanded call, whose signal blocker keeps it from coming back
    // here.
    connect(toggle_, &QPushButton::toggled, this, &HelpTopicCard::set_expanded);
    // The button starts unchecked anyway; this call hides the content and gives the button its
    // text and arrow.
    set_expanded(false);
}

bool HelpTopicCard::expanded() const {
    // Reads the content's own hidden flag rather than isVisible(), which would be false for an
    // open card whenever the card or its window is not on screen.
    return !content_->isHidden();
}

void HelpTopicCard::set_expanded(bool expanded) {
    content_->setVisible(expanded);
    // Without the blocker, setChecked would emit toggled and call this method again.
    const QSignalBlocker quiet(toggle_);
    toggle_->setChecked(expanded);
    // A single ampersand in button text marks a shortcut letter, so "A & B" is set as "A && B" to
    // show as written.
    toggle_->setText(QString(topic_.title).replace(u"&"_s, u"&&"_s));
    toggle_->setIcon(ui_icon(expanded ? u"chevron_down"_s : u"chevron_right"_s, QString(TEXT_DIM), QString(TEXT_DIM),
                             QString(TEXT_DIM), 16));
}

}  // namespace quarlo
