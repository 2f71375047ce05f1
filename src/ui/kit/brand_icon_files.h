#pragma once
// Where the four variants of the program's logo and the window icon lie.

#include <QString>

namespace quarlo {

struct BrandIconFiles {
    QString default_svg;  ///< light taskbar
    QString dark_svg;     ///< dark taskbar
    QString white_svg;    ///< high contrast on a dark theme
    QString black_svg;    ///< high contrast on a light theme
    QString fallback;     ///< used when a variant's file is missing

    /// The files shipped in the program's assets folder.
    static BrandIconFiles installed();
};

}  // namespace quarlo
