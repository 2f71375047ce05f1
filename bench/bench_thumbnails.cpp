// Thumbnails of large images: decoding and scaling a 3840 x 2160 PNG to a list thumbnail on
// a pool thread, the time from a request to the delivered pixmap, and 100 such thumbnails
// requested at once (the list's first paint of a gallery of screenshots): time until all are
// delivered, the longest drain on the interface thread and the peak memory.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>

#include <malloc.h>

#include "ui/items/thumbnail_cache.h"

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
    cache.request_thumbnail({QStringLiteral("history"), 0}, png, THUMB_W, THUMB_H);
    while (cache.drain_thumbnail_result_keys().isEmpty())
        QThread::usleep(200);
    qint64 id = 0;
    double request_us = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        cache.request_thumbnail({QStringLiteral("history"), ++id}, png, THUMB_W, THUMB_H);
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
            cache.request_thumbnail({QStringLiteral("history"), id}, png, THUMB_W, THUMB_H);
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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    screenshot_png();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
