#pragma once
// The image editor's drawing surface. It shows the image at the chosen zoom and owns
// everything an edit changes: the frames (whole images, oldest first, each with the tag of the
// operation that made it; the newest is the image being edited), the redo lists, the live
// text items floating above the newest frame, and the state of the current tool.
//
// All pixels are kept in 32-bit premultiplied ARGB: the given image is converted once, so
// tools paint alike on palette, grey and one-bit images. An operation whose result cannot be
// allocated adds no frame and reports "image_editor.status.out_of_memory"; the image and its
// history stay as they were. Interface thread only.

#include "ui/editor/editor_constants.h"
#include "ui/editor/text_item.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <vector>

class QMenu;
class QPainter;

namespace quarlo {

class CanvasHost;

class Canvas : public QWidget {
    Q_OBJECT

public:
    /// The first frame, tagged `base`, is `image` in premultiplied ARGB.
    explicit Canvas(const QImage& image, QWidget* parent = nullptr);
    ~Canvas() override;

    /// Clears the drag points and the brush stroke; deselects the text unless the tool is
    /// text; sets the tool's cursor. Ends no gesture.
    void set_tool(const QString& tool);
    /// For new text items; a selected text item takes it at once (not an undo step).
    void set_text_color(const QColor& color);
    /// Held to 6..120; for new text items, and a selected text item takes it at once.
    void set_text_size(int size);
    void set_brush_color(const QColor& color);
    /// Held to 2..32.
    void set_brush_size(int size);
    /// Held to 10..100 percent.
    void set_opacity(int value);
    void set_shape_fill(bool on);
    /// Held to 0.25..4.0; resizes the widget.
    void set_zoom(double zoom);
    double zoom() const { return _zoom; }

    /// The newest frame itself: copy it before changing pixels.
    const QImage& current_image() const { return _history.back(); }
    /// One step back, live text items before frames; the translated status text.
    QString undo();
    /// One step forward, text items before frames; the translated status text.
    QString redo();
    /// Frames beyond the first plus live text items.
    int undo_steps() const;
    /// Frames and text items held for redo.
    int redo_steps() const;
    /// The newest frame with every live text item drawn in.
    QImage flattened_image() const;

    /// The transforms take the flattened image, drop the live text items and add the result
    /// as an `edit` frame. False, with "image_editor.status.out_of_memory" shown through the
    /// host, when the result could not be allocated; nothing changes then.
    bool rotate(bool clockwise = true);
    bool flip(bool horizontal = true);
    /// Scaled to max(1, width) by max(1, height), aspect ratio ignored, smooth filtering.
    bool resize_image(int width, int height);

Q_SIGNALS:
    /// The pointer moved by `delta` screen pixels during a pan; the window scrolls by -delta.
    void pan_requested(QPoint delta);

protected:
    enum class ShapeKind { rectangle, ellipse };

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    /// Adds a frame, empties the redo lists and applies the count and memory caps. False, and
    /// nothing changes, for a null image.
    bool _push(const QImage& image, editor::FrameTag tag = editor::FrameTag::edit);
    /// Draws the text items into an `annotation` frame of their own and drops them.
    bool _bake_text();
    /// Widget point to image point: divided by the zoom, rounded half to even.
    QPoint _image_pos(const QPointF& point) const;
    /// The rectangle whose opposite corner pixels are the drag start and end, both included.
    QRect _sel_rect() const;
    /// The newest frame's rectangle at the origin.
    QRect _img_rect() const;

    void _commit_drag();
    void _commit_text(const QPoint& point);
    QString _do_crop();
    QString _do_arrow();
    QString _do_highlight();
    QString _do_brush();
    QString _do_rectangle();
    QString _do_ellipse();
    QString _draw_shape(ShapeKind kind);
    QString _do_line();
    QString _do_region_filter(bool pixelate);
    QString _do_eraser();

    /// The topmost text item whose bounding rectangle holds the image point, or null.
    TextItem* _hit_text(const QPoint& point) const;
    /// The text item menu: edit, colour, size, delete. The caller owns it.
    QMenu* _text_item_menu(TextItem* item);
    void _edit_text_item(TextItem* item);
    void _change_text_color(TextItem* item);
    void _change_text_size(TextItem* item);
    void _delete_text_item(TextItem* item);

    void _paint_crop_overlay(QPainter& painter) const;
    void _paint_arrow_preview(QPainter& painter) const;
    void _paint_highlight_preview(QPainter& painter) const;
    void _paint_brush_preview(QPainter& painter) const;
    void _paint_region_preview(QPainter& painter) const;
    void _paint_line_preview(QPainter& painter) const;

    QString _tool;
    std::vector<QImage> _history;
    std::vector<editor::FrameTag> _history_ops;
    std::vector<QImage> _redo;
    std::vector<editor::FrameTag> _redo_ops;
    std::vector<std::unique_ptr<TextItem>> _redo_text;
    double _zoom = 1.0;
    bool _space_down = false;
    bool _panning = false;
    QPoint _pan_last;  ///< screen pixels: the widget itself moves while the view scrolls
    bool _dragging = false;
    QPoint _drag_start;
    QPoint _drag_end;
    QColor _text_color{0xFF, 0xFF, 0x00};
    int _text_size = editor::TEXT_DEFAULT_SIZE;
    QColor _brush_color{0xFF, 0x33, 0x33};
    int _brush_size = editor::BRUSH_DEFAULT_SIZE;
    int _opacity = 100;
    bool _shape_fill = false;
    QList<QPoint> _brush_points;
    std::vector<std::unique_ptr<TextItem>> _text_items;
    TextItem* _selected_text = nullptr;
    bool _text_dragging = false;
    QPoint _text_drag_off;

private:
    /// The hosting window's hooks, or null when the top-level window offers none.
    CanvasHost* _host() const;
    void _report(const QString& status) const;
    static QString _tr(const QString& key, const QVariantMap& values = {});
    void _size_to_frame();
    void _apply_tool_cursor();
    bool _owns(const TextItem* item) const;
    void _clear_text_items();
    bool _replace_with_transformed(const QImage& result);
    QImage _painted_copy() const;
    QColor _with_alpha(const QColor& color, int maximum) const;
};

}  // namespace quarlo
