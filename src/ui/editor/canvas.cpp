/*
 * Keeps the edited image as a stack of whole frames and paints the newest one, scaled by the zoom,
 * with live text items and the current tool's preview on top. Edits build a new image and hand it
 * to _push, which stores it, drops the redo lists, trims old frames and resizes the widget. Undo
 * and redo move frames and text items between paired lists, so each frame list and its tag list
 * must change together. Text stays separate from the pixels until it is baked or a transform
 * flattens it.
 */
#include "ui/editor/canvas.h"

#include "ui/editor/canvas_host.h"
#include "ui/editor/editor_drawing.h"
#include "utils/translator.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using editor::FrameTag;

namespace {

constexpr QImage::Format CANVAS_PIXEL_FORMAT = QImage::Format_ARGB32_Premultiplied;

// An image already in the right format is returned sharing its pixels. A conversion that cannot
// allocate gives a null image, which _push turns into a refusal.
QImage in_canvas_format(const QImage& image) {
    if (image.isNull() || image.format() == CANVAS_PIXEL_FORMAT)
        return image;
    return image.convertToFormat(CANVAS_PIXEL_FORMAT);
}

// Rounds half to even, as the widget size and the pointer mapping require.
int canvas_round_half_even(double value) {
    // Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(value));
}

}  // namespace

Canvas::Canvas(const QImage& image, QWidget* parent) : QWidget(parent), _tool(editor::TOOL_CROP) {
    // The first frame must be in place before _size_to_frame runs, because current_image reads the
    // back of this list.
    _history.push_back(in_canvas_format(image));
    _history_ops.push_back(FrameTag::base);
    // Without tracking, move events would arrive only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    _apply_tool_cursor();
    _size_to_frame();
}

Canvas::~Canvas() = default;

// ---- settings ----------------------------------------------------------------------------

void Canvas::set_tool(const QString& tool) {
    _tool = tool;
    // The old tool's points are dropped so that the new tool cannot preview or apply them.
    _drag_start = QPoint();
    _drag_end = QPoint();
    _brush_points.clear();
    if (_tool != editor::TOOL_TEXT)
        _selected_text = nullptr;
    _apply_tool_cursor();
    update();
}

void Canvas::set_text_color(const QColor& color) {
    _text_color = color;
    if (_selected_text) {
        _selected_text->color = color;
        update();
    }
}

void Canvas::set_text_size(int size) {
    // The clamped value is stored, so the selected item and later items get the same size.
    _text_size = std::clamp(size, editor::TEXT_MIN_SIZE, editor::TEXT_MAX_SIZE);
    if (_selected_text) {
        _selected_text->size = _text_size;
        update();
    }
}

void Canvas::set_brush_color(const QColor& color) {
    _brush_color = color;
    update();
}

void Canvas::set_brush_size(int size) {
    _brush_size = std::clamp(size, editor::BRUSH_MIN_SIZE, editor::BRUSH_MAX_SIZE);
    update();
}

void Canvas::set_opacity(int value) {
    _opacity = std::clamp(value, editor::OPACITY_MIN, editor::OPACITY_MAX);
    update();
}

void Canvas::set_shape_fill(bool on) {
    _shape_fill = on;
    update();
}

void Canvas::set_zoom(double zoom) {
    _zoom = std::clamp(zoom, editor::ZOOM_MIN, editor::ZOOM_MAX);
    _size_to_frame();
    update();
}

void Canvas::_size_to_frame() {
    const QSize size = current_image().size();
    // At least one pixel remains in each direction: a 1-pixel side at zoom 0.25 would otherwise
    // round to 0.
    setFixedSize(std::max(1, canvas_round_half_even(size.width() * _zoom)),
                 std::max(1, canvas_round_half_even(size.height() * _zoom)));
}

void Canvas::_apply_tool_cursor() {
    using namespace editor;
    static const QLatin1StringView cross_tools[] = {
        TOOL_CROP,    TOOL_ARROW, TOOL_HIGHLIGHT, TOOL_BRUSH,    TOOL_RECTANGLE,
        TOOL_ELLIPSE, TOOL_LINE,  TOOL_BLUR,      TOOL_PIXELATE, TOOL_ERASER};
    // A tool name that is neither text nor in the list gets the plain arrow.
    if (_tool == TOOL_TEXT)
        setCursor(Qt::IBeamCursor);
    else if (std::find(std::begin(cross_tools), std::end(cross_tools), _tool) !=
             std::end(cross_tools))
        setCursor(Qt::CrossCursor);
    else
        setCursor(Qt::ArrowCursor);
}

// ---- frames, undo and redo ---------------------------------------------------------------

