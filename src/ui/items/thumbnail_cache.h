#pragma once
// Small previews of image items shared by every list, gallery and card: one least recently
// used store of ready pixmaps, bounded in entries and in bytes, filled synchronously (cards,
// drag images) or by background decoding (the item list, which never waits while painting,
// and whose rows may hold only a fingerprint of their bytes, read by the decode itself).
// Pool threads only produce QImages and post them to a queue; the interface thread turns them
// into pixmaps when it drains the queue.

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
#include <optional>

#include "core/store/entity_kind.h"
#include "core/store/record_keys.h"
#include "ui/items/thumbnail_delivery.h"
#include "utils/lru_cache.h"

namespace quarlo {

class WorkerPool;

/// The caller's cache key: the kind of the item and its id.
struct ThumbnailCacheKey {
    EntityKind entity = EntityKind::History;
    qint64 id = 0;

    friend bool operator==(const ThumbnailCacheKey&, const ThumbnailCacheKey&) = default;
};

/// What stands for the bytes of an image in its key: their length, their first 12 bytes and,
/// when there are more than 12, their last 12.
struct ImageFingerprint {
    qsizetype length = 0;
    QByteArray head;
    QByteArray tail;

    static ImageFingerprint of(const QByteArray& blob);
    /// The fingerprint a row read without its bytes carries in their place.
    static std::optional<ImageFingerprint> of_row(const Record& row);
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
    /// The pixels held while a list is shown: about a hundred gallery tiles or all 192 rows.
    static constexpr qint64 THUMB_CACHE_MAX_BYTES = 8 << 20;
    /// What `trim` keeps once the panel has hidden: the rows it shows first when it opens.
    static constexpr qint64 THUMB_CACHE_HIDDEN_BYTES = 2 << 20;
    static constexpr int FINGERPRINT_BYTES = record::BLOB_FINGERPRINT_BYTES;
    /// Decodes bytes into an RGBA image that fits the box; a null image on failure. Runs on
    /// the pool threads.
    using Decoder = std::function<QImage(const QByteArray& blob, int width, int height)>;
    /// Reads the bytes of an image whose row holds only their fingerprint; empty when they
    /// are gone. Runs on the pool threads.
    using ByteSource = std::function<QByteArray()>;

    explicit ThumbnailCache(Decoder decoder = &ThumbnailCache::decode_thumbnail_image);
    /// Stops the pools, waiting for running decodes.
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    static ThumbnailKey thumbnail_key(const ThumbnailCacheKey& cache_key, const QByteArray& blob,
                                      int width, int height);
    static ThumbnailKey thumbnail_key(const ThumbnailCacheKey& cache_key, const ImageFingerprint& fingerprint,
                                      int width, int height);

    /// The cached pixmap, or a null pixmap after starting a background decode (unless one is
    /// pending for the key). Never blocks. Interface thread only, as is everything below
    /// except the static decoders.
    QPixmap request_thumbnail(const ThumbnailCacheKey& cache_key, const QByteArray& blob,
                              int width, int height);
    /// The same for an image known by its fingerprint: the decode reads the bytes from
    /// `source` first.
    QPixmap request_thumbnail(const ThumbnailCacheKey& cache_key, const ImageFingerprint& fingerprint,
                              ByteSource source, int width, int height);
    /// The same request on the one-thread priority pool, for a just-captured image.
    void prefetch_thumbnail(const ThumbnailCacheKey& cache_key, const QByteArray& blob, int width,
                            int height);
    /// Moves finished decodes into the cache; the keys finished since the last call,
    /// successful or not.
    QSet<ThumbnailKey> drain_thumbnail_result_keys();
    /// Says when finished decodes wait for the drain.
    const ThumbnailDelivery& delivery() const { return *delivery_; }

    /// The cached pixmap, or a decode now on the calling thread, cached when it worked.
    QPixmap get_thumbnail(const ThumbnailCacheKey& cache_key, const QByteArray& blob,
                          int width = 90, int height = 60);
    /// Decodes and shrinks to fit (never enlarging), without the cache; null on failure.
    static QPixmap make_thumbnail(const QByteArray& blob, int width = 90, int height = 60);
    /// The background decode: the reader decodes at the display size (enlarging small
    /// images), with a plain decode and shrink as fallback.
    static QImage decode_thumbnail_image(const QByteArray& blob, int width, int height);

    /// Drops every entry of the items, whatever their entity, in one pass over the cache.
    void clear_items(const QSet<qint64>& ids);
    /// Stops both pools: queued decodes are dropped, running ones awaited; later requests
    /// start no decode.
    void shutdown_workers();

    /// Drops the least recently used pixmaps down to THUMB_CACHE_HIDDEN_BYTES (the panel hid).
    void trim();

    int size() const { return int(cache_.size()); }
    /// The bytes of the pixels held.
    qint64 bytes() const { return cache_.total_cost(); }
    bool contains(const ThumbnailKey& key) const { return cache_.contains(key); }
    bool is_pending(const ThumbnailKey& key) const { return pending_.contains(key); }
    /// Drops every pixmap (before the interface goes away).
    void clear();

private:
    void submit(const ThumbnailKey& key, ByteSource bytes, bool priority);
    void store(const ThumbnailKey& key, const QPixmap& pixmap);
    static qint64 pixmap_bytes(const QPixmap& pixmap);

    Decoder decoder_;
    LruCache<ThumbnailKey, QPixmap> cache_{THUMB_CACHE_MAX, THUMB_CACHE_MAX_BYTES, &ThumbnailCache::pixmap_bytes};
    QSet<ThumbnailKey> pending_;
    struct Results {
        std::mutex mutex;
        std::deque<std::pair<ThumbnailKey, QImage>> queue;
    };
    std::shared_ptr<Results> results_ = std::make_shared<Results>();
    // Outlives every decode: the pools stop before it goes.
    std::unique_ptr<ThumbnailDelivery> delivery_ = std::make_unique<ThumbnailDelivery>();
    std::unique_ptr<WorkerPool> decode_pool_;
    std::unique_ptr<WorkerPool> priority_pool_;
    bool stopped_ = false;
};

/// The process-wide cache.
ThumbnailCache& thumbnail_cache();

}  // namespace quarlo
