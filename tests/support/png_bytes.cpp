/*
 * Builds PNG files in memory for tests, in two ways. One writes the format by hand, packing
 * samples into rows and wrapping header, palette and compressed rows in chunks with checksums,
 * which gives exact control over colour type and bit depth. The other lets Qt encode a QImage,
 * either the caller's or one filled with a single colour. A drawn picture with a gradient and a
 * ring serves where plain areas would not do.
 */
#include "support/png_bytes.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QtEndian>

namespace quarlo::test {
namespace {

// Works bit by bit, lowest bit first. 0u - (crc & 1u) is all ones when that bit is set and zero
// otherwise, so the polynomial is mixed in only for set bits.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        // Without the cast, a signed char such as 0x89 would widen to 0xFFFFFF89 and disturb the
        // upper bits.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray big_endian(quint32 value) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Packs samples of `depth` bits, the first in the highest bits of its byte.
class SampleRow {
public:
    explicit SampleRow(int depth) : depth_(depth) {}
    // Expects a value that fits in the depth; a larger one would spill into its neighbours' bits.
    // Depths 1, 2 and 4 divide 8, so bits_ reaches 8 exactly. At 16 bits the high byte goes first.
    void add(int value) {
        if (depth_ >= 8) {
            if (depth_ == 16)
                bytes_.append(char(value >> 8));
            bytes_.append(char(value & 0xFF));
            return;
        }
        pending_ = (pending_ << depth_) | value;
        bits_ += depth_;
        if (bits_ == 8) {
            bytes_.append(char(pending_));
            pending_ = 0;
            bits_ = 0;
        }
    }
    // Ends a row, padding its last byte with zero bits at the low end, since each PNG row starts
    // on a byte boundary. At depth 2 the samples 3, 0, 1 leave 110001 pending, which becomes
    // 11000100.
    QByteArray take() {
        if (bits_ > 0)
            bytes_.append(char(pending_ << (8 - bits_)));
        pending_ = 0;
        bits_ = 0;
        return std::exchange(bytes_, QByteArray());
    }

private:
    int depth_;
    int pending_ = 0;
    int bits_ = 0;
    QByteArray bytes_;
};

}  // namespace

// The length counts the data alone, while the checksum covers type and data. The type must be four
// bytes.
QByteArray png_chunk(const QByteArray& type, const QByteArray& data) {
    return big_endian(quint32(data.size())) + type + data + big_endian(crc32(type + data));
}

QByteArray png_of_quarters(PngColourType type, int bit_depth, const QSize& size, const QColor& first,
                           const QColor& second) {
    const int top = (1 << bit_depth) - 1;
    // Scales 0..255 to 0..top, rounding down: 128 gives 7 at depth 4 and 32896 at depth 16.
    const auto level = [&](int channel) { return channel * top / 255; };
    SampleRow row(bit_depth);
    QByteArray raw;
    for (int y = 0; y < size.height(); ++y) {
        raw.append('\0');  // no filter
        for (int x = 0; x < size.width(); ++x) {
            // True in the top left and bottom right quarters. With an odd size the right or lower
            // part is larger: width 5 splits into 2 and 3.
            const bool is_first = (x < size.width() / 2) == (y < size.height() / 2);
            const QColor& c = is_first ? first : second;
            switch (type) {
                case PngColourType::Palette:
                    row.add(is_first ? 0 : 1);
                    break;
                case PngColourType::Grey:
                    row.add(level(c.red()));
                    break;
                case PngColourType::GreyAlpha:
                    row.add(level(c.red()));
                    row.add(level(c.alpha()));
                    break;
                case PngColourType::Rgb:
                case PngColourType::Rgba:
                    row.add(level(c.red()));
                    row.add(level(c.green()));
                    row.add(level(c.blue()));
                    if (type == PngColourType::Rgba)
                        row.add(level(c.alpha()));
                    break;
            }
        }
        raw += row.take();
    }
    QByteArray header = big_endian(quint32(size.width())) + big_endian(quint32(size.height()));
    header += char(bit_depth);
    // The enum's number is written as PNG's colour type byte, so its values must be the format's
    // own codes.
    header += char(type);
    header += QByteArray(3, '\0');  // deflate, adaptive filters, not interlaced
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += png_chunk("IHDR", header);
    if (type == PngColourType::Palette) {
        QByteArray palette;
        QByteArray alphas;
        for (const QColor& c : {first, second}) {
            palette += char(c.red());
            palette += char(c.green());
            palette += char(c.blue());
            alphas += char(c.alpha());
        }
        // Fills the palette up to the depth's full count with black: at depth 2, two more entries
        // or 6 bytes; at depth 1, none. tRNS may stay shorter, as entries without an alpha count
        // as opaque.
        palette += QByteArray(3 * ((1 << bit_depth) - 2), '\0');
        png += png_chunk("PLTE", palette);
        if (first.alpha() < 255 || second.alpha() < 255)
            png += png_chunk("tRNS", alphas);
    }
    // qCompress puts the length in front of the zlib stream.
    png += png_chunk("IDAT", qCompress(raw).mid(4));
    png += png_chunk("IEND", {});
    return png;
}

// An image that cannot be encoded, such as a null one, gives empty bytes.
QByteArray pngOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray pngOf(const QSize& size, QColor color) {
    // This format has an alpha channel, so a translucent colour stays translucent.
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
    // A new QImage holds undefined pixels; the opaque gradient covers them all.
    painter.fillRect(image.rect(), gradient);
    // Whole-number division: a height of 200 gives a pen 3 wide, and below 60 the width is 0,
    // which Qt draws as a one-pixel line.
    painter.setPen(QPen(Qt::white, size.height() / 60));
    const int ring = size.height() / 2;
    painter.drawEllipse(QRect((size.width() - ring) / 2, (size.height() - ring) / 2, ring, ring));
    painter.end();
    return image;
}

}  // namespace quarlo::test
