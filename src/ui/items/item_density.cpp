/*
 * Maps the density setting to a set of row sizes and derives row heights from it.
 */
#include "ui/items/item_density.h"

#include <algorithm>

namespace quarlo {

QSize ItemDensity::preview_size(const QString& content_type) const {
    return content_type == QStringLiteral("image") ? image_preview : icon_tile;
}

int ItemDensity::row_height(const QString& content_type) const {
    // At the balanced defaults an image row gets max(64, 54 + 16) = 70 px, an icon row max(64, 46)
    // = 64.
    return std::max(base_height, preview_size(content_type).height() + 16);
}

ItemDensity item_density(const QVariant& setting) {
    const QString name = setting.typeId() == QMetaType::QString ? setting.toString() : QString();
    if (name == QStringLiteral("compact"))
        return {54, {60, 44}, {26, 26}};
    if (name == QStringLiteral("comfortable"))
        return {74, {84, 62}, {32, 32}};
    return {};
}

}  // namespace quarlo
