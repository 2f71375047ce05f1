#include "support/png_bytes.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

namespace quarlo::test {

QByteArray pngOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray pngOf(const QSize& size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return pngOf(image);
}

QImage sample_picture(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(40, 90, 200));
    gradient.setColorAt(1, QColor(240, 160, 60));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, size.height() / 60));
    const int ring = size.height() / 2;
    painter.drawEllipse(QRect((size.width() - ring) / 2, (size.height() - ring) / 2, ring, ring));
    painter.end();
    return image;
}

}  // namespace quarlo::test
