/*
 * Draws a bounded number beside two small buttons and reports clicks through a callback. The
 * constructor fixes the range and wires both buttons to step(), the single place where value_
 * changes afterwards, so label, stored value and callback stay in agreement.
 */
#include "ui/settings/number_stepper.h"

#include "ui/kit/palette.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

// A maximum below the minimum is raised to it, since std::clamp needs an ordered range: value 5
// with range 10 to 3 gives 10 to 10 and shows 10. value_ is declared first and so initialized
// first, which is why it uses the parameters and not the members.
NumberStepper::NumberStepper(int value, int minimum, int maximum, std::function<void(int)> on_change,
                             QWidget* parent)
    : QFrame(parent),
      value_(std::clamp(value, minimum, std::max(minimum, maximum))),
      minimum_(minimum),
      maximum_(std::max(minimum, maximum)),
      on_change_(std::move(on_change)) {
    setFixedSize(138, 34);
    // By its class: the page names the stepper for itself.
    setStyleSheet(u"quarlo--NumberStepper { background: "_s % BG % u"; border: 1px solid "_s % ACCENT_DIM %
                  u"; border-radius: 7px; }\n"
                  u"QPushButton { background: transparent; color: "_s % TEXT %
                  u"; border: none; font-size: 10px; font-weight: 700; padding: 0; }\n"
                  u"QPushButton:hover { background: "_s % BG_HOVER % u"; }"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 2, 0);
    row->setSpacing(0);
    label_ = new QLabel(QString::number(value_));
    label_->setStyleSheet(u"color: "_s % TEXT % u"; font-size: 12px; padding-left: 10px; background: transparent;"_s);
    row->addWidget(label_, 1);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    plus_ = new QPushButton(u"+"_s);
    minus_ = new QPushButton(u"-"_s);
    for (QPushButton* button : {plus_, minus_}) {
        button->setFixedSize(24, 14);
        button->setCursor(Qt::PointingHandCursor);
        column->addWidget(button);
    }
    auto* holder = new QWidget;
    // 24 for a button plus 2 on either side.
    holder->setFixedWidth(28);
    holder->setLayout(column);
    row->addWidget(holder);
    connect(plus_, &QPushButton::clicked, this, [this] { step(1); });
    connect(minus_, &QPushButton::clicked, this, [this] { step(-1); });
}

void NumberStepper::step(int delta) {
    // With a maximum of 10, a plus click turns 9 into 10, and the next one gives 11, held back to
    // 10.
    value_ = std::clamp(value_ + delta, minimum_, maximum_);
    label_->setText(QString::number(value_));
    if (on_change_)
        on_change_(value_);
}

}  // namespace quarlo
