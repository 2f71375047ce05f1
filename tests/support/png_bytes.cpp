#include "support/png_bytes.h"

#include <QBuffer>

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

}  // namespace quarlo::test
