// Thumbnails of large images: decoding and scaling a 3840 x 2160 PNG to a list thumbnail on
// a pool thread, the time from a request to the delivered pixmap, and 100 such thumbnails
// requested at once (the list's first paint of a gallery of screenshots): time until all are
// delivered, the longest drain on the interface thread and the peak memory. Then a store of
// 1 000 screenshots of 1600 x 900 (run under scripts/xvfb-session): the panel's page of 200
// rows read with and without the image bytes (time and bytes held), and the item list
// scrolled through all 1 000 rows read without their bytes, a page at a time: how late each
// thumbnail is drawn after its decode finished, and the most the cache and the heap held.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "core/store/database.h"
#include "list_host.h"
#include "ui/items/stored_item_bytes.h"
#include "ui/items/thumbnail_cache.h"
#include "ui/items/virtual_item_list.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"
#include "utils/paths.h"
#include "utils/translator.h"

using namespace quarlo;

namespace {

constexpr int THUMB_W = 154;
constexpr int THUMB_H = 100;

// A screenshot-like picture: gradients, many small shapes and text, so the PNG is neither
// trivially small nor incompressible noise.
const QByteArray& screenshot_png() {
    static const QByteArray png = [] {
        QImage image(3840, 2160, QImage::Format_ARGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 3840, 2160);
        gradient.setColorAt(0, QColor(30, 40, 70));
        gradient.setColorAt(1, QColor(200, 120, 60));
        painter.fillRect(image.rect(), gradient);
        QRandomGenerator random(7);
        for (int i = 0; i < 4000; ++i) {
            painter.fillRect(random.bounded(3800), random.bounded(2120), 8 + random.bounded(120),
                             8 + random.bounded(60), QColor::fromRgb(random.generate()));
        }
        painter.setPen(Qt::white);
        for (int y = 40; y < 2160; y += 36)
            painter.drawText(40, y, QStringLiteral("The quick brown fox jumps over the lazy dog %1").arg(y));
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    return png;
}

// The process's peak resident memory since the last reset, in KiB.
qint64 peak_rss_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

qint64 rss_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void reset_peak_rss() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The background decode itself, as a pool thread runs it.
void BM_Decode4kToThumbnail(benchmark::State& state) {
    const QByteArray& png = screenshot_png();
    for (auto _ : state) {
        const QImage image = ThumbnailCache::decode_thumbnail_image(png, THUMB_W, THUMB_H);
        if (image.isNull())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["png_mb"] = double(png.size()) / 1048576.0;
}
BENCHMARK(BM_Decode4kToThumbnail)->Unit(benchmark::kMillisecond)->Iterations(20);

// From the request on the interface thread to the pixmap in the cache; the request itself
// must cost the interface thread next to nothing.
void BM_Request4kToDelivered(benchmark::State& state) {
    const QByteArray& png = screenshot_png();
    ThumbnailCache cache;
    // The pool's threads start with the first request: not part of a request's cost.
    cache.request_thumbnail({EntityKind::History, 0}, png, THUMB_W, THUMB_H);
    while (cache.drain_thumbnail_result_keys().isEmpty())
        QThread::usleep(200);
    qint64 id = 0;
    double request_us = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        cache.request_thumbnail({EntityKind::History, ++id}, png, THUMB_W, THUMB_H);
        request_us += double(timer.nsecsElapsed()) / 1000.0;
        while (cache.drain_thumbnail_result_keys().isEmpty())
            QThread::usleep(200);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["request_us"] = request_us / double(state.iterations());
}
BENCHMARK(BM_Request4kToDelivered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// 100 rows of 4K screenshots painted at once: the list drains every 16 ms. Peak memory is
// the process's high-water mark above its resident size before the requests.
void BM_Hundred4kAtOnce(benchmark::State& state) {
    const QByteArray& png = screenshot_png();
    for (auto _ : state) {
        ThumbnailCache cache;
        malloc_trim(0);
        const qint64 before = rss_kib();
        reset_peak_rss();
        QElapsedTimer timer;
        timer.start();
        for (qint64 id = 1; id <= 100; ++id)
            cache.request_thumbnail({EntityKind::History, id}, png, THUMB_W, THUMB_H);
        const double requests_ms = double(timer.nsecsElapsed()) / 1e6;
        int delivered = 0;
        double longest_drain_ms = 0;
        double first_ms = 0;
        while (delivered < 100) {
            QThread::msleep(16);
            QElapsedTimer drain;
            drain.start();
            delivered += int(cache.drain_thumbnail_result_keys().size());
            longest_drain_ms = std::max(longest_drain_ms, double(drain.nsecsElapsed()) / 1e6);
            if (delivered > 0 && first_ms == 0)
                first_ms = double(timer.nsecsElapsed()) / 1e6;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["requests_ms"] = requests_ms;
        state.counters["first_delivered_ms"] = first_ms;
        state.counters["longest_drain_ms"] = longest_drain_ms;
        state.counters["peak_extra_mb"] = double(peak_rss_kib() - before) / 1024.0;
        state.counters["held"] = cache.size();
    }
}
BENCHMARK(BM_Hundred4kAtOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int STORE_ROWS = 1000;
constexpr int PAGE_ROWS = 200;
constexpr int STORE_PICTURES = 24;
constexpr double FRAME_MS = 1000.0 / 60.0;

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double heap_in_use_mib() {
    return double(mallinfo2().uordblks) / 1048576.0;
}

quint32 png_crc(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The PNG with a text chunk naming the row after its header: every row's bytes differ.
QByteArray named_png(const QByteArray& png, int row) {
    const QByteArray body = QByteArray("tEXt") + "Comment" + '\0' + QByteArray::number(row);
    QByteArray chunk(4, Qt::Uninitialized);
    qToBigEndian(quint32(body.size() - 4), chunk.data());
    chunk += body;
    QByteArray crc(4, Qt::Uninitialized);
    qToBigEndian(png_crc(body), crc.data());
    chunk += crc;
    const qsizetype after_header = 8 + 25;
    return png.left(after_header) + chunk + png.mid(after_header);
}

// A screenshot of a desktop at 1600 x 900: windows, bars and lines of text.
QByteArray desktop_png(int seed) {
    QImage image(1600, 900, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor::fromRgb(random.generate()).darker(200));
    for (int window = 0; window < 6; ++window) {
        const QRect frame(random.bounded(1200), random.bounded(600), 300 + random.bounded(500), 200 + random.bounded(300));
        painter.fillRect(frame, QColor(236, 236, 236));
        painter.fillRect(frame.adjusted(0, 0, 0, -frame.height() + 28), QColor::fromRgb(random.generate()));
        painter.setPen(Qt::black);
        for (int y = frame.top() + 48; y < frame.bottom() - 10; y += 18)
            painter.drawText(frame.left() + 12, y, QStringLiteral("Line %1 of a document in window %2, seed %3").arg(y).arg(window).arg(seed));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// 1 000 image rows, one second apart, the pictures taking turns.
struct ScreenshotStore {
    QTemporaryDir dir;
    ConfigManager settings{dir.filePath(QStringLiteral("config.json")), dir.filePath(QStringLiteral("defaults.json"))};
    ManualClock clock{QDateTime(QDate(2026, 12, 16), QTime(7, 0), Qt::UTC)};
    Database db{dir.filePath(QStringLiteral("data.db")), settings, clock};
    /// The row an image's bytes belong to, by their hash.
    QHash<size_t, qint64> row_of_bytes;
    double image_mib = 0;

    ScreenshotStore() {
        db.init_db();
        std::vector<QByteArray> pictures;
        for (int i = 0; i < STORE_PICTURES; ++i)
            pictures.push_back(desktop_png(i));
        for (int row = 0; row < STORE_ROWS; ++row) {
            clock.advance_secs(1);
            AddItemOptions options;
            options.content_blob = named_png(pictures[size_t(row % STORE_PICTURES)], row);
            options.source_app = QStringLiteral("Screenshot");
            image_mib += double(options.content_blob->size()) / 1048576.0;
            const std::optional<qint64> id = db.add_item(QStringLiteral("image"), options.content_blob->size(), options);
            row_of_bytes.insert(qHash(*options.content_blob), id.value_or(0));
        }
    }
    /// The newest rows, as the panel reads them: its own options, or with the bytes.
    QList<Record> newest(int limit, bool image_bytes) {
        SearchOptions options;
        options.limit = limit;
        options.pin_first = false;
        options.image_bytes = image_bytes;
        return db.advanced_search_items({}, options);
    }
};

ScreenshotStore& screenshot_store() {
    static ScreenshotStore store;
    return store;
}

// The panel's first page: with the image bytes (as it was read) and without them.
void BM_HistoryPageRead(benchmark::State& state) {
    ScreenshotStore& store = screenshot_store();
    const bool image_bytes = state.range(0) != 0;
    double held_mib = 0;
    for (auto _ : state) {
        const double before = heap_in_use_mib();
        const QList<Record> page = store.newest(PAGE_ROWS, image_bytes);
        held_mib = heap_in_use_mib() - before;
        benchmark::DoNotOptimize(page.size());
    }
    state.counters["page_held_mib"] = held_mib;
    state.counters["stored_images_mib"] = store.image_mib;
}
BENCHMARK(BM_HistoryPageRead)->ArgName("image_bytes")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10);

// The list scrolled a page at a time through 1 000 image rows read without their bytes; each
// page waits until its thumbnails are drawn. "Late" is the time from a decode's end to the
// first paint of the view that shows it.
void BM_ThousandImageRowsScrolled(benchmark::State& state) {
    ScreenshotStore& store = screenshot_store();
    std::mutex mutex;
    QHash<qint64, Clock::time_point> decoded;
    bench::ListHost host([&](const QByteArray& blob, int width, int height) {
        QImage image = ThumbnailCache::decode_thumbnail_image(blob, width, height);
        std::lock_guard lock(mutex);
        decoded.insert(store.row_of_bytes.value(qHash(blob)), Clock::now());
        return image;
    });
    const auto bytes = std::make_shared<StoredItemBytes>(&store.db);
    VirtualItemList list(host.services);
    list.set_stored_bytes(bytes);
    list.resize(460, 620);
    list.show();
    if (!QTest::qWaitForWindowExposed(&list)) {
        state.SkipWithError("the list was not shown");
        return;
    }
    const QList<Record> rows = store.newest(STORE_ROWS, false);
    const QSize thumb = ItemDelegate::preview_size(QStringLiteral("image"), host.settings) - QSize(6, 6);
    QHash<qint64, ThumbnailKey> keys;
    for (const Record& row : rows) {
        const qint64 id = record::id(row).value_or(0);
        keys.insert(id, ThumbnailCache::thumbnail_key({EntityKind::History, id}, *ImageFingerprint::of_row(row),
                                                      thumb.width(), thumb.height()));
    }
    std::vector<double> late_ms;
    QSet<qint64> drawn;
    int peak_entries = 0;
    qint64 peak_bytes = 0;
    // Each paint of the view: the rows it shows whose decode has ended are drawn now.
    struct PaintWatch : QObject {
        std::function<void()> on_paint;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                on_paint();
            return false;
        }
    } watch;
    watch.on_paint = [&] {
        const Clock::time_point now = Clock::now();
        std::lock_guard lock(mutex);
        for (auto it = decoded.begin(); it != decoded.end();) {
            if (host.thumbnails.contains(keys.value(it.key()))) {
                late_ms.push_back(ms_between(it.value(), now));
                drawn.insert(it.key());
                it = decoded.erase(it);
            } else {
                ++it;
            }
        }
    };
    list.viewport()->installEventFilter(&watch);
    for (auto _ : state) {
        malloc_trim(0);
        const double heap_before = heap_in_use_mib();
        list.set_items(rows);
        while (!list.visualRect(list.item_model()->index(STORE_ROWS - 1)).isValid())
            QCoreApplication::processEvents();
        QScrollBar* bar = list.verticalScrollBar();
        QElapsedTimer scroll;
        scroll.start();
        for (int value = 0;; value += list.viewport()->height()) {
            bar->setValue(std::min(value, bar->maximum()));
            QCoreApplication::processEvents();
            QElapsedTimer waited;
            waited.start();
            const auto page_drawn = [&] {
                for (int y = 4; y < list.viewport()->height(); y += 20) {
                    const QModelIndex index = list.indexAt(QPoint(20, y));
                    if (index.isValid() && !drawn.contains(ItemListModel::item_id(*list.item_model()->item(index.row()))))
                        return false;
                }
                return true;
            };
            // Waits in an event loop, as the interface thread does, rather than spinning:
            // a spinning thread is the one the scheduler makes wait on a loaded machine.
            while (!page_drawn() && waited.elapsed() < 10000) {
                QEventLoop idle;
                QTimer::singleShot(2, &idle, &QEventLoop::quit);
                idle.exec();
            }
            peak_entries = std::max(peak_entries, host.thumbnails.size());
            peak_bytes = std::max(peak_bytes, host.thumbnails.bytes());
            if (value >= bar->maximum())
                break;
        }
        state.SetIterationTime(double(scroll.nsecsElapsed()) / 1e9);
        state.counters["heap_growth_mib"] = heap_in_use_mib() - heap_before;
    }
    bytes->close();
    std::sort(late_ms.begin(), late_ms.end());
    const auto at = [&late_ms](double share) {
        return late_ms.empty() ? -1.0 : late_ms[std::min(late_ms.size() - 1, size_t(share * double(late_ms.size())))];
    };
    state.counters["rows_drawn"] = double(drawn.size());
    state.counters["late_median_ms"] = at(0.5);
    state.counters["late_p95_ms"] = at(0.95);
    state.counters["late_max_ms"] = late_ms.empty() ? -1.0 : late_ms.back();
    state.counters["late_over_a_frame"] =
        double(std::count_if(late_ms.begin(), late_ms.end(), [](double ms) { return ms > FRAME_MS; }));
    state.counters["cache_peak_entries"] = peak_entries;
    state.counters["cache_peak_mib"] = double(peak_bytes) / 1048576.0;
}
BENCHMARK(BM_ThousandImageRowsScrolled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    i18n::init(paths::locale_dir(), QStringLiteral("en"));
    QLoggingCategory::setFilterRules(QStringLiteral("database.debug=false\ndatabase.info=false"));
    screenshot_png();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
