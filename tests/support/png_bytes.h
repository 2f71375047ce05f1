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
/// A photo-like picture for screenshots: a blue-to-orange gradient with a white ring.
QImage sample_picture(const QSize& size);

}  // namespace quarlo::test
