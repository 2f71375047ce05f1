#pragma once
// Drawing helpers shared by the editor's tools and their previews.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPen>
#include <QPoint>
#include <QPointF>

#include <array>
#include <optional>

class QPainter;

namespace quarlo::editor {

inline QPointF qpoint_to_f(const QPoint& point) {
    return QPointF(point);
}

/// Round(maximum x opacity / 100), a tie going to the even neighbour: 255 at 30 % is 76.
int alpha_for_opacity(int maximum, int opacity);

/// The arrowhead of a shaft from `p1` to `p2`: tip, then the two base corners. Its length is
/// min(24, 0.4 x shaft length), its half width 0.42 x its length. None below a 2 px shaft.
std::optional<std::array<QPointF, 3>> arrowhead(const QPointF& p1, const QPointF& p2);

/// Draws the arrowhead (closed triangle) with the painter's pen and brush.
void draw_filled_arrow(QPainter& painter, const QPointF& p1, const QPointF& p2);

/// Solid pen with round caps and joins.
QPen round_pen(const QColor& color, qreal width);

/// The arrow tool's drawing: shaft and head in `color`, 3 px round pen, head filled.
void draw_arrow(QPainter& painter, const QPoint& start, const QPoint& end, const QColor& color);

/// At least two points, and a point after the first that differs from it.
bool brush_points_have_length(const QList<QPoint>& points);

/// The accent's dashed frame around `frame` with a round handle of `handle_radius` at each
/// corner: a selected text item, the crop selection.
void draw_selection_frame(QPainter& painter, const QRectF& frame, qreal handle_radius);

/// A copy of `image` with the stroke drawn through `points`: the colour as given (its own
/// alpha), width `size` held to the brush range, round caps and joins. None when the points
/// have no length; a null image when the copy could not be allocated.
std::optional<QImage> render_brush_stroke(const QImage& image, const QList<QPoint>& points,
                                          const QColor& color, int size);

}  // namespace quarlo::editor
