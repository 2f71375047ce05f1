#pragma once
// The line drawings behind ui_icon, on a 24 x 24 grid.

#include <QColor>
#include <QPixmap>
#include <QString>

namespace quarlo {

/// A transparent `size` x `size` pixmap with the named pictogram drawn in `color`; a name
/// without a drawing gives the fallback circle.
QPixmap draw_icon_pixmap(const QString& name, const QColor& color, int size);

}  // namespace quarlo
