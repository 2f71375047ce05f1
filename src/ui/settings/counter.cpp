/*
 * Lets the user step a whole number with two buttons while clamping keeps it between a minimum and
 * a maximum, and leaves it to the owner to read the value.
 */
#include "ui/settings/counter.h"

#include "ui/kit/palette.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

// The minimum must not exceed the maximum, or std::clamp is undefined. A start value outside the
// range is pulled to the nearer end: 45 with limits 1 and 30 starts at 30.
Counter::Counter(int minimum, int maximum, int value, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), value_(std::clamp(value, minimum, maximum)) {
    setFixedHeight(32);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QString button_style = u"QPushButton { background: "_s % BG_HOVER % u"; color: "_s % TEXT %
                                 u"; border: 1px solid "_s % BORDER %
                                 u"; border-radius: 6px; font-size: 14px; font-weight: 700; }\n"
                                 u"QPushButton:hover { background: "_s %
                                 ACCENT % u"; color: white; }"_s;
    // U+2212 is the typographic minus sign, which pairs better with the plus than a hyphen does.
    minus_ = new QPushButton(QString(QChar(0x2212)));
    minus_->setObjectName(u"counterMinus"_s);
    plus_ = new QPushButton(u"+"_s);
    plus_->setObjectName(u"counterPlus"_s);
    // With no spacing, the row takes 28 + 44 + 28 = 100 pixels.
    for (QPushButton* button : {minus_, plus_}) {
        button->setFixedSize(28, 32);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(button_style);
    }
    label_ = new QLabel(QString::number(value_));
    label_->setObjectName(u"counterValue"_s);
    label_->setFixedSize(44, 32);
    label_->setAlignment(Qt::AlignCenter);
    label_->setStyleSheet(u"color: "_s % TEXT % u"; font-size: 12px; font-weight: 600; background: "_s % BG %
                          u"; border: 1px solid "_s % BORDER % u';');
    row->addWidget(minus_);
    row->addWidget(label_);
    row->addWidget(plus_);
    connect(minus_, &QPushButton::clicked, this, [this] { step(-1); });
    connect(plus_, &QPushButton::clicked, this, [this] { step(1); });
}

// At a limit a press has no effect: 30 + 1 is clamped back to 30 when the maximum is 30. The
// buttons stay enabled there.
void Counter::step(int delta) {
    value_ = std::clamp(value_ + delta, minimum_, maximum_);
    label_->setText(QString::number(value_));
}

}  // namespace quarlo
