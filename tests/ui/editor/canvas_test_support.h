#pragma once
// Helpers of the editor canvas suites: a canvas subclass that opens the tool internals to the
// tests, a host window wired as the editor window wires the canvas (scroll area, pan, status
// hooks), mouse events with chosen screen positions, answers to modal dialogs, and image
// fixtures.

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "ui/editor/canvas.h"
#include "ui/editor/canvas_host.h"
#include "utils/translator.h"

namespace quarlo::test {

class CanvasProbe : public Canvas {
public:
    using Canvas::_bake_text;
    using Canvas::_brush_points;
    using Canvas::_brush_size;
    using Canvas::_change_text_color;
    using Canvas::_change_text_size;
    using Canvas::_commit_drag;
    using Canvas::_commit_text;
    using Canvas::_delete_text_item;
    using Canvas::_do_arrow;
    using Canvas::_do_brush;
    using Canvas::_do_crop;
    using Canvas::_do_ellipse;
    using Canvas::_do_eraser;
    using Canvas::_do_highlight;
    using Canvas::_do_line;
    using Canvas::_do_rectangle;
    using Canvas::_do_region_filter;
    using Canvas::_drag_end;
    using Canvas::_drag_start;
    using Canvas::_edit_text_item;
    using Canvas::_history;
    using Canvas::_history_ops;
    using Canvas::_hit_text;
    using Canvas::_image_pos;
    using Canvas::_img_rect;
    using Canvas::_opacity;
    using Canvas::_push;
    using Canvas::_redo;
    using Canvas::_redo_text;
    using Canvas::_sel_rect;
    using Canvas::_selected_text;
    using Canvas::_text_item_menu;
    using Canvas::_text_items;
    using Canvas::_text_size;
    using Canvas::Canvas;
    using ShapeKind = Canvas::ShapeKind;

    void select(QPoint start, QPoint end) {
        _drag_start = start;
        _drag_end = end;
    }
    int frames() const { return int(_history.size()); }
    editor::FrameTag newest_tag() const { return _history_ops.back(); }
};

/// The editor window's part in miniature: the canvas centred in a scroll area, each pan delta
/// scrolled by its negative, and the three hooks recorded.
class RecordingHost : public QScrollArea, public CanvasHost {
public:
    QStringList statuses;
    QList<QColor> colors;
    QList<int> sizes;

    explicit RecordingHost(Canvas* canvas, QSize viewport = QSize(400, 300)) {
        setFrameShape(QFrame::NoFrame);
        setAlignment(Qt::AlignCenter);
        setWidget(canvas);
        resize(viewport);
        QObject::connect(canvas, &Canvas::pan_requested, this, [this](QPoint delta) {
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
            verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
        });
    }

    void _set_status(const QString& text) override { statuses << text; }
    void _on_canvas_color_changed(const QColor& color) override { colors << color; }
    void _on_canvas_size_changed(int size) override { sizes << size; }
};

/// The English text of a status key; a marker that matches nothing when en.json lacks it.
inline QString editor_text(const QString& key, const QVariantMap& values = {}) {
    const QString text = i18n::get(key, values);
    return text == key ? QStringLiteral("<missing in en.json: %1>").arg(key) : text;
}

/// Sends a mouse event to `widget` at `local` with the screen position `global`.
inline void send_mouse(QWidget* widget, QEvent::Type type, QPointF local, QPointF global,
                       Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

/// Sends a mouse event at `local`, its screen position taken from the widget's place now.
inline void send_mouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button,
                       Qt::MouseButtons buttons) {
    send_mouse(widget, type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, buttons);
}

/// A left-button drag from `from` to `to` in widget pixels, through `steps` moves.
inline void drag(QWidget* widget, QPoint from, QPoint to, int steps = 4) {
    send_mouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = from + (to - from) * i / steps;
        send_mouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    }
    send_mouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

/// Runs `answer` on the next modal dialog once it is shown (gives up after 5 s).
inline void answer_next_dialog(std::function<void(QDialog*)> answer) {
    auto* poll = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, [poll, waited, answer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const bool shown = dialog && dialog->isVisible();
        if (!shown && waited->elapsed() < 5000)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (shown)
            answer(dialog);
    });
    poll->start(5);
}

/// Answers the next text input dialog with `text`, or cancels it.
inline void answer_next_text(const QString& text, bool accept = true) {
    answer_next_dialog([text, accept](QDialog* dialog) {
        if (auto* input = qobject_cast<QInputDialog*>(dialog))
            input->setTextValue(text);
        accept ? dialog->accept() : dialog->reject();
    });
}

/// Places a text item through the text tool's own dialog.
inline void place_text(CanvasProbe& canvas, const QString& text, QPoint at) {
    answer_next_text(text);
    canvas._commit_text(at);
}

/// A fixture whose pixels all differ from their neighbours, so a shifted or resampled
/// region never compares equal by chance.
inline QImage pattern_image(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x + y) % 256));
    }
    return image;
}

inline QImage transparent_image(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace quarlo::test
