#pragma once
// What the canvas may ask of the window that hosts it. The canvas looks for this interface on
// its top-level window and calls it only when the window implements it, so it also works in
// any other window (a test's scroll area, a preview).

#include <QColor>
#include <QString>

namespace quarlo {

class CanvasHost {
public:
    virtual ~CanvasHost() = default;

    /// Shows a status text produced by a tool or by the text item menu.
    virtual void _set_status(const QString& text) = 0;
    /// The text item menu changed the colour for new text items.
    virtual void _on_canvas_color_changed(const QColor& color) = 0;
    /// The text item menu changed the size for new text items.
    virtual void _on_canvas_size_changed(int size) = 0;

protected:
    CanvasHost() = default;
    CanvasHost(const CanvasHost&) = default;
    CanvasHost& operator=(const CanvasHost&) = default;
};

}  // namespace quarlo
