#pragma once

#include <QPoint>

namespace quarlo {

/// The mouse cursor's position in screen pixels; (0, 0) when it cannot be read.
QPoint get_cursor_position();

}  // namespace quarlo
