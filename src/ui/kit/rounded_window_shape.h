#pragma once
// Rounded top-level windows leave their corners transparent. Without a compositing manager
// those corners show black, so such a window is then cut to its rounded shape instead.

#include <QtGlobal>

class QRegion;
class QSize;
class QWidget;

namespace quarlo {

/// The rounded rectangle of `size` with corners of `radius`, as a window's shape.
QRegion rounded_window_shape(const QSize& size, qreal radius);

/// Cuts `window` to its rounded shape while the window system shows no translucency, and
/// takes the cut away while it does. Call whenever the window's size changes or it is shown.
void fit_rounded_window_shape(QWidget* window, qreal radius);

}  // namespace quarlo
