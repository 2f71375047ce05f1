#include "ui/stack/stack_preview_cache.h"

#include "ui/items/thumbnail_cache.h"

#include <QImage>

namespace quarlo {

StackPreviewCache::StackPreviewCache(QObject* parent)
    : QObject(parent), pool_(QStringLiteral("qc-stack-view"), 1) {}

StackPreviewCache::~StackPreviewCache() {
    pool_.shutdown();
}

std::optional<QPixmap> StackPreviewCache::request(const QString& key, const QByteArray& bytes,
                                                  QSize box) {
    if (const auto found = pixmaps_.constFind(key); found != pixmaps_.cend())
        return *found;
    if (!pending_.contains(key)) {
        pending_.insert(key);
        // The bytes are shared, not copied. The destructor waits for a running decode, and a
        // result posted to a deleted cache is dropped with the cache's events.
        pool_.submit([this, key, bytes, box] {
            const QImage image =
                ThumbnailCache::decode_thumbnail_image(bytes, box.width(), box.height());
            QMetaObject::invokeMethod(
                this, [this, key, image] { store(key, image); }, Qt::QueuedConnection);
        });
    }
    return std::nullopt;
}

std::optional<QPixmap> StackPreviewCache::find(const QString& key) const {
    if (const auto found = pixmaps_.constFind(key); found != pixmaps_.cend())
        return *found;
    return std::nullopt;
}

void StackPreviewCache::store(const QString& key, const QImage& image) {
    pending_.remove(key);
    pixmaps_.insert(key, image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    Q_EMIT ready(key);
}

}  // namespace quarlo
