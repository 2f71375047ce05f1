#pragma once
// The colours of the program's one dark look. Upper-case hexadecimal texts, usable in style
// sheets (QString concatenation, arg()) and as QColor(palette::ACCENT).

#include <QLatin1StringView>

#include <array>

namespace quarlo::palette {

inline constexpr QLatin1StringView BG{"#0F1117"};          ///< windows, dialogs
inline constexpr QLatin1StringView BG_CARD{"#1A1D27"};     ///< cards, inputs, menus, tooltips
inline constexpr QLatin1StringView BG_HOVER{"#22263A"};    ///< hover, spin-box step buttons
inline constexpr QLatin1StringView BG_GROUP{"#14161F"};    ///< group panels, disabled spin boxes
inline constexpr QLatin1StringView ACCENT{"#6C63FF"};      ///< primary buttons, focus, selection
inline constexpr QLatin1StringView ACCENT_DIM{"#3D3880"};  ///< pressed primary, hover borders
inline constexpr QLatin1StringView TEXT{"#E8E8F0"};
inline constexpr QLatin1StringView TEXT_DIM{"#7B7D8E"};    ///< secondary text, placeholders
inline constexpr QLatin1StringView TEXT_GROUP{"#55586E"};  ///< group labels, disabled text
inline constexpr QLatin1StringView BORDER{"#2A2D3E"};
inline constexpr QLatin1StringView BORDER_PIN{"#6C63FF"};  ///< border of pinned items
inline constexpr QLatin1StringView RED{"#FF4C4C"};         ///< danger borders and hover
inline constexpr QLatin1StringView RED_DIM{"#4A1515"};     ///< danger button fill
inline constexpr QLatin1StringView GOLD{"#F5C542"};
inline constexpr QLatin1StringView GREEN{"#3DCC6E"};       ///< success and completed marks
inline constexpr QLatin1StringView ORANGE{"#FF9F40"};
inline constexpr QLatin1StringView BG_PINNED{"#1E1B3A"};   ///< background of pinned items

/// Tag colours in the order the pickers list them.
inline constexpr std::array<QLatin1StringView, 7> TAG_COLORS{
    QLatin1StringView{"#6C63FF"}, QLatin1StringView{"#FF5C7A"}, QLatin1StringView{"#FFC857"},
    QLatin1StringView{"#35C98D"}, QLatin1StringView{"#4EA1FF"}, QLatin1StringView{"#B56CFF"},
    QLatin1StringView{"#A0A4B8"},
};

}  // namespace quarlo::palette
