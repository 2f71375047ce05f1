#pragma once
// PNG files made in memory, as other programs put images on the clipboard.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace quarlo::test {

QByteArray pngOf(const QImage& image);
/// A PNG of one colour.
QByteArray pngOf(const QSize& size, QColor color);
/// The sample layout of a PNG file, as its header's colour type names it.
enum class PngColourType { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };
/// A PNG written sample by sample, in the layout and bit depth asked for (which Qt's writer
/// cannot all make): the top-left and bottom-right quarters `first`, the other two `second`.
/// A palette holds the two colours (with their alphas in a tRNS chunk when one is not
/// opaque); grey levels are the colours' red channel reduced to the bit depth.
QByteArray png_of_quarters(PngColourType type, int bit_depth, const QSize& size, const QColor& first,
                           const QColor& second);
/// One PNG chunk: length, type, data and checksum.
QByteArray png_chunk(const QByteArray& type, const QByteArray& data);
/// A photo-like picture for screenshots: a blue-to-orange gradient with a white ring.
QImage sample_picture(const QSize& size);

}  // namespace quarlo::test
