#pragma once
// The colour a tag is drawn in: its own, or the dim text colour when it has none.

#include "ui/kit/palette.h"

#include <QString>

namespace quarlo {

inline QString tag_display_color(const QString& stored) {
    const QString color = stored.trimmed();
    return color.isEmpty() ? QString(palette::TEXT_DIM) : color;
}

}  // namespace quarlo
