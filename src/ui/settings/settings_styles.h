#pragma once
// Style sheets, small builders and texts shared by the settings window's pages.

#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace quarlo {
class BoundedSpinBox;
}

namespace quarlo::settings_ui {

/// A push button: the fill `bg_dim`, or `bg` at 80 % opacity when that is empty; hover fills
/// with `bg` and white text.
QString btn_style(const QString& bg, const QString& bg_dim = {}, const QString& fg = QStringLiteral("white"));
/// The Hotkey page's hotkey display, dashed while a capture runs.
QString hotkey_lbl_style(bool active);
/// A Languages page button in a face that covers the script of `language`; `active` marks the
/// interface language.
QString language_btn_style(const QString& language, bool active);
/// A sidebar button; `current` marks the page shown.
QString nav_button_style(bool current);
/// The settings window's horizontal sliders: the accent fills the groove from the minimum to
/// the handle, which is the right end when `right_to_left`.
QString slider_style(bool right_to_left);
/// The History page's age caption: hours below a day, else days with one decimal.
QString slider_text(int hours);

/// A page card: expands sideways, never widens the page.
QWidget* card();
/// A card title that never widens the page.
QLabel* title(const QString& text);
/// The column of a page card: the card's margins and `spacing`, with `text` as its title.
QVBoxLayout* titled_layout(QWidget* card, const QString& text, int spacing);
/// A word-wrapped label in `color` at `px` pixels that may shrink to any width.
QLabel* text_label(const QString& text, const QString& color, int px, bool italic = false);
/// A 1 px horizontal line in the border colour.
QWidget* separator_line();
/// A push button `height` pixels high in `style`, named `name`, with a pointing hand.
QPushButton* push_button(const QString& text, const QString& style, int height, const QString& name = {});
/// The hidden line under a number field that says, once the field held a typed number to its
/// range, what it took instead; it goes when the field's value moves on.
QLabel* held_number_hint(BoundedSpinBox* box);

/// A stored UTC time ("2026-12-17T06:51:24Z") as the user reads it; any other text as written.
QString shown_time(const QString& text);

}  // namespace quarlo::settings_ui
