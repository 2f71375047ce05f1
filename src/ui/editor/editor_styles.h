#pragma once
// The image editor window's colours and style sheets: the window itself, its five button
// styles, the text-colour button and the confirmation label.

#include "ui/kit/palette.h"

#include <QColor>
#include <QString>

namespace quarlo::editor {

namespace colors {
inline constexpr QLatin1StringView BG = palette::BG;
inline constexpr QLatin1StringView BG_PANEL = palette::BG_CARD;  ///< toolbars, status bar, menus
inline constexpr QLatin1StringView BG_HOVER = palette::BG_HOVER;
inline constexpr QLatin1StringView ACCENT = palette::ACCENT;
inline constexpr QLatin1StringView TEXT = palette::TEXT;
inline constexpr QLatin1StringView TEXT_DIM = palette::TEXT_DIM;
inline constexpr QLatin1StringView BORDER = palette::BORDER;
inline constexpr QLatin1StringView RED = palette::RED;
inline constexpr QLatin1StringView RED_DIM = palette::RED_DIM;
}  // namespace colors

/// Background, toolbars, status bar, separators, option labels, spin boxes and menus.
QString window_style();
/// Tool, group, Transform, colour and More buttons; `compact` for narrow windows.
QString tool_button_style(bool compact);
/// Undo, Redo, Copy and Share. `compact` narrows the inner spacing of the compact row.
QString neutral_button_style(bool compact);
/// Save.
QString accent_button_style(bool compact);
/// Close.
QString danger_button_style(bool compact);
/// The size and opacity boxes: the kit's spin box, tighter and on BG_HOVER.
QString spin_box_style();
/// The text-colour button painted in `color`, its label black or white by the colour's luma.
QString text_color_button_style(const QColor& color);
/// The confirmation label shown over the window.
QString flash_label_style();

}  // namespace quarlo::editor
