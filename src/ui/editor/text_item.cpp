#include "ui/editor/text_item.h"

#include "ui/kit/palette.h"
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
    return QFontMetrics(font()).boundingRect(text).translated(pos).adjusted(-6, -6, 6, 6);
}

void TextItem::draw(QPainter& painter, bool selected) const {
    painter.save();
    painter.setFont(font());
    painter.setPen(QColor(0, 0, 0, 200));
    painter.drawText(pos, text);
    painter.setPen(color);
    painter.drawText(pos, text);
    if (selected) {
        const QColor accent(palette::ACCENT);
        const QRectF frame = bounding_rect();
        painter.setPen(QPen(accent, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        for (const QPointF& corner :
             {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()})
            painter.drawEllipse(corner, 4.0, 4.0);
    }
    painter.restore();
}

}  // namespace quarlo
