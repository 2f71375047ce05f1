/*
 * Builds the style sheet strings for the editor window and its controls by joining fixed rules
 * with the palette's colours. Nothing here is applied or cached: each call returns a new string,
 * and the caller sets it on a widget. A caller that moves between the wide and the compact look
 * therefore has to ask for the string again and set it again. Within a sheet, later rules win over
 * earlier ones of equal weight, so the order of the pieces matters.
 */
#include "ui/editor/editor_styles.h"

#include "ui/kit/styles.h"

#include <QStringBuilder>

namespace quarlo::editor {

using namespace Qt::Literals::StringLiterals;
using namespace colors;

namespace {

// Returns bare declarations without braces, ending in a semicolon so that a caller can append
// more. For 12 and 600 the tail reads "font-size: 12px; font-weight: 600;".
QString editor_font_rule(int px, int weight) {
    return u"font-family: \""_s % styles::interface_font_family() % u"\", sans-serif; font-size: "_s %
           QString::number(px) % u"px; font-weight: "_s % QString::number(weight) % u';';
}

// Compact takes 6 px off each side, so a button gets 12 px narrower, and 2 px lower.
QString push_padding(bool compact) {
    return compact ? u"padding: 4px 8px;"_s : u"padding: 5px 14px;"_s;
}

}  // namespace

// The option labels are found by their editorOption property, which the toolbar code must set. The
// kit's checkbox and menu rules come last.
QString window_style() {
    return u"QMainWindow { background: "_s % BG % u"; color: "_s % TEXT % u"; }\n"
           // The bars only: dialogs the window opens keep their own look.
           u"QToolBar QWidget, QStatusBar QWidget { font-family: \""_s % styles::interface_font_family() %
           u"\", sans-serif; color: "_s % TEXT %
           u"; }\n"
           u"QStatusBar { background: "_s % BG_PANEL % u"; border-top: 1px solid "_s % BORDER %
           u"; }\n"
           u"QStatusBar QLabel { color: "_s % TEXT_DIM % u"; font-size: 11px; }\n"
           u"QStatusBar::item { border: none; }\n"
           u"QToolBar { background: "_s % BG_PANEL % u"; border: none; border-bottom: 1px solid "_s %
           BORDER %
           u"; spacing: 6px; padding: 6px 10px; }\n"
           u"QToolBar::separator { background: "_s % BORDER %
           u"; width: 1px; margin: 4px 3px; }\n"
           u"QLabel[editorOption=\"true\"] { color: "_s % TEXT_DIM %
           u"; font-size: 11px; background: transparent; }\n"_s %
           styles::checkbox_style() % styles::menu_style();
}

// Compact uses a smaller font and 5 px less padding on each side.
QString tool_button_style(bool compact) {
    const QString base = u"QToolButton { background: transparent; color: "_s % TEXT %
                         u"; border: 1px solid "_s % BORDER % u"; border-radius: "_s %
                         (compact ? u"6px; "_s : u"7px; "_s) % editor_font_rule(compact ? 11 : 12, 600) %
                         (compact ? u" padding: 4px 7px; }\n"_s : u" padding: 5px 12px; }\n"_s);
    // In the compact look keyboard focus alone does not highlight a button.
    const QString hover = compact ? u"QToolButton:hover"_s : u"QToolButton:hover, QToolButton:focus"_s;
    // The pressed and checked rule follows the hover rule, so a checked button stays in the accent
    // colour under the mouse.
    return base % hover % u" { background: "_s % BG_HOVER % u"; border-color: "_s % ACCENT %
           u"; }\n"
           u"QToolButton:pressed, QToolButton:checked { background: "_s % ACCENT %
           u"; border-color: "_s % ACCENT %
           u"; color: white; }\n"
           u"QToolButton::menu-indicator { image: none; width: 0px; }\n"_s;
}

// Only the padding depends on `compact`; font and border stay the same.
QString neutral_button_style(bool compact) {
    return u"QPushButton { background: transparent; color: "_s % TEXT % u"; border: 1px solid "_s %
           BORDER % u"; border-radius: 7px; "_s % editor_font_rule(12, 600) % u' ' %
           push_padding(compact) %
           u" }\n"
           u"QPushButton:hover { background: "_s % BG_HOVER % u"; border-color: "_s % ACCENT %
           u"; }\n"
           u"QPushButton:pressed { background: "_s % ACCENT % u"; border-color: "_s % ACCENT %
           u"; color: white; }\n"
           u"QPushButton:disabled { color: "_s % TEXT_DIM % u"; }\n"_s;
}

// The hover and pressed shades are literals, so a change of ACCENT does not carry over to them.
QString accent_button_style(bool compact) {
    return u"QPushButton { background: "_s % ACCENT %
           u"; color: white; border: none; border-radius: 7px; "_s % editor_font_rule(12, 700) %
           u' ' % push_padding(compact) %
           u" }\n"
           u"QPushButton:hover { background: #7D75FF; }\n"
           u"QPushButton:pressed { background: #5A52D5; }\n"_s;
}

QString danger_button_style(bool compact) {
    return u"QPushButton { background: "_s % RED_DIM % u"; color: #FFB3B3; border: 1px solid "_s %
           RED % u"; border-radius: 7px; "_s % editor_font_rule(12, 700) % u' ' %
           push_padding(compact) %
           u" }\n"
           u"QPushButton:hover { background: "_s % RED %
           u"; color: white; }\n"
           u"QPushButton:pressed { background: #AA0000; color: white; }\n"_s;
}

// The kit's sheet comes first so that the rules after it can override it.
QString spin_box_style() {
    return styles::spinbox_style() % u"QSpinBox { background: "_s % BG_HOVER % u"; border: 1px solid "_s %
           BORDER % u"; border-radius: 5px; padding: 2px 2px 2px 4px; min-width: 0px; "_s %
           editor_font_rule(12, 400) %
           u" }\n"
           u"QSpinBox::up-button, QSpinBox::down-button { width: 16px; }\n"
           u"QSpinBox::up-button { border-top-right-radius: 4px; }\n"
           u"QSpinBox::down-button { border-bottom-right-radius: 4px; }\n"_s;
}

QString text_color_button_style(const QColor& color) {
    // The weights add up to 1000, so luma stays within 0 to 255. Pure yellow gives 225 and a black
    // label, pure red gives 76 and a white one; exactly 128 still gives white.
    const int luma = (299 * color.red() + 587 * color.green() + 114 * color.blue()) / 1000;
    return u"QPushButton { background: "_s % color.name(QColor::HexRgb) % u"; color: "_s %
           (luma > 128 ? u"black"_s : u"white"_s) % u"; border: 1px solid "_s % BORDER %
           u"; border-radius: 7px; "_s % editor_font_rule(12, 700) %
           u" padding: 0px 10px; }\n"
           u"QPushButton:hover { border-color: "_s % ACCENT % u"; }\n"_s;
}

QString flash_label_style() {
    return u"QLabel { background: "_s % ACCENT % u"; color: white; border-radius: 8px; "_s %
           editor_font_rule(12, 700) % u" padding: 7px 20px; }"_s;
}

}  // namespace quarlo::editor
