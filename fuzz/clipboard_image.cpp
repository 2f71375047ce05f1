// Bitmaps and HTML as other programs put them on the clipboard: a device-independent bitmap
// or a BMP file becomes a PNG within the image limits, or nothing; the HTML transport header
// comes off whatever the offsets claim.

#include "core/capture/clipboard_conversions.h"
#include "support/fuzz_world.h"

#include <QImage>

#include <stdexcept>

namespace {

using namespace quarlo;

void check_png(const std::optional<QByteArray>& png) {
    if (!png)
        return;
    const QImage image = QImage::fromData(*png, "PNG");
    if (image.isNull())
        fuzz::fail("a converted bitmap is not a PNG");
    if (image.width() > MAX_IMAGE_EDGE || image.height() > MAX_IMAGE_EDGE ||
        qint64(image.width()) * image.height() > MAX_IMAGE_PIXELS)
        fuzz::fail("a converted bitmap passes the image limits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::prepare();
    const QByteArray bytes = fuzz::input_bytes(data, size);
    try {
        const qint64 offset = dib_pixel_offset(bytes);
        if (offset < 0)
            fuzz::fail("pixel data before the bitmap");
    } catch (const std::invalid_argument&) {
    }
    check_png(dib_to_png(bytes));
    check_png(dib_to_png(bmp_file_to_dib(bytes)));
    strip_html_transport_header(bytes);
    strip_html_transport_header(QString::fromUtf8(bytes));
    return 0;
}
