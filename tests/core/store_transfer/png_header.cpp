#include "png_header.h"

#include "utils/image_bytes.h"

#include <QImage>
#include <QtEndian>

namespace quarlo::test {
namespace {

quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace

QByteArray png_of_size(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return encode_image(image, "PNG");
}

QByteArray png_claiming(int width, int height) {
    QByteArray png = png_of_size(1, 1);
    // Signature (8), chunk length (4), "IHDR" (4), then width and height.
    const qsizetype ihdr = 12;
    qToBigEndian(quint32(width), png.data() + ihdr + 4);
    qToBigEndian(quint32(height), png.data() + ihdr + 8);
    const quint32 crc = crc32(png.mid(ihdr, 4 + 13));
    qToBigEndian(crc, png.data() + ihdr + 4 + 13);
    return png;
}

}  // namespace quarlo::test
