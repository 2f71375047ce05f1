// The tools' operations: each works on a copy of the newest frame, adds it at the end and
// returns the status text to show.

#include "ui/editor/canvas.h"

#include "ui/editor/editor_drawing.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstring>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using editor::FrameTag;

namespace {

// Whether two canvas frames (same size, premultiplied ARGB32) hold the same pixels in `r`.
bool eraser_regions_equal(const QImage& a, const QImage& b, const QRect& r) {
    // Four bytes per pixel: a region at x = 10 that is 5 wide starts at byte 40 of each row and
    // compares 20 bytes. `r` must lie inside both images, as nothing here clips it.
    const std::size_t row_bytes = std::size_t(r.width()) * 4;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar* row_a = a.constScanLine(y) + std::size_t(r.left()) * 4;
        const uchar* row_b = b.constScanLine(y) + std::size_t(r.left()) * 4;
        // Images that share their data have equal row pointers, which spares the memcmp.
        if (row_a != row_b && std::memcmp(row_a, row_b, row_bytes) != 0)
            return false;
    }
    return true;
}

}  // namespace

QString Canvas::_do_crop() {
    // Text items are drawn into the image first, so the crop cuts them along with the pixels. If
    // that fails, nothing is cropped.
    if (!_text_items.empty() && !_bake_text())
        return _tr(u"image_editor.status.out_of_memory"_s);
    const QRect r = _sel_rect().intersected(_img_rect());
    if (r.width() < 2 || r.height() < 2)
        return _tr(u"image_editor.status.crop_too_small"_s);
    if (!_push(current_image().copy(r), FrameTag::edit))
        return _tr(u"image_editor.status.out_of_memory"_s);
    return _tr(u"image_editor.status.cropped"_s,
               {{u"width"_s, r.width()}, {u"height"_s, r.height()}});
}

QString Canvas::_do_arrow() {
    QImage image = _painted_copy();
    if (image.isNull())
        return _tr(u"image_editor.status.out_of_memory"_s);
    {
        // The inner block ends the painter before the image is handed to `_push`; the other tools
        // keep the same order.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        editor::draw_arrow(painter, _drag_start, _drag_end, _with_alpha(_brush_color, 255));
    }
    if (!_push(image, FrameTag::annotation))
        return _tr(u"image_editor.status.out_of_memory"_s);
    return _tr(u"image_editor.status.arrow_drawn"_s);
}

QString Canvas::_do_highlight() {
    const QRect s = _sel_rect();
    // Tested before the copy, so a selection that is too small costs no full-frame allocation.
    if (s.width() < 2 || s.height() < 2)
        return _tr(u"image_editor.status.selection_too_small"_s);
    QImage image = _painted_copy();
    if (image.isNull())
        return _tr(u"image_editor.status.out_of_memory"_s);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_with_alpha(_brush_color, 160));
        painter.drawRect(s);
    }
    if (!_push(image, FrameTag::annotation))
        return _tr(u"image_editor.status.out_of_memory"_s);
    return _tr(u"image_editor.status.highlighted"_s,
               {{u"width"_s, s.width()}, {u"height"_s, s.height()}});
}

QString Canvas::_do_brush() {
    const auto stroke =
        editor::render_brush_stroke(current_image(), _brush_points, _brush_color, _brush_size);
    // No value means the points have no length. A failed allocation arrives differently, as a null
    // image inside the optional, and goes on to `_push`.
    if (!stroke)
        return _tr(u"image_editor.status.brush_too_small"_s);
    if (!_push(*stroke, FrameTag::annotation))
        return _tr(u"image_editor.status.out_of_memory"_s);
    return _tr(u"image_editor.status.brush_drawn"_s);
}

QString Canvas::_do_rectangle() {
    return _draw_shape(ShapeKind::rectangle);
}

QString Canvas::_do_ellipse() {
    return _draw_shape(ShapeKind::ellipse);
}

QString Canvas::_draw_shape(ShapeKind kind) {
    // The shape is fitted to the clipped rectangle, not cut off by it: a selection 100 px wide
    // with 20 px outside the image gives an ellipse 80 px wide.
    const QRect r = _sel_rect().intersected(_img_rect());
    if (r.width() < 2 || r.height() < 2)
        return _tr(u"image_editor.status.selection_too_small"_s);
    QImage image = _painted_copy();
    if (image.isNull())
        return _tr(u"image_editor.status.out_of_memory"_s);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(editor::round_pen(_with_alpha(_brush_color, 255), _brush_size));
        if (_shape_fill)
            painter.setBrush(_with_alpha(_brush_color, 80));
        else
            painter.setBrush(Qt::NoBrush);
        if (kind == ShapeKind::rectangle)
            painter.drawRoundedRect(QRectF(r), 2, 2);
        else
            painter.drawEllipse(QRectF(r));
    }
    if (!_push(image, FrameTag::annotation))
        return _tr(u"image_editor.status.out_of_memory"_s);
    return _tr(u"image_editor.status.shape_drawn"_s);
}

