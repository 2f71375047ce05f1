// Pointer and keys on the canvas: the pan gesture, tool drags and the text items with their
// menu.

#include "ui/editor/canvas.h"

#include "ui/editor/canvas_host.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/icons.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/styles.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

// The first `limit` characters (code points, never half a surrogate pair) of a text shown in
// a status, with "…" when `ellipsis` is set and the text is longer.
QString text_item_status_preview(const QString& text, int limit, bool ellipsis) {
    // `units` counts UTF-16 units and `chars` counts characters, so the cut falls between two
    // characters. With a limit of 30, a text of 31 plain letters is cut at unit 30, while one of
    // exactly 30 reaches its end and comes back unchanged, without "…".
    qsizetype units = 0;
    for (int chars = 0; chars < limit && units < text.size(); ++chars) {
        const bool pair = text[units].isHighSurrogate() && units + 1 < text.size() &&
                          text[units + 1].isLowSurrogate();
        units += pair ? 2 : 1;
    }
    if (units >= text.size())
        return text;
    return ellipsis ? text.left(units) + u"…"_s : text.left(units);
}

}  // namespace

// ---- pointer -------------------------------------------------------------------------------

void Canvas::mousePressEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    // Panning is tested before the tools, so with space held the left button pans whichever tool
    // is chosen.
    if (button == Qt::MiddleButton || (button == Qt::LeftButton && _space_down)) {
        _panning = true;
        _pan_last = event->globalPosition().toPoint();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    // A left press without space while the middle button pans goes to the base class, so no tool
    // drag starts under a running pan.
    if (button != Qt::LeftButton || _panning) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    const QPoint point = _image_pos(event->position());
    if (_tool == editor::TOOL_TEXT) {
        if (TextItem* item = _hit_text(point)) {
            _selected_text = item;
            _text_dragging = true;
            // Keeps the grabbed spot under the pointer. An item at (100, 50) pressed at (108, 56)
            // stores (8, 6); a move to (120, 60) then puts it at (112, 54) instead of jumping to
            // the pointer.
            _text_drag_off = point - item->pos;
            setCursor(Qt::SizeAllCursor);
            update();
            return;
        }
        _selected_text = nullptr;
        update();
        // This opens a modal dialog during which the canvas can be destroyed, so no member may be
        // touched after it returns.
        _commit_text(point);
        return;
    }
    _dragging = true;
    _drag_start = point;
    _drag_end = point;
    if (_tool == editor::TOOL_BRUSH)
        _brush_points = {point};
    update();
}

void Canvas::mouseMoveEvent(QMouseEvent* event) {
    if (_panning) {
        // Screen positions: the scroll caused by the previous delta moves this widget, so a
        // widget position would cancel half of the movement.
        const QPoint global = event->globalPosition().toPoint();
        // Each signal carries only the step since the previous move: screen x going 500, 510, 515
        // emits 10 and then 5.
        const QPoint delta = global - _pan_last;
        _pan_last = global;
        Q_EMIT pan_requested(delta);
        event->accept();
        return;
    }
    const QPoint point = _image_pos(event->position());
    if (_text_dragging && _selected_text) {
        _selected_text->pos = point - _text_drag_off;
        update();
    } else if (_dragging) {
        _drag_end = point;
        // Several moves can map to the same image point, so a repeat of the last point is dropped
        // and the stroke holds no zero-length steps.
        if (_tool == editor::TOOL_BRUSH &&
            (_brush_points.isEmpty() || _brush_points.last() != point))
            _brush_points.append(point);
        update();
    }
    if (_tool == editor::TOOL_TEXT && !_text_dragging && !_space_down)
        setCursor(_hit_text(point) ? Qt::SizeAllCursor : Qt::IBeamCursor);
    event->accept();
}

