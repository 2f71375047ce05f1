/*
 * Holds a compile-time table that pairs each brush colour with its identifier, its hex value, a
 * translation key and an English fallback name.
 */
#pragma once
// The colours of the editor's drawing tools, in the order of the colour menu.

#include <QLatin1StringView>

#include <array>

namespace quarlo::editor {

// The views own no text, so they must refer to strings that outlive the entry, as the literals
// below do.
struct BrushColor {
    QLatin1StringView id;
    QLatin1StringView color;
    QLatin1StringView name_key;
    /// Shown when the locale file lacks the key.
    QLatin1StringView english;
};

// The size is written out: an added colour needs a higher count, and a count above the number of
// rows would leave blank entries at the end. The first entry, #FF3333, equals the canvas's initial
// brush colour.
inline constexpr std::array<BrushColor, 7> BRUSH_PALETTE{{
    {QLatin1StringView{"red"}, QLatin1StringView{"#FF3333"},
     QLatin1StringView{"image_editor.brush_colors.red"}, QLatin1StringView{"Red"}},
    {QLatin1StringView{"yellow"}, QLatin1StringView{"#FFD400"},
     QLatin1StringView{"image_editor.brush_colors.yellow"}, QLatin1StringView{"Yellow"}},
    {QLatin1StringView{"green"}, QLatin1StringView{"#36D66B"},
     QLatin1StringView{"image_editor.brush_colors.green"}, QLatin1StringView{"Green"}},
    {QLatin1StringView{"blue"}, QLatin1StringView{"#2D7DFF"},
     QLatin1StringView{"image_editor.brush_colors.blue"}, QLatin1StringView{"Blue"}},
    {QLatin1StringView{"purple"}, QLatin1StringView{"#8A5CFF"},
     QLatin1StringView{"image_editor.brush_colors.purple"}, QLatin1StringView{"Purple"}},
    {QLatin1StringView{"black"}, QLatin1StringView{"#111111"},
     QLatin1StringView{"image_editor.brush_colors.black"}, QLatin1StringView{"Black"}},
    {QLatin1StringView{"white"}, QLatin1StringView{"#FFFFFF"},
     QLatin1StringView{"image_editor.brush_colors.white"}, QLatin1StringView{"White"}},
}};

}  // namespace quarlo::editor
