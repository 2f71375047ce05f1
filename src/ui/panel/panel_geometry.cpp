/*
 * Pure arithmetic on rectangles: for_area() derives the allowed sizes from a screen's area, and
 * the two position functions place a panel of a given size within it.
 */
#include "ui/panel/panel_geometry.h"

#include <algorithm>

namespace quarlo::panel {
namespace {

constexpr int SMALLEST_SIDE = 320;
constexpr int SMALLEST_SCREEN_MAX = 360;

}  // namespace

// An area of 1920 x 1040 leaves 1888 x 992: minimum 640 x 480, bound 1200 x 992, initial 700 x
// 660. An area of 600 x 500 leaves 568 x 452, and all three sizes become that.
SizeRules SizeRules::for_area(const QRect& area) {
    const int sw = std::max(SMALLEST_SCREEN_MAX, std::max(SMALLEST_SIDE, area.width()) - 32);
    const int sh = std::max(SMALLEST_SCREEN_MAX, std::max(SMALLEST_SIDE, area.height()) - 48);
    const QSize minimum(std::min(MIN_W, sw), std::min(MIN_H, sh));
    return {minimum,
            {std::min(sw, BOUND_W), std::min(sh, BOUND_H)},
            {std::max(minimum.width(), std::min(DEFAULT_W, sw)),
             std::max(minimum.height(), std::min(DEFAULT_H, sh))}};
}

QSize SizeRules::bounded(const QSize& size) const {
    return {std::max(minimum.width(), std::min(size.width(), bound.width())),
            std::max(minimum.height(), std::min(size.height(), bound.height()))};
}

// In a 1920 x 1040 area at 0,0, a 700 x 660 panel with the pointer at 1500,600 would end at 2212,
// so it flips left to x 788; y is pulled up to 379.
QPoint position_at_pointer(const QPoint& pointer, const QSize& size, const QRect& area) {
    const int right = area.left() + area.width() - 1;
    const int bottom = area.top() + area.height() - 1;
    int x = pointer.x() + CURSOR_PAD_X;
    int y = pointer.y();
    if (x + size.width() > right)
        x = pointer.x() - size.width() - CURSOR_PAD_X;
    if (y + size.height() > bottom)
        y = bottom - size.height();
    // A pointer off every screen (a gap between monitors of unequal size) must not carry
    // the panel past the target screen's right edge.
    x = std::min(x, right - size.width());
    // Left and top are applied last, so a panel larger than the area keeps its top-left corner
    // visible.
    return {std::max(area.left(), x), std::max(area.top(), y)};
}

QPoint position_at_last(const QPoint& last, const QSize& size, const QRect& area) {
    const int right = area.left() + area.width() - 1;
    const int bottom = area.top() + area.height() - 1;
    return {std::max(area.left(), std::min(last.x(), right - size.width())),
            std::max(area.top(), std::min(last.y(), bottom - size.height()))};
}

}  // namespace quarlo::panel
