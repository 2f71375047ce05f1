#pragma once
// Style-sheet pieces of the help window.

#include <QString>

namespace quarlo::help_styles {

/// A "font-size" rule for a size in pixels that need not be whole: style sheets read pixel
/// sizes as whole numbers only, so the size is given in points at the screen's resolution.
QString font_size(double px);

/// The window's own sheet: the dark background and text on every part, transparent labels
/// and scroll areas, the cards, the navigation column and its search field.
QString window_style();

}  // namespace quarlo::help_styles
