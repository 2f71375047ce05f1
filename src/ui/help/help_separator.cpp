/*
 * Builds the thin line that divides parts of a help card, as a frameless QFrame coloured through a
 * rule on its object name.
 */
#include "ui/help/help_separator.h"

#include "ui/kit/palette.h"

#include <QFrame>

namespace quarlo {

QFrame* help_separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("helpSeparator"));
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame#helpSeparator { background: %1; border: none; }").arg(palette::BORDER));
    return line;
}

}  // namespace quarlo
