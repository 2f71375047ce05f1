/*
 * Turns image bytes into small pixmaps kept under a key of item, fingerprint and size. A
 * background request goes through `submit`, which marks the key in `pending_` and queues a job
 * that decodes the bytes and leaves the image in `results_`. It reaches `cache_` when
 * `drain_thumbnail_result_keys` runs, which also frees the key for a new request. `get_thumbnail`
 * bypasses that path and decodes in place. Workers share the results queue under a lock; `cache_`
 * and `pending_` have none and belong to the interface thread.
 */
#include "ui/items/thumbnail_cache.h"

#include "core/tasks/worker_pool.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QLoggingCategory>

#include <algorithm>
#include <exception>
#include <optional>

Q_LOGGING_CATEGORY(lcThumbnails, "item_card")

namespace quarlo {
namespace {

constexpr int THUMBNAIL_DECODE_THREADS = 3;

// The image held within the box, never enlarged.
QImage shrunk_to_fit(const QImage& image, int width, int height) {
    if (image.isNull())
        return {};
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.width() <= width && rgba.height() <= height)
        return rgba;
    return rgba.scaled(QSize(width, height), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Whether the reader's own downscale gives the picture: for palette and 1-bit images it
// works on the colour indices (a 1-bit palette comes out as black and white dither) and
// drops a palette's transparency, and it loses the alpha of 16-bit images.
bool reader_scales_faithfully(QImage::Format format) {
    switch (format) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_Grayscale8:
        case QImage::Format_Grayscale16:
        case QImage::Format_RGBX64:
            return true;
        // An unknown format lands here too: a full decode takes longer but does not depend on the
        // reader's downscale.
        default:
            return false;
    }
}

// Decodes at the size that fits the box (the reader skips most of the full-size work where
// its downscale is faithful; other images are decoded whole and scaled after); `enlarge`
// lets a small image grow to the box. The reader's error text on failure.
QImage read_fitted(const QByteArray& blob, int width, int height, bool enlarge, QString* error) {
    QBuffer buffer;
    buffer.setData(blob);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize source = reader.size();
    // The orientation is applied after scaling: a turned image fits the turned box.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    std::optional<QSize> fitted;
    if (source.isValid() && !source.isEmpty()) {
        // For a 4000x3000 source stored turned and a 90x60 box, the box becomes 60x90, the scaled
        // size 60x45, and the picture after turning 45x60, which fits.
        const QSize box = turned ? QSize(height, width) : QSize(width, height);
        // Whole-number scaling can round a thin side to nothing: 1000x2 in 90x60 gives 90x0, so
        // each side is kept at one pixel or more.
        if (enlarge || source.width() > box.width() || source.height() > box.height())
            fitted = source.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }
    const bool reader_scales = fitted && reader_scales_faithfully(reader.imageFormat());
    if (reader_scales)
        reader.setScaledSize(*fitted);
    QImage image = reader.read();
    if (image.isNull()) {
        *error = reader.errorString();
        return {};
    }
    // `read` has turned the image already, so the size worked out for the unturned source is
    // transposed. Premultiplied alpha keeps the colour of transparent pixels from bleeding into
    // the edges when the scaling averages them.
    if (fitted && !reader_scales) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                    .scaled(turned ? fitted->transposed() : *fitted, Qt::IgnoreAspectRatio,
                            Qt::SmoothTransformation);
    }
    return image.convertToFormat(QImage::Format_RGBA8888);
}

void release_thumbnail_pixmaps() {
    thumbnail_cache().clear();
}

}  // namespace

// Equal keys must hash alike for `cache_` and `pending_` to find them, so nothing may be mixed in
// here that `operator==` does not compare.
size_t qHash(const ThumbnailKey& key, size_t seed) {
    return qHashMulti(seed, qToUnderlying(key.cache_key.entity), key.cache_key.id, key.length, key.head, key.tail,
                      key.width, key.height);
}

ThumbnailCache::ThumbnailCache(Decoder decoder) : decoder_(std::move(decoder)) {}

ThumbnailCache::~ThumbnailCache() {
    // Running jobs hold a bare pointer to `delivery_`, so they have to end before the members go.
    shutdown_workers();
}

