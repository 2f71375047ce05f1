/*
 * Measures and paints one line of text from the item's public fields; both go through font(), so
 * the rectangle fits what is drawn.
 */
#include "ui/editor/text_item.h"

#include "ui/editor/editor_drawing.h"
#include "ui/kit/styles.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

namespace quarlo {

QFont TextItem::font() const {
    QFont f(styles::interface_font_family());
    f.setPointSize(size);
    f.setBold(true);
    return f;
}

QRect TextItem::bounding_rect() const {
    // Font metrics measure from the start of the baseline, so the top is negative until moved to
    // `pos`. A rectangle at (1, -14) of 40 x 18 with `pos` (100, 50) moves to (101, 36) and grows
    // to (95, 30) of 52 x 30.
    return QFontMetrics(font()).boundingRect(text).translated(pos).adjusted(-6, -6, 6, 6);
}

// Both passes start at `pos`, so under an opaque colour the black shows only where glyph edges
// cover a pixel partly. The save and restore pair gives the caller its own font and pen back.
void TextItem::draw(QPainter& painter, bool selected) const {
    painter.save();
    painter.setFont(font());
    painter.setPen(QColor(0, 0, 0, 200));
    painter.drawText(pos, text);
    painter.setPen(color);
    painter.drawText(pos, text);
    if (selected)
        editor::draw_selection_frame(painter, bounding_rect(), 4.0);
    painter.restore();
}

}  // namespace quarlo
