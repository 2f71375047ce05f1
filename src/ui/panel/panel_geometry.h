#pragma once
// Size and placement rules of the main panel, computed from a screen's available area.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quarlo::panel {

inline constexpr int DEFAULT_W = 700;
inline constexpr int DEFAULT_H = 660;
inline constexpr int MIN_W = 640;
inline constexpr int MIN_H = 480;
/// The largest size given to the panel at construction and at each show; the grip may go
/// beyond it.
inline constexpr int BOUND_W = 1200;
inline constexpr int BOUND_H = 1000;
/// Gap between the pointer and the panel when it opens at the pointer.
inline constexpr int CURSOR_PAD_X = 12;

struct SizeRules {
    QSize minimum;  ///< lowered on small screens
    QSize bound;
    QSize initial;

    /// The rules for an available area; each side of it counts as at least 320 px.
    static SizeRules for_area(const QRect& area);
    /// `size` held within the minimum and the bound.
    QSize bounded(const QSize& size) const;
};

/// Top-left corner beside the pointer: right of it, else left of it; pulled up from the
/// bottom edge, kept off the left and top edges and never past the right edge.
QPoint position_at_pointer(const QPoint& pointer, const QSize& size, const QRect& area);
/// The last top-left corner, pulled into the area.
QPoint position_at_last(const QPoint& last, const QSize& size, const QRect& area);

}  // namespace quarlo::panel