ImageFingerprint ImageFingerprint::of(const QByteArray& blob) {
    ImageFingerprint fingerprint;
    fingerprint.length = blob.size();
    fingerprint.head = blob.left(ThumbnailCache::FINGERPRINT_BYTES);
    // At 12 bytes the head is the whole image and the tail stays empty; at 13 the two overlap in
    // 11 bytes. Bytes between them are not looked at, so comparing keys costs no more for a large
    // image.
    if (blob.size() > ThumbnailCache::FINGERPRINT_BYTES)
        fingerprint.tail = blob.right(ThumbnailCache::FINGERPRINT_BYTES);
    return fingerprint;
}

std::optional<ImageFingerprint> ImageFingerprint::of_row(const Record& row) {
    if (!record::blob_left_out(row))
        return std::nullopt;
    return ImageFingerprint{row.value(record::BLOB_LENGTH).toLongLong(), row.value(record::BLOB_HEAD).toByteArray(),
                            row.value(record::BLOB_TAIL).toByteArray()};
}

ThumbnailKey ThumbnailCache::thumbnail_key(const ThumbnailCacheKey& cache_key,
                                           const QByteArray& blob, int width, int height) {
    return thumbnail_key(cache_key, ImageFingerprint::of(blob), width, height);
}

ThumbnailKey ThumbnailCache::thumbnail_key(const ThumbnailCacheKey& cache_key,
                                           const ImageFingerprint& fingerprint, int width, int height) {
    return {cache_key, fingerprint.length, fingerprint.head, fingerprint.tail, width, height};
}

QImage ThumbnailCache::decode_thumbnail_image(const QByteArray& blob, int width, int height) {
    if (blob.isEmpty() || width <= 0 || height <= 0)
        return {};
    QString error;
    // A 30x20 image fills a 90x60 box here, whereas `make_thumbnail` leaves it at 30x20.
    QImage image = read_fitted(blob, width, height, true, &error);
    if (!image.isNull())
        return image;
    qCDebug(lcThumbnails, "Qt thumbnail decode failed: %s", qUtf8Printable(error));
    image = shrunk_to_fit(QImage::fromData(blob), width, height);
    if (image.isNull())
        qCDebug(lcThumbnails, "Async thumbnail failed: %s", "the bytes are no image");
    return image;
}

QPixmap ThumbnailCache::make_thumbnail(const QByteArray& blob, int width, int height) {
    if (blob.isEmpty() || width <= 0 || height <= 0)
        return {};
    QString error;
    const QImage image = read_fitted(blob, width, height, false, &error);
    if (image.isNull()) {
        qCDebug(lcThumbnails, "Thumbnail failed: %s", qUtf8Printable(error));
        return {};
    }
    return QPixmap::fromImage(image);
}

void ThumbnailCache::store(const ThumbnailKey& key, const QPixmap& pixmap) {
    cache_.insert(key, pixmap);
}

qint64 ThumbnailCache::pixmap_bytes(const QPixmap& pixmap) {
    // Widening before the product avoids int overflow, and the floor of one byte keeps shallow
    // pixmaps from counting as free. At 32 bits, 90x60 costs 21,600 bytes, so 192 of them take
    // about 4.1 million and the entry limit is met before the 8 MiB one.
    return qint64(pixmap.width()) * pixmap.height() * std::max(1, pixmap.depth() / 8);
}

QPixmap ThumbnailCache::request_thumbnail(const ThumbnailCacheKey& cache_key,
                                          const QByteArray& blob, int width, int height) {
    const ThumbnailKey key = thumbnail_key(cache_key, blob, width, height);
    if (const QPixmap* cached = cache_.find(key))
        return *cached;
    submit(key, [blob] { return blob; }, false);
    return {};
}

QPixmap ThumbnailCache::request_thumbnail(const ThumbnailCacheKey& cache_key,
                                          const ImageFingerprint& fingerprint, ByteSource source,
                                          int width, int height) {
    const ThumbnailKey key = thumbnail_key(cache_key, fingerprint, width, height);
    if (const QPixmap* cached = cache_.find(key))
        return *cached;
    // `source` is not called on a cache hit. Otherwise it runs on a pool thread, so whatever it
    // captures must be usable there and stay alive until then.
    submit(key, std::move(source), false);
    return {};
}