bool Canvas::_push(const QImage& image, FrameTag tag) {
    const QImage frame = in_canvas_format(image);
    // Checked before any list is touched, so a failed image leaves history and redo intact.
    if (frame.isNull())
        return false;
    _history.push_back(frame);
    _history_ops.push_back(tag);
    // The undone steps belonged to the state this frame replaces, so they can no longer be
    // reapplied.
    _redo.clear();
    _redo_ops.clear();
    _redo_text.clear();
    // The oldest frames go first, so after enough edits the base frame itself is dropped and undo
    // stops at a later one.
    while (_history.size() > std::size_t(editor::MAX_UNDO)) {
        _history.erase(_history.begin());
        _history_ops.erase(_history_ops.begin());
    }
    // The total is summed again after each removal. With three frames of 40 percent of the cap
    // each, 120 percent is too much, one goes and 80 percent stays. The newest frame is kept even
    // if it exceeds the cap alone.
    while (_history.size() > 1) {
        qsizetype bytes = 0;
        for (const QImage& f : _history)
            bytes += f.sizeInBytes();
        if (bytes <= editor::MAX_UNDO_MEMORY_BYTES)
            break;
        _history.erase(_history.begin());
        _history_ops.erase(_history_ops.begin());
    }
    _size_to_frame();
    update();
    return true;
}

bool Canvas::_bake_text() {
    // A deep copy, so painting leaves the current frame untouched for undo; it is null when memory
    // runs out.
    QImage baked = current_image().copy();
    if (baked.isNull())
        return false;
    {
        // The block ends the painter before the image is handed to the history.
        QPainter painter(&baked);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const auto& item : _text_items)
            item->draw(painter, false);
    }
    if (!_push(baked, FrameTag::annotation))
        return false;
    // The items go only after the frame holding their pixels is stored; a refused push keeps them
    // live.
    _clear_text_items();
    return true;
}

void Canvas::_clear_text_items() {
    _text_items.clear();
    _selected_text = nullptr;
    _text_dragging = false;
}

bool Canvas::_owns(const TextItem* item) const {
    // Compares addresses without reading the item, so the pointer need not refer to a live one.
    return item && std::any_of(_text_items.cbegin(), _text_items.cend(),
                               [item](const auto& own) { return own.get() == item; });
}

QString Canvas::undo() {
    const int frames_left = int(_history.size()) - 1;
    if (!_text_items.empty()) {
        // The selection may only point into _text_items, so it is cleared before the item moves to
        // the redo list.
        if (_selected_text == _text_items.back().get())
            _selected_text = nullptr;
        _redo_text.push_back(std::move(_text_items.back()));
        _text_items.pop_back();
        _text_dragging = false;
        update();
        return _tr(u"image_editor.status.text_item_removed"_s, {{u"count"_s, frames_left}});
    }
    // The last remaining frame is never removed, as current_image needs one.
    if (_history.size() == 1)
        return _tr(u"image_editor.status.nothing_to_undo"_s);
    _redo.push_back(std::move(_history.back()));
    _redo_ops.push_back(_history_ops.back());
    _history.pop_back();
    _history_ops.pop_back();
    _drag_start = QPoint();
    _drag_end = QPoint();
    // The restored frame may differ in size, for instance after undoing a crop or a rotation.
    _size_to_frame();
    update();
    // The count was taken before the pop: with 3 frames at the start, frames_left is 2 and the
    // message says 1.
    return _tr(u"image_editor.status.undo_done"_s, {{u"count"_s, frames_left - 1}});
}

QString Canvas::redo() {
    if (!_redo_text.empty()) {
        // Ownership moves back and the item returns on top of the others, unselected.
        _text_items.push_back(std::move(_redo_text.back()));
        _redo_text.pop_back();
        update();
        return _tr(u"image_editor.status.redo_done"_s, {{u"count"_s, undo_steps()}});
    }
    if (_redo.empty())
        return _tr(u"image_editor.status.nothing_to_redo"_s);
    _history.push_back(std::move(_redo.back()));
    _history_ops.push_back(_redo_ops.back());
    _redo.pop_back();
    _redo_ops.pop_back();
    _size_to_frame();
    update();
    return _tr(u"image_editor.status.redo_done"_s, {{u"count"_s, undo_steps()}});
}

int Canvas::undo_steps() const {
    // The oldest frame is no step: 3 frames and 2 text items make 4.
    return int(_history.size()) - 1 + int(_text_items.size());
}

int Canvas::redo_steps() const {
    return int(_redo.size()) + int(_redo_text.size());
}

QImage Canvas::flattened_image() const {
    // Without text the result shares the newest frame's pixels and costs no copy; otherwise it is
    // a separate image, null if the copy fails.
    if (_text_items.empty())
        return current_image();
    QImage flat = current_image().copy();
    if (flat.isNull())
        return flat;
    QPainter painter(&flat);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& item : _text_items)
        item->draw(painter, false);
    return flat;
}

// ---- transforms --------------------------------------------------------------------------

bool Canvas::_replace_with_transformed(const QImage& result) {
    // The text items go only once the new frame stands, so a failed allocation keeps them.
    if (result.isNull() || !_push(result, FrameTag::edit)) {
        // Both a null result and a refused push end here, so the transforms can pass a failed
        // image on without reporting it themselves.
        _report(_tr(u"image_editor.status.out_of_memory"_s));
        return false;
    }
    _clear_text_items();
    update();
    return true;
}

