/*
 * Shows one dismissible line of text with a button. The banner is built hidden, show_notice()
 * fills and reveals it, and the button merely hides it again, so the same widget serves later
 * notices.
 */
#include "ui/panel/notice_banner.h"

#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "utils/translator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

NoticeBanner::NoticeBanner(QWidget* parent) : QFrame(parent) {
    setObjectName(u"noticeBanner"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(uR"(
QFrame#noticeBanner { background: rgba(108, 99, 255, 31); border: none; border-bottom: 1px solid %1; }
QLabel#noticeText { color: %2; font-size: 11px; background: transparent; }
)"_s.arg(palette::ACCENT_DIM, palette::TEXT));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 10, 8);
    row->setSpacing(10);
    text_ = new QLabel(this);
    text_->setObjectName(u"noticeText"_s);
    // Markup in a notice is shown literally instead of being rendered.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    row->addWidget(text_, 1);
    auto* got_it = new QPushButton(i18n::literal(u"Got it"_s), this);
    got_it->setObjectName(u"noticeGotIt"_s);
    got_it->setStyleSheet(styles::btn_primary());
    got_it->setFixedHeight(26);
    got_it->setCursor(Qt::PointingHandCursor);
    row->addWidget(got_it, 0, Qt::AlignVCenter);
    connect(got_it, &QPushButton::clicked, this, &QWidget::hide);
    // Hidden from the start, so it takes no room in a layout until the first notice.
    hide();
}

// There is no queue: a second notice replaces the text of one still showing.
void NoticeBanner::show_notice(const QString& text) {
    text_->setText(text);
    show();
}

QString NoticeBanner::text() const {
    return text_->text();
}

}  // namespace quarlo