void Canvas::mouseReleaseEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    if (_panning) {
        // The release does not check which of the two buttons began the pan; either one ends it.
        // Other buttons are swallowed until then.
        if (button == Qt::MiddleButton || button == Qt::LeftButton) {
            _panning = false;
            setCursor(_space_down ? Qt::OpenHandCursor : Qt::CrossCursor);
        }
        event->accept();
        return;
    }
    if (button != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    const QPoint point = _image_pos(event->position());
    // The moves have already placed the item, so the release only ends the drag and reports it.
    if (_text_dragging) {
        _text_dragging = false;
        setCursor(_hit_text(point) ? Qt::SizeAllCursor : Qt::IBeamCursor);
        _report(_tr(u"image_editor.status.text_moved"_s));
        return;
    }
    if (_dragging) {
        _dragging = false;
        // The end is taken from the release itself, because no move event has to arrive at that
        // exact spot.
        _drag_end = point;
        _commit_drag();
    }
}

void Canvas::_commit_drag() {
    using namespace editor;
    // A click without movement makes no frame. The brush is exempt because a closed loop also ends
    // where it began; brush_points_have_length decides for it instead.
    if (_tool != TOOL_BRUSH && _drag_end == _drag_start)
        return;
    QString status;
    if (_tool == TOOL_CROP)
        status = _do_crop();
    else if (_tool == TOOL_ARROW)
        status = _do_arrow();
    else if (_tool == TOOL_HIGHLIGHT)
        status = _do_highlight();
    else if (_tool == TOOL_BRUSH)
        status = _do_brush();
    else if (_tool == TOOL_RECTANGLE)
        status = _do_rectangle();
    else if (_tool == TOOL_ELLIPSE)
        status = _do_ellipse();
    else if (_tool == TOOL_LINE)
        status = _do_line();
    else if (_tool == TOOL_BLUR)
        status = _do_region_filter(false);
    else if (_tool == TOOL_PIXELATE)
        status = _do_region_filter(true);
    else if (_tool == TOOL_ERASER)
        status = _do_eraser();
    // Cleared only after the operation has run, since the `_do_` methods read the selection and
    // the stroke from these members.
    _drag_start = QPoint();
    _drag_end = QPoint();
    _brush_points.clear();
    update();
    _report(status);
}

// ---- keys --------------------------------------------------------------------------------

void Canvas::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key repeats its press. Taking the repeats would put the open hand back over the
    // closed one in the middle of a pan.
    if (event->isAutoRepeat())
        return;
    _space_down = true;
    setCursor(Qt::OpenHandCursor);
}

void Canvas::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat())
        return;
    // Only new presses are affected: a pan already under way depends on `_panning` and goes on
    // until its button is released.
    _space_down = false;
    setCursor(Qt::CrossCursor);
}

// ---- text items --------------------------------------------------------------------------

TextItem* Canvas::_hit_text(const QPoint& point) const {
    // Searched from the back, so where items overlap the one added last is hit. The returned
    // pointer stays owned by `_text_items` and dies with its entry there.
    for (auto it = _text_items.crbegin(); it != _text_items.crend(); ++it) {
        if ((*it)->bounding_rect().contains(point))
            return it->get();
    }
    return nullptr;
}

void Canvas::_commit_text(const QPoint& point) {
    // The dialog runs its own event loop, in which the canvas may be deleted. The check on `alive`
    // must therefore come before any use of a member.
    const QPointer<Canvas> alive(this);
    bool ok = false;
    const QString entered = qt_i18n::get_text(this, _tr(u"image_editor.add_text"_s),
                                              _tr(u"image_editor.add_text_prompt"_s),
                                              QLineEdit::Normal, QString(), &ok);
    if (!alive)
        return;
    const QString text = entered.trimmed();
    if (!ok || text.isEmpty())
        return;
    auto item = std::make_unique<TextItem>();
    item->text = text;
    item->pos = point;
    item->color = _text_color;
    item->size = _text_size;
    // A new item starts a new line of edits, so nothing undone earlier may be redone. The three
    // redo stores are emptied together to stay in step.
    _redo.clear();
    _redo_ops.clear();
    _redo_text.clear();
    // Taken before the move, which leaves `item` null. The object itself stays where it is on the
    // heap, so the pointer holds when the container grows.
    _selected_text = item.get();
    _text_items.push_back(std::move(item));
    update();
    _report(_tr(u"image_editor.status.text_placed"_s,
                {{u"text"_s, text_item_status_preview(entered, 30, true)}}));
}

