// What the canvas shows while a tool drag is under way, in image pixels at the zoom.

#include "ui/editor/canvas.h"

#include "ui/editor/editor_drawing.h"
#include "ui/kit/palette.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>

namespace quarlo {

void Canvas::_paint_crop_overlay(QPainter& painter) const {
    const QRect s = _sel_rect();
    const QRect i = _img_rect();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 120));
    // A selection touching or passing an image edge gives a band of zero or negative size, which
    // is skipped.
    const auto band = [&painter](const QRect& r) {
        if (r.width() > 0 && r.height() > 0)
            painter.drawRect(r);
    };
    // The four bands meet without overlapping, so no pixel is darkened twice. QRect's bottom() and
    // right() are the last pixel inside, hence the + 1. For a 100 x 80 image and a 30 x 40
    // selection at (10, 20) they are 100 x 20 above, 100 x 20 below from y = 60, 10 x 40 left and
    // 60 x 40 right from x = 40.
    band(QRect(i.left(), i.top(), i.width(), s.top() - i.top()));
    band(QRect(i.left(), s.bottom() + 1, i.width(), i.bottom() - s.bottom()));
    band(QRect(i.left(), s.top(), s.left() - i.left(), s.height()));
    band(QRect(s.right() + 1, s.top(), i.right() - s.right(), s.height()));

    editor::draw_selection_frame(painter, QRectF(s), 3.0);
    painter.restore();
}

void Canvas::_paint_arrow_preview(QPainter& painter) const {
    painter.save();
    // Same call and alpha as in `_do_arrow`, so the preview matches the result.
    editor::draw_arrow(painter, _drag_start, _drag_end, _with_alpha(_brush_color, 255));
    painter.restore();
}

void Canvas::_paint_highlight_preview(QPainter& painter) const {
    const QColor color = _with_alpha(_brush_color, 140);
    painter.save();
    painter.setPen(QPen(color, 1));
    painter.setBrush(color);
    painter.drawRect(QRectF(_sel_rect()));
    painter.restore();
}

void Canvas::_paint_brush_preview(QPainter& painter) const {
    QPolygonF stroke;
    for (const QPoint& p : _brush_points)
        stroke << editor::qpoint_to_f(p);
    // Ends the line at the current drag end without doubling a point that is already last.
    if (_brush_points.isEmpty() || _brush_points.last() != _drag_end)
        stroke << editor::qpoint_to_f(_drag_end);
    painter.save();
    painter.setPen(editor::round_pen(_brush_color, _brush_size));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(stroke);
    painter.restore();
}

void Canvas::_paint_region_preview(QPainter& painter) const {
    const bool shape = _tool == editor::TOOL_RECTANGLE || _tool == editor::TOOL_ELLIPSE;
    // Rectangle and ellipse preview in the brush colour; other tools only mark an area and use the
    // accent.
    const QColor color = _with_alpha(shape ? _brush_color : QColor(palette::ACCENT), 220);
    const QRectF selection(_sel_rect());
    painter.save();
    // Held to at least 1 because QPen treats width 0 as a cosmetic pen.
    painter.setPen(QPen(color, std::max(1, _brush_size), Qt::DashLine));
    if (shape && _shape_fill) {
        QColor fill = _brush_color;
        fill.setAlpha(50);
        painter.setBrush(fill);
    } else {
        painter.setBrush(Qt::NoBrush);
    }
    if (_tool == editor::TOOL_ELLIPSE)
        painter.drawEllipse(selection);
    else
        painter.drawRect(selection);
    painter.restore();
}

void Canvas::_paint_line_preview(QPainter& painter) const {
    painter.save();
    painter.setPen(QPen(_with_alpha(_brush_color, 255), _brush_size, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(editor::qpoint_to_f(_drag_start), editor::qpoint_to_f(_drag_end));
    painter.restore();
}

}  // namespace quarlo
