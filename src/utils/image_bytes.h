#pragma once

#include <QByteArray>

class QImage;

namespace quarlo {

/// The image encoded in `format` ("PNG", "BMP", …) at the writer's `quality` (-1: its
/// default); empty when encoding fails.
QByteArray encode_image(const QImage& image, const char* format, int quality = -1);

}  // namespace quarlo