void Canvas::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (_tool != editor::TOOL_TEXT)
        return;
    TextItem* item = _hit_text(_image_pos(QPointF(event->pos())));
    if (!item)
        return;
    _selected_text = item;
    update();
    // The menu is a child of the canvas and dies with it; the QPointer then turns null and the
    // delete below does nothing.
    const QPointer<QMenu> menu = _text_item_menu(item);
    menu->exec(event->globalPos());
    delete menu.data();  // already gone when the canvas went during the menu
}

QMenu* Canvas::_text_item_menu(TextItem* item) {
    auto* menu = new QMenu(this);
    menu->setStyleSheet(styles::menu_style());
    const auto add = [&](const char* icon, const char* key, void (Canvas::*action)(TextItem*)) {
        QAction* entry =
            menu->addAction(ui_icon(QString::fromLatin1(icon)), _tr(QString::fromLatin1(key)));
        // `item` and `action` are captured by value because the entry fires long after `add` has
        // returned. With `this` as context, the connection ends with the canvas.
        connect(entry, &QAction::triggered, this, [this, item, action] { (this->*action)(item); });
    };
    add("edit", "image_editor.edit_text", &Canvas::_edit_text_item);
    add("palette", "image_editor.change_color", &Canvas::_change_text_color);
    add("font_size", "image_editor.change_size", &Canvas::_change_text_size);
    menu->addSeparator();
    add("trash", "common.delete", &Canvas::_delete_text_item);
    return menu;
}

void Canvas::_edit_text_item(TextItem* item) {
    if (!_owns(item))
        return;
    const QPointer<Canvas> alive(this);
    bool ok = false;
    const QString entered =
        qt_i18n::get_text(this, _tr(u"image_editor.edit_text"_s), _tr(u"image_editor.edit_label"_s),
                          QLineEdit::Normal, item->text, &ok);
    // Checked again because the item may have been removed while the dialog was open. `alive`
    // comes first, as `_owns` is itself a call on the canvas.
    if (!alive || !_owns(item))
        return;
    const QString text = entered.trimmed();
    // Cancelling or entering only blanks keeps the old text; an item is removed through its own
    // menu entry.
    if (!ok || text.isEmpty())
        return;
    item->text = text;
    update();
    _report(_tr(u"image_editor.status.text_updated"_s,
                {{u"text"_s, text_item_status_preview(entered, 30, false)}}));
}

void Canvas::_change_text_color(TextItem* item) {
    if (!_owns(item))
        return;
    const QPointer<Canvas> alive(this);
    const QColor color =
        QColorDialog::getColor(item->color, this, _tr(u"image_editor.pick_text_color"_s));
    // QColorDialog returns an invalid colour when cancelled, so that case leaves both the item and
    // the default alone.
    if (!alive || !_owns(item) || !color.isValid())
        return;
    item->color = color;
    // The choice also becomes the default for items placed later, and the host is told so that it
    // can follow.
    _text_color = color;
    if (CanvasHost* host = _host())
        host->_on_canvas_color_changed(color);
    update();
}

void Canvas::_change_text_size(TextItem* item) {
    if (!_owns(item))
        return;
    const QPointer<Canvas> alive(this);
    const auto [size, accepted] = dialogs::prompt_int(
        this, _tr(u"image_editor.text_size"_s), _tr(u"image_editor.text_size_prompt"_s), item->size,
        editor::TEXT_MIN_SIZE, editor::TEXT_MAX_SIZE);
    if (!alive || !_owns(item) || !accepted)
        return;
    item->size = size;
    _text_size = size;
    if (CanvasHost* host = _host())
        host->_on_canvas_size_changed(size);
    update();
}

void Canvas::_delete_text_item(TextItem* item) {
    if (!_owns(item))
        return;
    // Must come before the erase, which frees the item and would leave `_selected_text` dangling.
    if (_selected_text == item)
        _selected_text = nullptr;
    // The search has to succeed, since erasing end() is undefined; the `_owns` check above is what
    // this relies on.
    _text_items.erase(std::find_if(_text_items.begin(), _text_items.end(),
                                   [item](const auto& own) { return own.get() == item; }));
    update();
    _report(_tr(u"image_editor.status.text_deleted"_s));
}

}  // namespace quarlo
