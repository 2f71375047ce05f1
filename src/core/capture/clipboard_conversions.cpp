#include "core/capture/clipboard_conversions.h"

#include "utils/image_bytes.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtEndian>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcConvert, "clipboard_monitor")

namespace quarlo {
namespace {

quint32 u32(const QByteArray& b, int at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 u16(const QByteArray& b, int at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}

qint64 palette_entries(quint32 bit_count, quint32 colours_used) {
    if (colours_used != 0)
        return colours_used;
    return bit_count <= 8 ? qint64(1) << bit_count : 0;
}

const QRegularExpression& fragment_markers() {
    static const QRegularExpression re(
        QStringLiteral("<!--StartFragment-->(.*?)<!--EndFragment-->"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re;
}

std::optional<qint64> header_field(const QByteArray& bytes, const char* name) {
    const QRegularExpression re(QLatin1String(name) + QStringLiteral(":\\s*(\\d+)"),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(bytes));
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = m.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

}  // namespace

bool image_size_allowed(QSize size, const char* kind) {
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    if (size.width() > MAX_IMAGE_EDGE || size.height() > MAX_IMAGE_EDGE ||
        qint64(size.width()) * size.height() > MAX_IMAGE_PIXELS) {
        qCInfo(lcConvert, "Clipboard image too large (%dx%d px, %s) - skipped.", size.width(),
               size.height(), kind);
        return false;
    }
    return true;
}

qint64 dib_pixel_offset(const QByteArray& dib) {
    if (dib.size() < 12)
        throw std::invalid_argument("DIB header is too short.");
    const quint32 header = u32(dib, 0);
    if (header < 12 || header > quint32(dib.size()))
        throw std::invalid_argument("Invalid DIB header size.");
    qint64 offset = 0;
    if (header == 12) {
        offset = 12 + 3 * palette_entries(u16(dib, 10), 0);
    } else {
        if (dib.size() < 40)
            throw std::invalid_argument("Incomplete BITMAPINFOHEADER.");
        const quint32 bits = u16(dib, 14);
        const quint32 compression = u32(dib, 16);
        qint64 masks = 0;
        if (header == 40 && compression == 3)
            masks = 12;
        else if (header == 40 && compression == 6)
            masks = 16;
        offset = header + masks + 4 * palette_entries(bits, u32(dib, 32));
    }
    if (offset > dib.size())
        throw std::invalid_argument("DIB pixel offset exceeds payload size.");
    return offset;
}

std::optional<QByteArray> dib_to_png(const QByteArray& dib) {
    try {
        const qint64 offset = dib_pixel_offset(dib);
        QByteArray file(14, '\0');
        file[0] = 'B';
        file[1] = 'M';
        qToLittleEndian<quint32>(quint32(14 + dib.size()), file.data() + 2);
        qToLittleEndian<quint32>(quint32(14 + offset), file.data() + 10);
        file += dib;
        QBuffer source(&file);
        source.open(QIODevice::ReadOnly);
        QImageReader reader(&source, "BMP");
        // Checked before decoding, so a hostile header cannot make us allocate a huge image.
        if (!image_size_allowed(reader.size(), "BMP"))
            throw std::invalid_argument("DIB image dimensions exceed the safe limit");
        const QImage image = reader.read();
        if (image.isNull())
            throw std::invalid_argument(reader.errorString().toStdString());
        const QByteArray png = encode_image(image, "PNG");
        if (png.isEmpty())
            throw std::invalid_argument("PNG encoding failed");
        return png;
    } catch (const std::exception& e) {
        qCDebug(lcConvert, "BMP→PNG failed: %s", e.what());
        return std::nullopt;
    }
}

namespace {

std::optional<QByteArray> raster_to_png(const QByteArray& bytes, const char* kind) {
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source, kind);
    // A photo shows the way its camera was held.
    reader.setAutoTransform(true);
    QSize declared = reader.size();
    // Qt's reader names the first frame's size but draws every frame on the whole screen the
    // header declares.
    if (qstrcmp(kind, "GIF") == 0 && bytes.size() >= 10)
        declared = declared.expandedTo(QSize(u16(bytes, 6), u16(bytes, 8)));
    if (!image_size_allowed(declared, kind)) {
        qCDebug(lcConvert, "%s image dimensions exceed the safe limit.", kind);
        return std::nullopt;
    }
    // An animated image gives its first frame.
    const QImage image = reader.read();
    if (image.isNull()) {
        qCDebug(lcConvert, "%s read failed: %s", kind, qUtf8Printable(reader.errorString()));
        return std::nullopt;
    }
    return encode_image(image, "PNG");
}

std::optional<QByteArray> svg_to_png(const QByteArray& bytes) {
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid()) {
        qCDebug(lcConvert, "SVG read failed: not a valid SVG document");
        return std::nullopt;
    }
    // Its own size: width and height, else the view box.
    const QSize size = renderer.defaultSize();
    if (!image_size_allowed(size, "SVG")) {
        qCDebug(lcConvert, "SVG image dimensions exceed the safe limit.");
        return std::nullopt;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        qCDebug(lcConvert, "SVG read failed: no memory for %dx%d px", size.width(), size.height());
        return std::nullopt;
    }
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return encode_image(image, "PNG");
}

}  // namespace

std::optional<QByteArray> image_to_png(const QByteArray& bytes, const QString& mime) {
    std::optional<QByteArray> png;
    if (mime == QStringLiteral("image/jpeg"))
        png = raster_to_png(bytes, "JPEG");
    else if (mime == QStringLiteral("image/gif"))
        png = raster_to_png(bytes, "GIF");
    else if (mime == QStringLiteral("image/svg+xml"))
        png = svg_to_png(bytes);
    if (png && png->isEmpty()) {
        qCDebug(lcConvert, "PNG encoding failed");
        return std::nullopt;
    }
    return png;
}

QByteArray bmp_file_to_dib(const QByteArray& bmp) {
    if (bmp.size() <= 14 || !bmp.startsWith("BM"))
        return {};
    return bmp.mid(14);
}

QString strip_html_transport_header(const QByteArray& bytes) {
    QByteArray data = bytes;
    while (data.endsWith('\0'))
        data.chop(1);
    const std::optional<qint64> start = header_field(data, "StartHTML");
    const std::optional<qint64> end = header_field(data, "EndHTML");
    QByteArray kept = data;
    if (start && end) {
        if (*start >= 0 && *start < *end && *end <= data.size())
            kept = data.mid(*start, *end - *start);
    } else {
        const QString decoded = QString::fromUtf8(data);
        const QRegularExpressionMatch m = fragment_markers().match(decoded);
        if (m.hasMatch())
            return m.captured(1);
    }
    return QString::fromUtf8(kept);
}

QString strip_html_transport_header(const QString& text) {
    QString data = text;
    while (data.endsWith(QChar(0)))
        data.chop(1);
    const QRegularExpressionMatch fragment = fragment_markers().match(data);
    if (fragment.hasMatch())
        return fragment.captured(1);
    if (data.contains(QRegularExpression(QStringLiteral("StartHTML:"), QRegularExpression::CaseInsensitiveOption))) {
        const qsizetype at = data.indexOf(QRegularExpression(QStringLiteral("<html\\b"), QRegularExpression::CaseInsensitiveOption));
        if (at >= 0)
            return data.mid(at);
    }
    return data;
}

}  // namespace quarlo
