/*
 * Turns drag points into arrows, strokes and selection frames and paints them with QPainter. The
 * functions keep no state: geometry is computed from the arguments and goes to the caller's
 * painter or back as a value. draw_arrow sets pen and brush, draws the shaft and lets
 * draw_filled_arrow add the triangle from arrowhead with those same settings. The frame and arrow
 * functions leave the painter's pen and brush changed, so a caller that needs the old ones must
 * save and restore them.
 */
#include "ui/editor/editor_drawing.h"

#include "ui/editor/editor_constants.h"
#include "ui/kit/palette.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace quarlo::editor {

int alpha_for_opacity(int maximum, int opacity) {
    // The product is formed in int, so ties are exact: 255 at 50 % gives 127.5 and rounds to 128.
    // Ties go to even only in the default floating-point rounding mode.
    return int(std::nearbyint(double(maximum * opacity) / 100.0));
}

std::optional<std::array<QPointF, 3>> arrowhead(const QPointF& p1, const QPointF& p2) {
    const QPointF d = p2 - p1;
    const double length = std::hypot(d.x(), d.y());
    // Also keeps the division below away from a zero length.
    if (length < 2.0)
        return std::nullopt;
    const QPointF u = d / length;
    const QPointF n(-u.y(), u.x());
    // From (0, 0) to (100, 0) the head is min(24, 40) = 24 long and 10.08 to each side, with base
    // corners (76, 10.08) and (76, -10.08). A 30 px shaft gets a head of 12.
    const double head = std::min(24.0, 0.4 * length);
    const double half_width = 0.42 * head;
    const QPointF back = p2 - head * u;
    return std::array<QPointF, 3>{p2, back + half_width * n, back - half_width * n};
}

void draw_filled_arrow(QPainter& painter, const QPointF& p1, const QPointF& p2) {
    const auto head = arrowhead(p1, p2);
    if (!head)
        return;
    painter.drawPolygon(head->data(), int(head->size()));
}

QPen round_pen(const QColor& color, qreal width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void draw_selection_frame(QPainter& painter, const QRectF& frame, qreal handle_radius) {
    const QColor accent(palette::ACCENT);
    painter.setPen(QPen(accent, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    // The handles come after the frame so that they cover the dashes at the corners.
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    for (const QPointF& corner :
         {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()})
        painter.drawEllipse(corner, handle_radius, handle_radius);
}

void draw_arrow(QPainter& painter, const QPoint& start, const QPoint& end, const QColor& color) {
    painter.setPen(round_pen(color, 3));
    painter.setBrush(color);
    const QPointF p1 = qpoint_to_f(start);
    const QPointF p2 = qpoint_to_f(end);
    painter.drawLine(p1, p2);
    draw_filled_arrow(painter, p1, p2);
}

bool brush_points_have_length(const QList<QPoint>& points) {
    if (points.size() < 2)
        return false;
    // Comparing with the first point is enough: if none differs from it, all are equal. A path A,
    // B, A counts as having length.
    return std::any_of(points.cbegin() + 1, points.cend(),
                       [&](const QPoint& p) { return p != points.first(); });
}

std::optional<QImage> render_brush_stroke(const QImage& image, const QList<QPoint>& points,
                                          const QColor& color, int size) {
    if (!brush_points_have_length(points))
        return std::nullopt;
    QImage result = image.copy();
    if (result.isNull())
        return result;
    QPolygonF stroke;
    stroke.reserve(points.size());
    for (const QPoint& p : points)
        stroke << qpoint_to_f(p);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(round_pen(color, std::clamp(size, BRUSH_MIN_SIZE, BRUSH_MAX_SIZE)));
    painter.drawPolyline(stroke);
    // The painter must let go of `result` before it is returned.
    painter.end();
    return result;
}

}  // namespace quarlo::editor
