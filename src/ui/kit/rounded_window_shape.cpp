/*
 * Cuts a window to a rounded rectangle through its mask, or clears the mask where translucency is
 * shown.
 */
#include "ui/kit/rounded_window_shape.h"

#include "platform/window_chrome.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace quarlo {

QRegion rounded_window_shape(const QSize& size, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    // A region consists of whole pixels, so the cut corners are stepped rather than smooth.
    return QRegion(path.toFillPolygon().toPolygon());
}

void fit_rounded_window_shape(QWidget* window, qreal radius) {
    if (window_chrome().shows_translucency())
        window->clearMask();
    else
        window->setMask(rounded_window_shape(window->size(), radius));
}

}  // namespace quarlo