bool Canvas::rotate(bool clockwise) {
    const QImage flat = flattened_image();
    // Positive angles turn clockwise because y grows downwards. A 300 by 200 image becomes 200 by
    // 300, and _push resizes the widget to match.
    return _replace_with_transformed(
        flat.isNull() ? flat : flat.transformed(QTransform().rotate(clockwise ? 90 : -90)));
}

bool Canvas::flip(bool horizontal) {
    const QImage flat = flattened_image();
    // Exactly one axis is mirrored: false for horizontal means top to bottom.
    return _replace_with_transformed(flat.isNull() ? flat : flat.mirrored(horizontal, !horizontal));
}

bool Canvas::resize_image(int width, int height) {
    const QImage flat = flattened_image();
    return _replace_with_transformed(
        flat.isNull() ? flat
                      : flat.scaled(std::max(1, width), std::max(1, height), Qt::IgnoreAspectRatio,
                                    Qt::SmoothTransformation));
}

// ---- coordinates -------------------------------------------------------------------------

QPoint Canvas::_image_pos(const QPointF& point) const {
    // The result is not held to the image: a pointer dragged left of the widget gives a negative
    // x.
    return QPoint(canvas_round_half_even(point.x() / _zoom),
                  canvas_round_half_even(point.y() / _zoom));
}

QRect Canvas::_sel_rect() const {
    // Sorting the corners lets a drag run in any direction. From (10, 20) to (4, 25) the rectangle
    // starts at (4, 20) and is 7 by 6 pixels, since both corners count.
    return QRect(
        QPoint(std::min(_drag_start.x(), _drag_end.x()), std::min(_drag_start.y(), _drag_end.y())),
        QPoint(std::max(_drag_start.x(), _drag_end.x()), std::max(_drag_start.y(), _drag_end.y())));
}

QRect Canvas::_img_rect() const {
    return QRect(QPoint(0, 0), current_image().size());
}

// ---- painting ----------------------------------------------------------------------------

void Canvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // From here on everything is drawn in image coordinates, the previews included.
    painter.scale(_zoom, _zoom);
    // Only the exposed part of the frame: at zoom 4 the widget is 16 times the image.
    const QRect exposed = event->rect();
    // Rounded outwards so that partly exposed pixels are drawn whole; right and bottom are
    // inclusive, hence the 1 added. At zoom 4, exposed columns 10 to 21 give image columns 2 to 6.
    const QRect source = QRect(QPoint(int(std::floor(exposed.left() / _zoom)),
                                      int(std::floor(exposed.top() / _zoom))),
                               QPoint(int(std::ceil((exposed.right() + 1) / _zoom)),
                                      int(std::ceil((exposed.bottom() + 1) / _zoom))))
                             .intersected(_img_rect());
    if (!source.isEmpty())
        painter.drawImage(QRectF(source), current_image(), QRectF(source));

    painter.setRenderHint(QPainter::Antialiasing);
    // Later items cover earlier ones, and only the selected one is drawn as such.
    for (const auto& item : _text_items)
        item->draw(painter, item.get() == _selected_text);

    // Previews need a drag in progress that has left its starting point.
    if (!_dragging || _drag_end == _drag_start)
        return;
    using namespace editor;
    if (_tool == TOOL_CROP)
        _paint_crop_overlay(painter);
    else if (_tool == TOOL_ARROW)
        _paint_arrow_preview(painter);
    else if (_tool == TOOL_HIGHLIGHT)
        _paint_highlight_preview(painter);
    else if (_tool == TOOL_BRUSH)
        _paint_brush_preview(painter);
    else if (_tool == TOOL_RECTANGLE || _tool == TOOL_ELLIPSE || _tool == TOOL_BLUR ||
             _tool == TOOL_PIXELATE || _tool == TOOL_ERASER)
        _paint_region_preview(painter);
    else if (_tool == TOOL_LINE)
        _paint_line_preview(painter);
}

// ---- the window ----------------------------------------------------------------------------

CanvasHost* Canvas::_host() const {
    // Looked up at each call, so the answer follows the canvas if it is moved to another window.
    return dynamic_cast<CanvasHost*>(window());
}

void Canvas::_report(const QString& status) const {
    if (status.isEmpty())
        return;
    // Without a host the message is dropped silently, so operations also work on a bare canvas.
    if (CanvasHost* host = _host())
        host->_set_status(status);
}

QString Canvas::_tr(const QString& key, const QVariantMap& values) {
    try {
        return i18n::get(key, values);
    } catch (const std::exception&) {
        // No translator in this process (a bare canvas): the key still says what happened.
        return key;
    }
}

QImage Canvas::_painted_copy() const {
    // Painting on this copy leaves the stored frame unchanged; callers must expect null when the
    // allocation fails.
    return current_image().copy();
}

QColor Canvas::_with_alpha(const QColor& color, int maximum) const {
    QColor c = color;
    // Replaces the colour's own alpha instead of multiplying by it.
    c.setAlpha(editor::alpha_for_opacity(maximum, _opacity));
    return c;
}

}  // namespace quarlo
