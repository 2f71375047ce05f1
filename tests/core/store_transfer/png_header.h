#pragma once
// Small PNG files for the image checks of imports.

#include <QByteArray>

namespace quarlo::test {

/// A real PNG of the given size.
QByteArray png_of_size(int width, int height);
/// A 1x1 PNG whose header claims `width` x `height`: tiny on disk, huge when decoded.
QByteArray png_claiming(int width, int height);

}  // namespace quarlo::test
