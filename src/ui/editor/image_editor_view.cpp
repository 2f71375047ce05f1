// The editor window's commands on the canvas and its view: undo and redo, zoom and pan, and
// the transforms.

#include "ui/editor/canvas.h"
#include "ui/editor/editor_constants.h"
#include "ui/editor/editor_texts.h"
#include "ui/editor/image_editor_window.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/qt_i18n.h"
#include "utils/bidi_text.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

// The undo, redo and transform commands let the canvas change the image and then pass a text to
// _set_status, which also re-reads the canvas's step counts for the undo and redo actions. The
// zoom commands only choose a factor; _apply_zoom sets it and then moves the scroll bars.
// Horizontal positions go through _view_left and _set_view_left, so zoom and pan can count canvas
// x from the left edge in both layout directions.
void ImageEditorWindow::_undo() {
    _set_status(_canvas->undo());
}

void ImageEditorWindow::_redo() {
    _set_status(_canvas->redo());
}

void ImageEditorWindow::_fit_zoom() {
    const QSize view = _scroll->viewport()->size();
    const QSize frame = _canvas->current_image().size();
    // The smaller ratio makes the whole image visible, and 1.0 keeps a small image from being
    // enlarged: a 1600 x 900 image in an 800 x 600 view gives 0.5, 0.67 and 1.0, so 0.5. The inner
    // max avoids a division by zero for an empty image.
    const double fit = std::min({view.width() / double(std::max(1, frame.width())),
                                 view.height() / double(std::max(1, frame.height())), 1.0});
    // A very large image stops at the lower limit and can still be larger than the view.
    _apply_zoom(std::max(fit, editor::ZOOM_MIN));
}

void ImageEditorWindow::_step_zoom(int direction) {
    const double zoom = step_zoom_from(_canvas->zoom(), direction);
    _apply_zoom(zoom);
    _show_zoom_entry(zoom);
}

void ImageEditorWindow::_apply_zoom(double zoom) {
    const QWidget* view = _scroll->viewport();
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    // Must be read before set_zoom, while the canvas position and the zoom still belong together.
    // With a view 800 wide and canvas x 1000 at its centre, zoom 1.0 gives image x 1000; at zoom
    // 2.0 the left edge then goes to 2000 - 400 = 1600.
    const QPointF image_point = QPointF(_canvas->mapFrom(view, centre.toPoint())) / _canvas->zoom();
    _canvas->set_zoom(zoom);
    // The scroll area has taken the canvas's new size and its bars their new ranges.
    _set_view_left(int(std::lround(image_point.x() * _canvas->zoom() - centre.x())));
    // The bars clamp to their range, so near an edge the centre point can't be held.
    _scroll->verticalScrollBar()->setValue(
        int(std::lround(image_point.y() * _canvas->zoom() - centre.y())));
}

// Subtracting makes the image follow the pointer: with the left edge at 300, a delta of 20 to the
// right moves it to 280.
void ImageEditorWindow::_pan_canvas(QPoint delta) {
    QScrollBar* vertical = _scroll->verticalScrollBar();
    _set_view_left(_view_left() - delta.x());
    vertical->setValue(vertical->value() - delta.y());
}

// A right-to-left scroll area counts its horizontal bar from the right edge of the canvas.
int ImageEditorWindow::_view_left() const {
    const QScrollBar* bar = _scroll->horizontalScrollBar();
    return _scroll->isRightToLeft() ? bar->maximum() - bar->value() : bar->value();
}

// The inverse of _view_left, mirrored about the same maximum: with a maximum of 500, x 380 is bar
// value 120 in a right-to-left view. The bar's range must be up to date before this is called.
void ImageEditorWindow::_set_view_left(int x) {
    QScrollBar* bar = _scroll->horizontalScrollBar();
    bar->setValue(_scroll->isRightToLeft() ? bar->maximum() - x : x);
}

// When the canvas reports no change, the status keeps its earlier text.
void ImageEditorWindow::_rotate(bool clockwise) {
    if (_canvas->rotate(clockwise))
        _set_status(editor::text(u"image_editor.status.rotated"_s));
}

void ImageEditorWindow::_flip(bool horizontal) {
    if (_canvas->flip(horizontal))
        _set_status(editor::text(u"image_editor.status.flipped"_s));
}

void ImageEditorWindow::_resize_image() {
    const QSize frame = _canvas->current_image().size();
    bool accepted = false;
    // The dialog runs its own event loop, in which this window can be closed and deleted, so
    // nothing of it may be touched until the pointer has been tested.
    const QPointer<ImageEditorWindow> alive(this);
    const QString answer = qt_i18n::get_text(
        this, editor::text(u"image_editor.resize"_s), editor::text(u"image_editor.resize_prompt"_s),
        QLineEdit::Normal, u"%1 x %2"_s.arg(frame.width()).arg(frame.height()), &accepted);
    if (!alive || !accepted)
        return;
    // An accepted but empty answer also ends up here and gets the message about a wrong size,
    // while a cancelled dialog has already returned silently.
    const std::optional<QSize> size = parse_resize_answer(answer);
    if (!size) {
        dialogs::message(this, editor::text(u"image_editor.resize"_s),
                         editor::text(u"image_editor.resize_invalid"_s, {{u"example"_s, ltr_run(u"1920 x 1080"_s)}}));
        return;
    }
    if (_canvas->resize_image(size->width(), size->height()))
        _set_status(editor::text(u"image_editor.status.resized"_s,
                                 {{u"width"_s, size->width()}, {u"height"_s, size->height()}}));
}

}  // namespace quarlo
