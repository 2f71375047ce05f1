#pragma once

#include <QByteArray>

class QImage;

namespace quarlo {

/// The image encoded in `format` ("PNG", "BMP", …); empty when encoding fails.
QByteArray encode_image(const QImage& image, const char* format);

}  // namespace quarlo