// Has no length check of its own; `_commit_drag` has already dropped drags that end where they
// began.
QString Canvas::_do_line() {
    QImage image = _painted_copy();
    if (image.isNull())
        return _tr(u"image_editor.status.out_of_memory"_s);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(
            QPen(_with_alpha(_brush_color, 255), _brush_size, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(editor::qpoint_to_f(_drag_start), editor::qpoint_to_f(_drag_end));
    }
    if (!_push(image, FrameTag::annotation))
        return _tr(u"image_editor.status.out_of_memory"_s);
    return _tr(u"image_editor.status.line_drawn"_s);
}

QString Canvas::_do_region_filter(bool pixelate) {
    const QRect r = _sel_rect().intersected(_img_rect());
    if (r.width() < 4 || r.height() < 4)
        return _tr(u"image_editor.status.selection_too_small"_s);
    // The region is shrunk by this factor and stretched back, which loses the detail. Pixelating
    // 120 x 60 goes through 10 x 5, so each small pixel becomes a 12 x 12 block; fast scaling
    // keeps the block edges hard, smooth scaling blends them.
    const int factor = pixelate ? 12 : 7;
    const Qt::TransformationMode mode =
        pixelate ? Qt::FastTransformation : Qt::SmoothTransformation;
    const QImage region = current_image().copy(r);
    // A side shorter than the factor divides to 0, as 4 / 12 does, and scaling to 0 would give a
    // null image; max keeps it at 1. A null image at any step is passed along to the single check
    // below.
    const QImage small = region.isNull() ? QImage()
                                         : region.scaled(std::max(1, r.width() / factor),
                                                         std::max(1, r.height() / factor),
                                                         Qt::IgnoreAspectRatio, mode);
    const QImage back =
        small.isNull() ? QImage() : small.scaled(r.size(), Qt::IgnoreAspectRatio, mode);
    QImage image = back.isNull() ? QImage() : _painted_copy();
    if (image.isNull())
        return _tr(u"image_editor.status.out_of_memory"_s);
    {
        // Replace, not blend: over transparent pixels source-over would let the original show.
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(r.topLeft(), back);
    }
    if (!_push(image, FrameTag::edit))
        return _tr(u"image_editor.status.out_of_memory"_s);
    return _tr(pixelate ? u"image_editor.status.pixelated"_s : u"image_editor.status.blurred"_s);
}

// Takes back one annotation per call inside the selection, by copying the region from the frame
// before it. With base, arrow and line frames all touching the region, the first call restores the
// arrow's state and the second the base; a third finds nothing.
QString Canvas::_do_eraser() {
    const QRect r = _sel_rect().intersected(_img_rect());
    if (r.width() < 2 || r.height() < 2 || _history.size() < 2)
        return _tr(u"image_editor.status.nothing_to_erase"_s);
    const QImage& current = current_image();
    const std::size_t newest = _history.size() - 1;
    // Runs from the newest frame down to 1, so `i - 1` is valid and the unsigned index never
    // wraps. `_history_ops[i]` is the tag of `_history[i]`.
    for (std::size_t i = newest; i >= 1; --i) {
        if (_history_ops[i] != FrameTag::annotation)
            continue;
        const QImage& frame = _history[i];
        const QImage& before = _history[i - 1];
        // A crop or resize in between changes the frame size, and then `r` no longer names the
        // same pixels.
        if (frame.size() != current.size() || before.size() != current.size())
            continue;
        // Untouched here, or the region already looks as it did before this annotation.
        if (eraser_regions_equal(before, frame, r) || eraser_regions_equal(before, current, r))
            continue;
        // Already taken back by an eraser: a later erase frame put exactly this state back.
        bool peeled = false;
        // Without this search the third call of that example would bring the arrow back, since the
        // state before the line differs from the now restored base. The newest frame is left out
        // because it was already compared as `current`.
        for (std::size_t j = i + 1; j < newest && !peeled; ++j) {
            peeled = _history_ops[j] == FrameTag::erase && _history[j].size() == current.size() &&
                     eraser_regions_equal(before, _history[j], r);
        }
        if (peeled)
            continue;
        QImage image = _painted_copy();
        if (image.isNull())
            return _tr(u"image_editor.status.out_of_memory"_s);
        {
            // Replace, not blend: erasing over transparency must give transparency back.
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(r.topLeft(), before, r);
        }
        // Comes last because `frame` and `before` refer into `_history`, which the push changes.
        if (!_push(image, FrameTag::erase))
            return _tr(u"image_editor.status.out_of_memory"_s);
        return _tr(u"image_editor.status.erased"_s);
    }
    return _tr(u"image_editor.status.nothing_to_erase"_s);
}

}  // namespace quarlo
