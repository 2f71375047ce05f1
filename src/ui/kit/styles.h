#pragma once
// Style-sheet builders of the program's dark look. Each returns a Qt style sheet as text, to be
// applied with setStyleSheet on a widget or on a container, alone or concatenated. None has
// side effects. Colours come from palette.h.

#include <QString>

namespace quarlo::styles {

/// font_family_for() the interface language.
QString interface_font_family();
/// "Segoe UI" when installed, covering the script of `language` (a language code) and
/// proportional; else of the installed families, in fontconfig's order for the language's
/// sans-serif text, the first proportional one that covers it and has a bold face, then one
/// that covers it without (its regular face is emboldened), then any that covers it, else the
/// first installed (style sheets add the generic sans-serif family). Needs a QGuiApplication;
/// each language's answer is found once per process, on the interface thread.
QString font_family_for(const QString& language);
/// The weight to ask of `family` for text meant `weight` heavy (a CSS weight, 100 to 900): a
/// face without any style that heavy (many CJK and Devanagari faces have one style only) gets
/// Bold, the weight at which the regular face is emboldened, else the heavier text would be
/// drawn regular.
int drawn_weight(const QString& family, int weight);
/// The "font-family" rule naming that family, with sans-serif behind it.
QString family_rule();
/// The "font-weight" rule for text meant `weight` heavy, at the weight drawn_weight() asks of
/// the interface face.
QString weight_rule(int weight);
/// A dark window's background, its text colour and font, and transparent labels.
QString window_base_style();

QString btn_primary();
QString btn_ghost();
QString btn_danger();
/// Square icon-only push button at least `size` pixels wide and high.
QString btn_icon(int size = 26);
/// Thin vertical scroll bars and transparent scroll areas.
QString scrollbar_style();
/// A panel's item list on its dark ground, with its scroll bars; a border shows its focus.
QString item_list_style();
/// The toolkit's own tooltips (QToolTip); set as the application's style sheet.
QString tooltip_style();
QString checkbox_style();
/// Popup menus and list popups.
QString menu_style();
/// Combo boxes with their popup list; `min_width` 0 adds no minimum width.
QString combo_style(bool compact = false, int min_width = 0);
QString line_edit_style(bool compact = false);
QString text_edit_style();
QString spinbox_style();

}  // namespace quarlo::styles
