#pragma once
// Limits, tool ids and frame tags of the image editor's canvas.

#include <QLatin1StringView>
#include <QtGlobal>

namespace quarlo::editor {

/// Most frames the history holds, the first one included.
inline constexpr int MAX_UNDO = 50;
/// Most pixel memory all frames of the history may take together (256 MiB).
inline constexpr qsizetype MAX_UNDO_MEMORY_BYTES = 268435456;

inline constexpr int BRUSH_MIN_SIZE = 2;
inline constexpr int BRUSH_MAX_SIZE = 32;
inline constexpr int BRUSH_DEFAULT_SIZE = 5;
inline constexpr int TEXT_MIN_SIZE = 6;
inline constexpr int TEXT_MAX_SIZE = 120;
inline constexpr int TEXT_DEFAULT_SIZE = 18;
inline constexpr int OPACITY_MIN = 10;
inline constexpr int OPACITY_MAX = 100;
inline constexpr double ZOOM_MIN = 0.25;
inline constexpr double ZOOM_MAX = 4.0;

inline constexpr QLatin1StringView TOOL_CROP{"crop"};
inline constexpr QLatin1StringView TOOL_ARROW{"arrow"};
inline constexpr QLatin1StringView TOOL_HIGHLIGHT{"highlight"};
inline constexpr QLatin1StringView TOOL_BRUSH{"brush"};
inline constexpr QLatin1StringView TOOL_TEXT{"text"};
inline constexpr QLatin1StringView TOOL_RECTANGLE{"rectangle"};
inline constexpr QLatin1StringView TOOL_ELLIPSE{"ellipse"};
inline constexpr QLatin1StringView TOOL_LINE{"line"};
inline constexpr QLatin1StringView TOOL_BLUR{"blur"};
inline constexpr QLatin1StringView TOOL_PIXELATE{"pixelate"};
inline constexpr QLatin1StringView TOOL_ERASER{"eraser"};

/// What made a frame. Only the smart eraser reads it: it peels `annotation` frames.
enum class FrameTag {
    base,        ///< the image the canvas was created with
    edit,        ///< crop, blur, pixelate, rotate, flip, resize
    annotation,  ///< arrow, highlight, brush, shapes, line, baked text
    erase,       ///< the smart eraser
};

}  // namespace quarlo::editor
