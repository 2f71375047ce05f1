/*
 * Makes PNG bytes for tests: one function encodes a filled image, the other rewrites the size
 * fields of a 1x1 file's header.
 */
#include "png_header.h"

#include "support/png_bytes.h"
#include "utils/image_bytes.h"

#include <QImage>
#include <QtEndian>

namespace quarlo::test {

QByteArray png_of_size(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return encode_image(image, "PNG");
}

QByteArray png_claiming(int width, int height) {
    const QByteArray png = png_of_size(1, 1);
    // Signature (8), chunk length (4), "IHDR" (4), width and height, 5 more bytes, checksum.
    const qsizetype ihdr = 8;
    QByteArray header = png.mid(ihdr + 8, 13);
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    // Bytes from 33 on, pixel data included, stay those of the 1x1 image; the old header checksum
    // is dropped.
    return png.left(ihdr) + png_chunk("IHDR", header) + png.mid(ihdr + 8 + 13 + 4);
}

}  // namespace quarlo::test
