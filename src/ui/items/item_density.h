#pragma once
// The sizes of item rows at the three densities of the `ui_density` setting.

#include <QSize>
#include <QString>
#include <QVariant>

namespace quarlo {

struct ItemDensity {
    int base_height = 64;
    /// The preview of an image row.
    QSize image_preview{72, 54};
    /// The square icon tile of every other row.
    QSize icon_tile{30, 30};

    /// The preview box of a row of `content_type`.
    QSize preview_size(const QString& content_type) const;
    /// The base height, or the preview's height and 16 px when that is more.
    int row_height(const QString& content_type) const;
};

/// "compact", "balanced" or "comfortable"; any other value counts as "balanced".
ItemDensity item_density(const QVariant& setting);

}  // namespace quarlo
