/*
 * Builds icons from cached pixmaps. ui_icon asks icon_pixmap for one pixmap per colour, which
 * draws only what its cache lacks; official_x_icon does the same with whole icons, keyed by the
 * clamped padding. Both caches are function statics without a lock, so calls must stay on one
 * thread.
 */
#include "ui/kit/icons.h"

#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

#include "ui/kit/icon_drawing.h"
#include "utils/lru_cache.h"
#include "utils/paths.h"

namespace quarlo {

namespace {

constexpr qsizetype PIXMAP_CACHE_MAX = 256;
constexpr qsizetype LOGO_CACHE_MAX = 8;
constexpr double MAX_PADDING_RATIO = 0.35;

// The colour is kept as written: "#FFF" and "#ffffff" are two entries.
struct PixmapKey {
    QString name;
    QString color;
    int size;
    bool operator==(const PixmapKey&) const = default;
};

// Covers the same fields as operator==. A new field joins the defaulted comparison by itself but
// has to be added here by hand.
size_t qHash(const PixmapKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.name, key.color, key.size);
}

QPixmap icon_pixmap(const QString& name, const QString& color, int size) {
    static LruCache<PixmapKey, QPixmap> cache(PIXMAP_CACHE_MAX);
    PixmapKey key{name, color, size};
    if (const QPixmap* hit = cache.find(key))
        return *hit;
    // The drawing is given name, color and size, not key's fields, because key may already be
    // moved from when that argument is evaluated.
    return cache.insert(std::move(key), draw_icon_pixmap(name, QColor::fromString(color), size));
}

QIcon build_x_icon(double ratio) {
    const QString path = paths::resource_path(
        {QStringLiteral("assets"), QStringLiteral("ui"), QStringLiteral("x-logo-white.svg")});
    if (!QFileInfo::exists(path))
        return {};
    if (ratio <= 0)
        return QIcon(path);
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QIcon icon;
    for (int size : {16, 20, 24, 32}) {
        // Halves round to even: 20 x 0.125 = 2.5 gives 2. With the ratio at most 0.35 the mark
        // keeps some area: size 16 gives 6 and leaves 4 px.
        const int inset = std::max(1, static_cast<int>(std::nearbyint(size * ratio)));
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
        // The painter must let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon ui_icon(const QString& name, const QString& color, const QString& active_color,
              const QString& disabled_color, int size) {
    QIcon icon;
    icon.addPixmap(icon_pixmap(name, color, size), QIcon::Normal, QIcon::Off);
    const QPixmap active = icon_pixmap(name, active_color, size);
    icon.addPixmap(active, QIcon::Active, QIcon::Off);
    icon.addPixmap(active, QIcon::Selected, QIcon::Off);
    icon.addPixmap(icon_pixmap(name, disabled_color, size), QIcon::Disabled, QIcon::Off);
    return icon;
}

QIcon official_x_icon(double padding_ratio) {
    static LruCache<double, QIcon> cache(LOGO_CACHE_MAX);
    // NaN counts as no padding; adding 0.0 folds -0 into 0 so both share one entry.
    const double ratio =
        std::isnan(padding_ratio) ? 0.0 : std::clamp(padding_ratio, 0.0, MAX_PADDING_RATIO) + 0.0;
    if (const QIcon* hit = cache.find(ratio))
        return *hit;
    // An empty icon is stored too.
    return cache.insert(ratio, build_x_icon(ratio));
}

}  // namespace quarlo
