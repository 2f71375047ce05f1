#pragma once
// A live text overlay of the image editor: movable and editable until an operation draws it
// into a frame.

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;

namespace quarlo {

class TextItem {
public:
    QString text;  ///< one line, never blank
    QPoint pos;    ///< start of the baseline, image pixels
    QColor color;
    int size = 18;  ///< point size

    /// Bold interface font at `size` points.
    QFont font() const;
    /// The text's bounding rectangle from the font metrics, at `pos`, grown by 6 px on every
    /// side. Hit tests and the selection frame use it.
    QRect bounding_rect() const;
    /// The text in translucent black, then at the same place in its colour; `selected` adds a
    /// dashed accent frame with a dot on each corner.
    void draw(QPainter& painter, bool selected) const;
};

}  // namespace quarlo
