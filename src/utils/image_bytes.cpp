/*
 * Encodes an image in memory through a buffer; a failed save discards whatever was already
 * written.
 */
#include "utils/image_bytes.h"

#include <QBuffer>
#include <QImage>

namespace quarlo {

QByteArray encode_image(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, format, quality) ? bytes : QByteArray();
}

}  // namespace quarlo
