#pragma once
// Conversions of clipboard data as other programs hand it over: device-independent bitmaps,
// JPEG, GIF and SVG images to PNG, and the HTML transport header removed from HTML clipboard
// data.

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace quarlo {

inline constexpr int MAX_IMAGE_EDGE = 16384;
inline constexpr qint64 MAX_IMAGE_PIXELS = 40000000;

/// Whether an image of `size`, read from its header, may be decoded and kept. One above the
/// limits is logged at info level with its kind ("PNG", "BMP", "JPEG", "GIF", "SVG") and
/// dimensions.
bool image_size_allowed(QSize size, const char* kind);
/// Offset of the pixel data inside a DIB (header, masks and palette); throws
/// std::invalid_argument with the reason when the header is unusable.
qint64 dib_pixel_offset(const QByteArray& dib);
/// The DIB as PNG bytes; nullopt (logged at debug level) when it cannot be converted or its
/// size passes the safe limits.
std::optional<QByteArray> dib_to_png(const QByteArray& dib);
/// A JPEG, GIF or SVG image (its MIME type `mime`) as PNG bytes: a GIF's first frame, an SVG
/// drawn at its own size. Nullopt (logged at debug level) when it does not decode or its
/// declared size passes the safe limits, which is known before any pixel is decoded.
std::optional<QByteArray> image_to_png(const QByteArray& bytes, const QString& mime);
/// A BMP file without its 14-byte file header; empty when it is too short to be one.
QByteArray bmp_file_to_dib(const QByteArray& bmp);

/// HTML clipboard bytes without the transport header, decoded as UTF-8.
QString strip_html_transport_header(const QByteArray& bytes);
/// The same for HTML handed over as text.
QString strip_html_transport_header(const QString& text);

}  // namespace quarlo
