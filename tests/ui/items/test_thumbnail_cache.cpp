// The shared thumbnail cache: keys and fingerprints, one decode per pending key, delivery
// through the drain, the 192-entry and the byte limits with least-recent eviction and the
// trim for a hidden panel, decodes that read their bytes themselves, failed decodes that are
// never remembered, the two decode paths' scaling, eviction of an item, and the pools' threads.

#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <pthread.h>

#include "support/png_bytes.h"
#include "ui/items/thumbnail_cache.h"
#include "support/test_suite.h"

namespace test_thumbnail_cache {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// The kind is part of the key, so history 7 and favorite 7 have entries of their own.
ThumbnailCacheKey history(qint64 id) {
    return {EntityKind::History, id};
}

// The real decoder, counting calls and noting the threads it ran on.
struct RecordingDecoder {
    // Guards the counter and both sets, since several pool threads may finish a decode together.
    std::mutex mutex;
    int calls = 0;
    QSet<QThread*> threads;
    QSet<QString> thread_names;
    // While set, each decode waits at its start, which keeps a key pending for as long as a test
    // needs. It is atomic because the test thread writes it and the pool threads read it.
    std::atomic<bool> hold{false};

    // The returned function keeps a pointer to this recorder, so the recorder has to outlive the
    // cache. The tests declare it before the cache for that reason: locals are destroyed in
    // reverse order.
    ThumbnailCache::Decoder decoder() {
        return [this](const QByteArray& blob, int w, int h) {
            while (hold)
                QThread::msleep(1);
            // Zeroed first, so a failed name lookup records an empty string, which the check on
            // the thread names would then catch.
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            {
                std::lock_guard lock(mutex);
                ++calls;
                threads.insert(QThread::currentThread());
                thread_names.insert(QString::fromLatin1(name));
            }
            // Decodes after the lock is released, so that recording does not make the pool's
            // threads decode one after another.
            return ThumbnailCache::decode_thumbnail_image(blob, w, h);
        };
    }
};

// Drains every 16 ms, as a shown list does, until `wanted` keys came back.
QSet<ThumbnailKey> drain_until(ThumbnailCache& cache, qsizetype wanted, int* max_held = nullptr) {
    QSet<ThumbnailKey> delivered;
    QElapsedTimer waited;
    waited.start();
    // Gives up after 20 seconds and returns what has come so far; the caller's comparison then
    // fails instead of the test hanging. A key delivered twice counts once, as the result is a
    // set.
    while (delivered.size() < wanted && waited.elapsed() < 20000) {
        QTest::qWait(16);
        // The drain is what moves finished decodes into the cache, so the size is sampled right
        // after it, when it is largest.
        delivered += cache.drain_thumbnail_result_keys();
        if (max_held)
            *max_held = std::max(*max_held, cache.size());
    }
    return delivered;
}

}  // namespace

class TestThumbnailCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The head is the first 12 bytes, and a tail exists only beyond 12. With 13 bytes both are
    // full length and overlap by 11: the tail begins at the second byte, "b".
    void fingerprint_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("12 bytes: no tail") << QByteArray("abcdefghijkl") << QByteArray("abcdefghijkl") << QByteArray();
        QTest::newRow("13 bytes") << QByteArray("abcdefghijklm") << QByteArray("abcdefghijkl")
                                  << QByteArray("bcdefghijklm");
        QTest::newRow("5 bytes") << QByteArray("abcde") << QByteArray("abcde") << QByteArray();
    }
    void fingerprint() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, tail);
        // The key joins the item, the length, head and tail of the bytes, and the box. A change in
        // any of these makes another entry.
        const ThumbnailKey key = ThumbnailCache::thumbnail_key(history(3), bytes, 66, 48);
        QCOMPARE(key.cache_key, history(3));
        QCOMPARE(key.length, bytes.size());
        QCOMPARE(key.head, head);
        QCOMPARE(key.tail, tail);
        QCOMPARE(key.width, 66);
        QCOMPARE(key.height, 48);
    }

    void duplicateRequestsStartOneDecode() {
        RecordingDecoder recorder;
        ThumbnailCache cache(recorder.decoder());
        const QByteArray png = test::pngOf({40, 20}, Qt::red);
        // Without the hold the first decode could finish before the second request, which would
        // then not meet a pending key.
        recorder.hold = true;
        QVERIFY(cache.request_thumbnail(history(1), png, 66, 48).isNull());
        QVERIFY(cache.request_thumbnail(history(1), png, 66, 48).isNull());
        recorder.hold = false;
        const QSet<ThumbnailKey> delivered = drain_until(cache, 1);
        QCOMPARE(delivered, QSet<ThumbnailKey>{ThumbnailCache::thumbnail_key(history(1), png, 66, 48)});
        QCOMPARE(recorder.calls, 1);
        const QPixmap pixmap = cache.request_thumbnail(history(1), png, 66, 48);
        // The box allows 66/40 = 1.65 across and 48/20 = 2.4 down; the smaller factor counts, so
        // 40 x 20 becomes 66 x 33.
        QCOMPARE(pixmap.size(), QSize(66, 33));  // enlarged to the box, ratio kept
        QCOMPARE(recorder.calls, 1);
        // Another size, or changed bytes, are other entries.
        QVERIFY(cache.request_thumbnail(history(1), png, 90, 60).isNull());
        // PNG files share their first 12 bytes (the signature and the first chunk's length) and
        // their last 12 (the end chunk). One more pixel row is therefore told apart by the length
        // of the bytes alone.
        const QByteArray changed = test::pngOf({40, 21}, Qt::red);
        QVERIFY(cache.request_thumbnail(history(1), changed, 66, 48).isNull());
        drain_until(cache, 2);
        // The first entry is still there beside the 90 x 60 one and the one for the changed bytes.
        QCOMPARE(cache.size(), 3);
    }

    // The list asks for every row it paints and drains every 16 ms: the cache never holds
    // more than its limit, and no decode runs on the interface thread.
    void thousandRowsStayWithinTheLimitOffTheGuiThread() {
        RecordingDecoder recorder;
        ThumbnailCache cache(recorder.decoder());
        const QByteArray png = test::pngOf({64, 48}, Qt::darkCyan);
        int max_held = 0;
        QSet<ThumbnailKey> delivered;
        for (int id = 1; id <= 1000; ++id) {
            QVERIFY(cache.request_thumbnail(history(id), png, 66, 48).isNull());
            // Draining between the requests lets results enter the cache while others are still
            // being decoded, so the limit is tested under load and not only at the end.
            if (id % 50 == 0) {
                delivered += cache.drain_thumbnail_result_keys();
                max_held = std::max(max_held, cache.size());
            }
        }
        // Asks only for the keys still missing. The total of 1000 also shows that a key is
        // reported even if its thumbnail is evicted again soon after.
        delivered += drain_until(cache, 1000 - delivered.size(), &max_held);
        QCOMPARE(delivered.size(), 1000);
        QCOMPARE(max_held, ThumbnailCache::THUMB_CACHE_MAX);
        QCOMPARE(cache.size(), ThumbnailCache::THUMB_CACHE_MAX);
        QCOMPARE(recorder.calls, 1000);
        QVERIFY(!recorder.threads.contains(QThread::currentThread()));
        // Only the decode pool's own threads, each under its numbered name.
        QVERIFY(!recorder.thread_names.isEmpty());
        // Subtracting the allowed names must leave nothing. This holds even if the pool used only
        // one or two of its three threads.
        QVERIFY(QSet<QString>(recorder.thread_names).subtract({u"qc-thumbs-1"_s, u"qc-thumbs-2"_s, u"qc-thumbs-3"_s}).isEmpty());

        // Id 5000 has not been asked for before, so this needs a real decode. A prefetch runs on a
        // thread of its own name and so does not queue behind the rows' decodes.
        cache.prefetch_thumbnail(history(5000), png, 66, 48);
        drain_until(cache, 1);
        QVERIFY(recorder.thread_names.contains(u"qc-thumb-first"_s));
        QVERIFY(!recorder.threads.contains(QThread::currentThread()));
    }

    // Equal lengths, the same first and last 12 bytes: the item id keeps them apart.
    void equalLengthImagesOfTwoItemsKeepTheirOwnThumbnails() {
        ThumbnailCache cache;
        const QByteArray red = test::pngOf({8, 8}, Qt::red);
        const QByteArray blue = test::pngOf({8, 8}, Qt::blue);
        // These three comparisons check the premise: if the lengths or ends differed, the keys
        // would differ without the item id and the test would prove nothing.
        QCOMPARE(red.size(), blue.size());
        QCOMPARE(red.left(12), blue.left(12));
        QCOMPARE(red.right(12), blue.right(12));
        cache.request_thumbnail(history(1), red, 16, 16);
        cache.request_thumbnail(history(2), blue, 16, 16);
        drain_until(cache, 2);
        QCOMPARE(cache.request_thumbnail(history(1), red, 16, 16).toImage().pixelColor(4, 4), QColor(Qt::red));
        QCOMPARE(cache.request_thumbnail(history(2), blue, 16, 16).toImage().pixelColor(4, 4), QColor(Qt::blue));
    }

    void leastRecentlyUsedEntryGoesFirst() {
        ThumbnailCache cache;
        const QByteArray png = test::pngOf({4, 4}, Qt::green);
        // get_thumbnail decodes on the spot and stores the result, so ids 1 to the maximum enter
        // in a known order with no pool involved. Without a box it uses 90 x 60, the size in the
        // keys below.
        for (int id = 1; id <= ThumbnailCache::THUMB_CACHE_MAX; ++id)
            QVERIFY(!cache.get_thumbnail(history(id), png).isNull());
        QCOMPARE(cache.size(), ThumbnailCache::THUMB_CACHE_MAX);
        cache.get_thumbnail(history(1), png);  // a hit: 2 is now the oldest
        cache.get_thumbnail(history(1000), png);
        QCOMPARE(cache.size(), ThumbnailCache::THUMB_CACHE_MAX);
        QVERIFY(cache.contains(ThumbnailCache::thumbnail_key(history(1), png, 90, 60)));
        QVERIFY(!cache.contains(ThumbnailCache::thumbnail_key(history(2), png, 90, 60)));
        QVERIFY(cache.contains(ThumbnailCache::thumbnail_key(history(3), png, 90, 60)));
    }

    // Gallery tiles weigh 75 KiB each: the byte limit holds fewer than 192 of them, and the
    // trim of a hidden panel keeps the newest.
    void bytesBoundTheCacheAndTheTrimKeepsTheNewest() {
        ThumbnailCache cache;
        const QByteArray png = test::pngOf({152, 126}, Qt::cyan);
        // Four bytes a pixel: 152 x 126 x 4 = 76,608 bytes. The picture has the size of the box,
        // so each entry weighs exactly this much.
        const qint64 tile = 152 * 126 * 4;
        const auto key = [&png](qint64 id) { return ThumbnailCache::thumbnail_key(history(id), png, 152, 126); };
        for (int id = 1; id <= ThumbnailCache::THUMB_CACHE_MAX; ++id)
            QVERIFY(!cache.get_thumbnail(history(id), png, 152, 126).isNull());
        // Only whole tiles fit, so the division rounds down. The loop offered as many entries as
        // the count limit allows; the byte limit has to cut in first.
        QCOMPARE(cache.size(), int(ThumbnailCache::THUMB_CACHE_MAX_BYTES / tile));
        QCOMPARE(cache.bytes(), cache.size() * tile);
        QVERIFY(cache.contains(key(ThumbnailCache::THUMB_CACHE_MAX)));
        QVERIFY(!cache.contains(key(1)));
        cache.trim();
        // The trim uses the smaller byte limit meant for a hidden panel and again drops the oldest
        // entries first.
        QCOMPARE(cache.size(), int(ThumbnailCache::THUMB_CACHE_HIDDEN_BYTES / tile));
        QVERIFY(cache.contains(key(ThumbnailCache::THUMB_CACHE_MAX)));
        // Removing the newest entry by its id must take its bytes off the total too. If the sum
        // drifted from the entries, later evictions would come too early or too late.
        cache.clear_items({ThumbnailCache::THUMB_CACHE_MAX});
        QCOMPARE(cache.bytes(), cache.size() * tile);
    }

    // A row that holds only the fingerprint: its decode reads the bytes through the source on
    // a pool thread and lands under the key the bytes themselves give; bytes that are gone
    // give nothing, and nothing is kept.
    void aFingerprintRequestReadsItsBytesOffTheGuiThread() {
        ThumbnailCache cache;
        const QByteArray png = test::pngOf({40, 20}, Qt::red);
        // Written on a pool thread and read here, hence atomic.
        std::atomic<QThread*> reader{nullptr};
        const auto source = [&reader, png] {
            reader = QThread::currentThread();
            return png;
        };
        // No bytes are handed over: the fingerprint alone makes the key, and the source is called
        // only when the decode runs.
        QVERIFY(cache.request_thumbnail(history(4), ImageFingerprint::of(png), source, 66, 48).isNull());
        const ThumbnailKey key = ThumbnailCache::thumbnail_key(history(4), png, 66, 48);
        QCOMPARE(drain_until(cache, 1), QSet<ThumbnailKey>{key});
        QVERIFY(reader.load() && reader.load() != QThread::currentThread());
        // A request with the bytes themselves finds the entry that the fingerprint request made,
        // so the two ways of asking share one thumbnail.
        QCOMPARE(cache.request_thumbnail(history(4), png, 66, 48).size(), QSize(66, 33));

        QVERIFY(cache.request_thumbnail(history(5), ImageFingerprint::of(png), [] { return QByteArray(); }, 66, 48)
                    .isNull());
        drain_until(cache, 1);
        QVERIFY(!cache.contains(ThumbnailCache::thumbnail_key(history(5), png, 66, 48)));
    }

    void undecodableBytesAreNeverCached() {
        RecordingDecoder recorder;
        ThumbnailCache cache(recorder.decoder());
        const QByteArray junk("certainly not an image");
        const ThumbnailKey key = ThumbnailCache::thumbnail_key(history(9), junk, 66, 48);
        // The second round must decode again: the count equals the round only if the first failure
        // left neither an entry nor a pending mark. The key is delivered in both rounds, so a
        // waiting row still hears that its decode is over.
        for (int round = 1; round <= 2; ++round) {
            QVERIFY(cache.request_thumbnail(history(9), junk, 66, 48).isNull());
            QCOMPARE(drain_until(cache, 1), QSet<ThumbnailKey>{key});
            QCOMPARE(recorder.calls, round);
            QVERIFY(!cache.contains(key));
            QVERIFY(!cache.is_pending(key));
        }
        QVERIFY(cache.get_thumbnail(history(9), junk).isNull());
        QCOMPARE(cache.size(), 0);
    }

    // Both paths keep the ratio and use the smaller factor; they part only where it is above 1.
    // For 20 x 10 in 66 x 48 it is 3.3, so the background path gives 66 x 33 and the synchronous
    // one keeps 20 x 10. For 100 x 400 in 90 x 60 it is 0.15, which gives 15 x 60 on both.
    void syncPathNeverEnlarges_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("background");
        QTest::addColumn<QSize>("synchronous");
        QTest::newRow("small") << QSize(20, 10) << QSize(66, 48) << QSize(66, 33) << QSize(20, 10);
        QTest::newRow("large") << QSize(900, 300) << QSize(90, 60) << QSize(90, 30) << QSize(90, 30);
        QTest::newRow("tall") << QSize(100, 400) << QSize(90, 60) << QSize(15, 60) << QSize(15, 60);
    }
    void syncPathNeverEnlarges() {
        QFETCH(QSize, image);
        QFETCH(QSize, box);
        QFETCH(QSize, background);
        QFETCH(QSize, synchronous);
        const QByteArray png = test::pngOf(image, Qt::yellow);
        const QImage decoded = ThumbnailCache::decode_thumbnail_image(png, box.width(), box.height());
        QCOMPARE(decoded.size(), background);
        QCOMPARE(decoded.format(), QImage::Format_RGBA8888);
        QCOMPARE(ThumbnailCache::make_thumbnail(png, box.width(), box.height()).size(), synchronous);
    }

    void clearingItemsDropsThemUnderEveryEntity() {
        ThumbnailCache cache;
        const QByteArray png = test::pngOf({4, 4}, Qt::gray);
        cache.get_thumbnail(history(7), png);
        cache.get_thumbnail({EntityKind::Favorite, 7}, png, 72, 56);
        cache.get_thumbnail({EntityKind::Favorite, 7}, png);
        cache.get_thumbnail(history(8), png);
        cache.get_thumbnail(history(9), png);
        // Clearing goes by id alone: history 7, both sizes of favorite 7 and history 9 leave
        // together, and of five entries only history 8 stays.
        cache.clear_items({7, 9});
        QCOMPARE(cache.size(), 1);
        QVERIFY(cache.contains(ThumbnailCache::thumbnail_key(history(8), png, 90, 60)));
    }

    void afterShutdownRequestsStartNothing() {
        RecordingDecoder recorder;
        ThumbnailCache cache(recorder.decoder());
        const QByteArray png = test::pngOf({4, 4}, Qt::magenta);
        recorder.hold = true;
        cache.request_thumbnail(history(1), png, 66, 48);
        cache.request_thumbnail(history(2), png, 66, 48);
        // Gives the pool time to pick up the held decodes, so the shutdown meets work that has
        // begun.
        QTest::qWait(50);
        // Lifted before the shutdown, or a worker would go on waiting in the decoder.
        recorder.hold = false;
        cache.shutdown_workers();
        QVERIFY(!cache.is_pending(ThumbnailCache::thumbnail_key(history(2), png, 66, 48)));
        // How many of the two decodes ran depends on timing, so the count is noted here and only
        // has to stay the same.
        const int calls = recorder.calls;
        QVERIFY(cache.request_thumbnail(history(3), png, 66, 48).isNull());
        cache.prefetch_thumbnail(history(4), png, 66, 48);
        QTest::qWait(50);
        QCOMPARE(recorder.calls, calls);
        // The synchronous path still works.
        QVERIFY(!cache.get_thumbnail(history(3), png).isNull());
    }
};

}  // namespace test_thumbnail_cache

QUARLO_TEST_MAIN(test_thumbnail_cache::TestThumbnailCache)
#include "test_thumbnail_cache.moc"
