/*
 * Keeps a button's text and colours in step with its checked state. A click or a plain
 * setChecked() reaches restyle() through toggled, while set_checked_silently() blocks that signal
 * and calls restyle() itself.
 */
#include "ui/settings/toggle.h"

#include "ui/kit/styles.h"
#include "utils/translator.h"

#include <QSignalBlocker>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

Toggle::Toggle(bool checked, QWidget* parent) : QPushButton(parent) {
    setCheckable(true);
    setFixedSize(52, 26);
    setCursor(Qt::PointingHandCursor);
    setChecked(checked);
    // Called directly, because toggled is not connected yet and setChecked(false) on a new button
    // emits nothing.
    restyle(checked);
    connect(this, &QPushButton::toggled, this, &Toggle::restyle);
}

void Toggle::set_checked_silently(bool checked) {
    {
        // The blocker also silences the button's own connection to restyle(), hence the explicit
        // call once its scope has ended.
        const QSignalBlocker quiet(this);
        setChecked(checked);
    }
    restyle(checked);
}

void Toggle::restyle(bool checked) {
    setText(i18n::literal(checked ? u"ON"_s : u"OFF"_s));
    const QString font = styles::family_rule() % u" font-size: 9px; font-weight: 700;"_s;
    // The radius of 13 is half the fixed height of 26, which gives fully round ends.
    setStyleSheet(checked ? u"QPushButton { background: #3DCC6E; color: white; border: none; border-radius: 13px; "_s %
                                font % u" }\nQPushButton:hover { background: #50DD80; }"_s
                          : u"QPushButton { background: #3A3A4A; color: #7B7D8E; border: none; border-radius: 13px; "_s %
                                font % u" }\nQPushButton:hover { background: #4A4A5A; }"_s);
}

}  // namespace quarlo
