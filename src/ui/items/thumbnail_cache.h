#pragma once
// Small previews of image items shared by every list, gallery and card: one least recently
// used store of ready pixmaps, filled synchronously (cards, drag images) or by background
// decoding (the item list, which never waits while painting). Pool threads only produce
// QImages and post them to a queue; the interface thread turns them into pixmaps when it
// drains the queue.

#include <QByteArray>
#include <QHashFunctions>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "utils/lru_cache.h"

namespace quarlo {

class WorkerPool;

/// The caller's cache key: by convention an entity ("history", "favorite") and an item id;
/// an empty entity stands for the bare id.
struct ThumbnailCacheKey {
    QString entity;
    qint64 id = 0;

    friend bool operator==(const ThumbnailCacheKey&, const ThumbnailCacheKey&) = default;
};

/// One cached size of one image: the caller's key, a fingerprint of the bytes (length, the
/// first 12 bytes, and the last 12 when there are more than 12), and the requested size.
struct ThumbnailKey {
    ThumbnailCacheKey cache_key;
    qsizetype length = 0;
    QByteArray head;
    QByteArray tail;
    int width = 0;
    int height = 0;

    friend bool operator==(const ThumbnailKey&, const ThumbnailKey&) = default;
};

size_t qHash(const ThumbnailKey& key, size_t seed = 0);

class ThumbnailCache {
public:
    static constexpr int THUMB_CACHE_MAX = 192;
    static constexpr int FINGERPRINT_BYTES = 12;
    /// Decodes bytes into an RGBA image that fits the box; a null image on failure. Runs on
    /// the pool threads.
    using Decoder = std::function<QImage(const QByteArray& blob, int width, int height)>;

    explicit ThumbnailCache(Decoder decoder = &ThumbnailCache::decode_thumbnail_image);
    /// Stops the pools, waiting for running decodes.
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    static ThumbnailKey thumbnail_key(const ThumbnailCacheKey& cache_key, const QByteArray& blob,
                                      int width, int height);

    /// The cached pixmap, or a null pixmap after starting a background decode (unless one is
    /// pending for the key). Never blocks. Interface thread only, as is everything below
    /// except the static decoders.
    QPixmap request_thumbnail(const ThumbnailCacheKey& cache_key, const QByteArray& blob,
                              int width, int height);
    /// The same request on the one-thread priority pool, for a just-captured image.
    void prefetch_thumbnail(const ThumbnailCacheKey& cache_key, const QByteArray& blob, int width,
                            int height);
    /// Moves finished decodes into the cache; the keys finished since the last call,
    /// successful or not.
    QSet<ThumbnailKey> drain_thumbnail_result_keys();

    /// The cached pixmap, or a decode now on the calling thread, cached when it worked.
    QPixmap get_thumbnail(const ThumbnailCacheKey& cache_key, const QByteArray& blob,
                          int width = 90, int height = 60);
    /// Decodes and shrinks to fit (never enlarging), without the cache; null on failure.
    static QPixmap make_thumbnail(const QByteArray& blob, int width = 90, int height = 60);
    /// The background decode: the reader decodes at the display size (enlarging small
    /// images), with a plain decode and shrink as fallback.
    static QImage decode_thumbnail_image(const QByteArray& blob, int width, int height);

    /// Drops every entry of the item, whatever its entity.
    void clear_item(qint64 id);
    /// Stops both pools: queued decodes are dropped, running ones awaited; later requests
    /// start no decode.
    void shutdown_workers();

    int size() const { return int(cache_.size()); }
    bool contains(const ThumbnailKey& key) const { return cache_.contains(key); }
    bool is_pending(const ThumbnailKey& key) const { return pending_.contains(key); }
    /// Drops every pixmap (before the interface goes away).
    void clear();

private:
    void submit(const ThumbnailKey& key, const QByteArray& blob, bool priority);
    void store(const ThumbnailKey& key, const QPixmap& pixmap);

    Decoder decoder_;
    LruCache<ThumbnailKey, QPixmap> cache_{THUMB_CACHE_MAX};
    QSet<ThumbnailKey> pending_;
    struct Results {
        std::mutex mutex;
        std::deque<std::pair<ThumbnailKey, QImage>> queue;
    };
    std::shared_ptr<Results> results_ = std::make_shared<Results>();
    std::unique_ptr<WorkerPool> decode_pool_;
    std::unique_ptr<WorkerPool> priority_pool_;
    bool stopped_ = false;
};

/// The process-wide cache.
ThumbnailCache& thumbnail_cache();

}  // namespace quarlo
