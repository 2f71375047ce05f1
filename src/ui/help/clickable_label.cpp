/*
 * Styles a QLabel as a bordered link and runs the stored callback when the left button goes down
 * on it.
 */
#include "ui/help/clickable_label.h"

#include "ui/kit/palette.h"

#include <QMouseEvent>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

ClickableLabel::ClickableLabel(const QString& text, std::function<void()> on_click, const QString& tooltip,
                               QWidget* parent)
    : QLabel(parent), on_click_(std::move(on_click)) {
    // Set before the text so that Qt does not guess the format: text that looks like markup is
    // shown literally.
    setTextFormat(Qt::PlainText);
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Style sheets match :hover only on widgets that track it.
    setAttribute(Qt::WA_Hover);
    // The border at 0x66 of 0xFF opacity: Qt reads #AARRGGBB.
    const QString hover_border = u"#66"_s + QString(ACCENT).mid(1);
    // The hover rule only changes colours; border width and padding stay the same, so the label
    // keeps its size under the pointer.
    setStyleSheet(u"QLabel { color: "_s % ACCENT % u"; background: "_s % BG % u"; border: 1px solid "_s % BORDER %
                  u"; border-radius: 6px; padding: 5px 9px; font-family: \"Consolas\", monospace; font-size: 12px; }\n"
                  u"QLabel:hover { background: "_s % BG_HOVER % u"; border-color: "_s % hover_border % u"; }"_s);
    if (!tooltip.isEmpty())
        setToolTip(tooltip);
}

// The action runs on the press, without waiting for the release. Calling an empty std::function
// would throw, hence the check. The base handler runs afterwards on this same object, so the
// action must not delete the label directly; deleteLater() would do.
void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && on_click_)
        on_click_();
    QLabel::mousePressEvent(event);
}

}  // namespace quarlo