void ThumbnailCache::prefetch_thumbnail(const ThumbnailCacheKey& cache_key,
                                        const QByteArray& blob, int width, int height) {
    const ThumbnailKey key = thumbnail_key(cache_key, blob, width, height);
    if (cache_.find(key))
        return;
    submit(key, [blob] { return blob; }, true);
}

void ThumbnailCache::submit(const ThumbnailKey& key, ByteSource bytes, bool priority) {
    // `pending_` covers both pools: a prefetch for a key already waiting in the ordinary pool does
    // not move it ahead.
    if (stopped_ || pending_.contains(key))
        return;
    std::unique_ptr<WorkerPool>& pool = priority ? priority_pool_ : decode_pool_;
    if (!pool) {
        pool = priority ? std::make_unique<WorkerPool>(QStringLiteral("qc-thumb-first"), 1)
                        : std::make_unique<WorkerPool>(QStringLiteral("qc-thumbs"),
                                                       THUMBNAIL_DECODE_THREADS);
    }
    pending_.insert(key);
    const bool queued = pool->submit([results = results_, delivery = delivery_.get(), decoder = decoder_, key,
                                      bytes = std::move(bytes)] {
        // A standard exception leaves this null, and the null result is queued all the same,
        // because the drain is what clears the key from `pending_`.
        QImage image;
        try {
            image = decoder(bytes(), key.width, key.height);
        } catch (const std::exception& e) {
            qCDebug(lcThumbnails, "Async thumbnail failed: %s", e.what());
        }
        bool first = false;
        {
            // The emptiness test and the append share one lock, so a drain cannot slip between
            // them and leave a result unannounced. With three decodes done before a drain, the
            // first signals and the other two do not.
            std::lock_guard lock(results->mutex);
            first = results->queue.empty();
            results->queue.emplace_back(key, std::move(image));
        }
        // One word per batch: the drain takes the whole queue.
        if (first)
            Q_EMIT delivery->results_ready();
    });
    // A refused job will post no result, so its key is released here; left in place, it would
    // block later requests.
    if (!queued)
        pending_.remove(key);
}

QSet<ThumbnailKey> ThumbnailCache::drain_thumbnail_result_keys() {
    std::deque<std::pair<ThumbnailKey, QImage>> finished;
    {
        // Swapping keeps the lock brief: workers can go on posting while the pixmaps are made.
        std::lock_guard lock(results_->mutex);
        finished.swap(results_->queue);
    }
    QSet<ThumbnailKey> keys;
    for (const auto& [key, image] : finished) {
        pending_.remove(key);
        // A failed decode is not remembered: the next request tries again.
        if (!image.isNull())
            store(key, QPixmap::fromImage(image));
        keys.insert(key);
    }
    return keys;
}

QPixmap ThumbnailCache::get_thumbnail(const ThumbnailCacheKey& cache_key, const QByteArray& blob,
                                      int width, int height) {
    const ThumbnailKey key = thumbnail_key(cache_key, blob, width, height);
    if (const QPixmap* cached = cache_.find(key))
        return *cached;
    const QPixmap pixmap = make_thumbnail(blob, width, height);
    if (!pixmap.isNull())
        store(key, pixmap);
    return pixmap;
}

void ThumbnailCache::clear_items(const QSet<qint64>& ids) {
    if (!ids.isEmpty())
        cache_.remove_if([&ids](const ThumbnailKey& key) { return ids.contains(key.cache_key.id); });
}

void ThumbnailCache::shutdown_workers() {
    // Set first, since `submit` would otherwise build a missing pool on demand. Results already
    // queued can still be drained, but dropped jobs post none, so their keys are cleared below.
    stopped_ = true;
    if (decode_pool_)
        decode_pool_->shutdown();
    if (priority_pool_)
        priority_pool_->shutdown();
    pending_.clear();
}

void ThumbnailCache::trim() {
    cache_.shrink_to_cost(THUMB_CACHE_HIDDEN_BYTES);
}

void ThumbnailCache::clear() {
    cache_.clear();
}

ThumbnailCache& thumbnail_cache() {
    // Never deleted, so the destructor does not stop the pools of this instance; that takes a call
    // to `shutdown_workers`.
    static ThumbnailCache* instance = [] {
        // Pixmaps must go before the application object does.
        qAddPostRoutine(release_thumbnail_pixmaps);
        return new ThumbnailCache;
    }();
    return *instance;
}

}  // namespace quarlo
