// The image editor's canvas on a 3840 x 2160 image: each tool's operation (arrow, a brush
// stroke of 500 points, rectangle, blur and pixelate of 1000 x 1000, eraser, crop), rotate,
// undo and redo, each a median of single runs; 50 edits with the frames the caps keep and the
// rise of peak resident memory; a repaint of a 1600 x 900 view at zoom 4.0 and 0.25. The
// editor window on the same image: from the item's "Edit Image" (its PNG bytes handed to the
// launcher) to the canvas's first paint, Copy (flatten, PNG and bitmap encoding, clipboard
// write) and Save As PNG once the file is chosen. Run under scripts/xvfb-session for the X11
// repaint and clipboard (offscreen otherwise).

#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/share/windows_share_service.h"
#include "platform/app_paths.h"
#include "platform/clipboard_access.h"
#include "platform/share_sheet.h"
#include "ui/editor/canvas.h"
#include "ui/editor/editor_constants.h"
#include "ui/editor/image_editor_window.h"
#include "ui/editor/save_formats.h"
#include "ui/items/image_editor_launcher.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/translator.h"

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int WIDTH = 3840;
constexpr int HEIGHT = 2160;

class BenchCanvas : public Canvas {
public:
    using Canvas::_do_arrow;
    using Canvas::_do_brush;
    using Canvas::_do_crop;
    using Canvas::_do_eraser;
    using Canvas::_do_rectangle;
    using Canvas::_do_region_filter;
    using Canvas::Canvas;

    void select(QPoint start, QPoint end) {
        _drag_start = start;
        _drag_end = end;
    }
    void stroke(const QList<QPoint>& points) { _brush_points = points; }
    qsizetype frame_bytes() const {
        qsizetype bytes = 0;
        for (const QImage& frame : _history)
            bytes += frame.sizeInBytes();
        return bytes;
    }
    int frames() const { return int(_history.size()); }
};

// A screenshot-like picture: gradients, noise and text, so no two regions compare equal.
QImage photo() {
    QImage image(WIDTH, HEIGHT, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(7);
    for (int y = 0; y < HEIGHT; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < WIDTH; ++x) {
            const int noise = int(random.bounded(24));
            line[x] = qRgb((x / 16 + noise) % 256, (y / 9 + noise) % 256, (x + y) / 24 % 256);
        }
    }
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.setFont(QFont(u"DejaVu Sans"_s, 28));
    for (int row = 0; row < 40; ++row)
        painter.drawText(60, 80 + row * 52, u"Line %1 of a captured window"_s.arg(row));
    return image;
}

const QImage& the_photo() {
    static const QImage image = photo();
    return image;
}

template <typename Operation>
void time_once(benchmark::State& state, Operation&& operation) {
    QElapsedTimer timer;
    timer.start();
    operation();
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
}

void BM_Arrow(benchmark::State& state) {
    BenchCanvas canvas(the_photo());
    for (auto _ : state) {
        canvas.select(QPoint(400, 300), QPoint(2400, 1500));
        time_once(state, [&] { benchmark::DoNotOptimize(canvas._do_arrow()); });
    }
}

void BM_BrushStroke500Points(benchmark::State& state) {
    BenchCanvas canvas(the_photo());
    QList<QPoint> points;
    for (int i = 0; i < 500; ++i)
        points << QPoint(200 + i * 6, 1000 + int(400 * std::sin(i / 40.0)));
    canvas.set_brush_size(8);
    for (auto _ : state) {
        canvas.stroke(points);
        time_once(state, [&] { benchmark::DoNotOptimize(canvas._do_brush()); });
    }
}

void BM_Rectangle(benchmark::State& state) {
    BenchCanvas canvas(the_photo());
    canvas.set_shape_fill(true);
    for (auto _ : state) {
        canvas.select(QPoint(500, 400), QPoint(1499, 1199));
        time_once(state, [&] { benchmark::DoNotOptimize(canvas._do_rectangle()); });
    }
}

void BM_Blur1000(benchmark::State& state) {
    BenchCanvas canvas(the_photo());
    for (auto _ : state) {
        canvas.select(QPoint(1000, 500), QPoint(1999, 1499));
        time_once(state, [&] { benchmark::DoNotOptimize(canvas._do_region_filter(false)); });
    }
}

void BM_Pixelate1000(benchmark::State& state) {
    BenchCanvas canvas(the_photo());
    for (auto _ : state) {
        canvas.select(QPoint(1000, 500), QPoint(1999, 1499));
        time_once(state, [&] { benchmark::DoNotOptimize(canvas._do_region_filter(true)); });
    }
}

// An arrow, then the eraser over the 1000 x 1000 region it crosses.
void BM_Eraser1000(benchmark::State& state) {
    BenchCanvas canvas(the_photo());
    for (auto _ : state) {
        canvas.select(QPoint(1100, 600), QPoint(1900, 1400));
        canvas._do_arrow();
        canvas.select(QPoint(1000, 500), QPoint(1999, 1499));
        time_once(state, [&] { benchmark::DoNotOptimize(canvas._do_eraser()); });
    }
}

void BM_Crop(benchmark::State& state) {
    BenchCanvas canvas(the_photo());
    for (auto _ : state) {
        canvas.select(QPoint(200, 100), QPoint(3199, 1899));
        time_once(state, [&] { benchmark::DoNotOptimize(canvas._do_crop()); });
        canvas.undo();
    }
}

void BM_Rotate(benchmark::State& state) {
    BenchCanvas canvas(the_photo());
    for (auto _ : state) {
        time_once(state, [&] { benchmark::DoNotOptimize(canvas.rotate()); });
        canvas.undo();
    }
}

void BM_Undo(benchmark::State& state) {
    BenchCanvas canvas(the_photo());
    for (auto _ : state) {
        canvas.select(QPoint(400, 300), QPoint(2400, 1500));
        canvas._do_arrow();
        time_once(state, [&] { benchmark::DoNotOptimize(canvas.undo()); });
    }
}

void BM_Redo(benchmark::State& state) {
    BenchCanvas canvas(the_photo());
    for (auto _ : state) {
        canvas.select(QPoint(400, 300), QPoint(2400, 1500));
        canvas._do_arrow();
        canvas.undo();
        time_once(state, [&] { benchmark::DoNotOptimize(canvas.redo()); });
    }
}

// A /proc/self/status figure in kB ("VmHWM:" peak resident, "VmRSS:" resident now).
qint64 status_kb(const QByteArray& field) {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Sets the peak back to the resident size now (Linux clear_refs); false when refused.
bool reset_peak_rss() {
    QFile clear(u"/proc/self/clear_refs"_s);
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Runs once and first: without a peak reset a later run would only see the earlier peak.
// Until the caps recycle frames every edit takes fresh memory; its first touch is measured
// alone (fresh_frame_touch_ms) to tell the machine's page-fault cost from the editor's work.
void BM_FiftyEdits(benchmark::State& state) {
    for (auto _ : state) {
        BenchCanvas canvas(the_photo());
        reset_peak_rss();
        const qint64 before = std::max(status_kb("VmHWM:"), status_kb("VmRSS:"));
        QList<double> edits;
        QElapsedTimer total;
        total.start();
        for (int i = 0; i < 50; ++i) {
            canvas.select(QPoint(100 + i * 60, 200), QPoint(200 + i * 60, 1800));
            QElapsedTimer timer;
            timer.start();
            canvas._do_arrow();
            edits << double(timer.nsecsElapsed()) / 1e6;
        }
        state.SetIterationTime(double(total.nsecsElapsed()) / 1e9);
        state.counters["peak_rss_rise_MB"] = double(status_kb("VmHWM:") - before) / 1024.0;
        state.counters["frames_held"] = canvas.frames();
        state.counters["frame_MiB"] = double(canvas.frame_bytes()) / (1024.0 * 1024.0);
        state.counters["first_edit_ms"] = edits.first();
        std::sort(edits.begin(), edits.end());
        state.counters["median_edit_ms"] = edits[edits.size() / 2];
        state.counters["slowest_edit_ms"] = edits.last();
        if (canvas.frame_bytes() > editor::MAX_UNDO_MEMORY_BYTES)
            state.SkipWithError("frames above the memory cap");

        const std::size_t bytes = std::size_t(the_photo().sizeInBytes());
        QElapsedTimer touch;
        touch.start();
        void* fresh =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (fresh != MAP_FAILED) {
            std::memset(fresh, 1, bytes);
            benchmark::DoNotOptimize(fresh);
            state.counters["fresh_frame_touch_ms"] = double(touch.nsecsElapsed()) / 1e6;
            munmap(fresh, bytes);
        }
    }
}

class PaintCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// The canvas in a 1600 x 900 view, scrolled to the middle; one synchronous repaint of its
// shown part, flush to the screen included.
void BM_RepaintView(benchmark::State& state, double zoom) {
    auto* canvas = new BenchCanvas(the_photo());
    QScrollArea view;
    view.setFrameShape(QFrame::NoFrame);
    // The scroll bars keep their ranges hidden; the view is then exactly 1600 x 900.
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setAlignment(Qt::AlignCenter);
    view.setWidget(canvas);
    view.resize(1600, 900);
    canvas->set_zoom(zoom);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        state.SkipWithError("view not exposed");
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 2);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    PaintCounter paints;
    canvas->installEventFilter(&paints);
    for (auto _ : state)
        time_once(state, [&] { canvas->repaint(); });
    const QRect shown = canvas->visibleRegion().boundingRect();
    state.counters["shown_w"] = shown.width();
    state.counters["shown_h"] = shown.height();
    state.counters["canvas_paints"] = paints.count;
    if (paints.count < int(state.iterations()))
        state.SkipWithError("the canvas was not painted");
}

// What the editor window needs of the program, as the entry point assembles it.
struct EditorWindowSetup {
    QTemporaryDir dir;
    ConfigManager settings{dir.filePath(u"config.json"_s), dir.filePath(u"none.json"_s)};
    std::unique_ptr<ClipboardAccess> clipboard = create_clipboard_access();
    WindowsShareService shares{share_sheet()};
    ImageEditorLauncher launcher{settings, *clipboard, shares, app_paths()};
};

// Made on first use, gone before the application object.
std::unique_ptr<EditorWindowSetup> the_editor_setup;

EditorWindowSetup& editor_setup() {
    if (!the_editor_setup)
        the_editor_setup = std::make_unique<EditorWindowSetup>();
    return *the_editor_setup;
}

const QByteArray& the_photo_png() {
    static const QByteArray png = [] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        the_photo().save(&buffer, "PNG");
        return bytes;
    }();
    return png;
}

// Notes the first paint of an editor canvas.
class FirstCanvasPaint : public QObject {
public:
    QElapsedTimer* clock = nullptr;
    qint64 painted_ns = -1;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && painted_ns < 0 && qobject_cast<Canvas*>(watched))
            painted_ns = clock->nsecsElapsed();
        return false;
    }
};

void close_editors() {
    for (QWidget* editor : ImageEditorLauncher::open_editors())
        delete editor;
    QCoreApplication::processEvents();
}

// The bytes are decoded on the launcher's worker; the window opens on the interface thread.
void BM_EditImageToFirstPaint(benchmark::State& state) {
    EditorWindowSetup& setup = editor_setup();
    const QByteArray& png = the_photo_png();
    for (auto _ : state) {
        QElapsedTimer clock;
        FirstCanvasPaint paint;
        paint.clock = &clock;
        qApp->installEventFilter(&paint);
        clock.start();
        setup.launcher.open_image_editor_deferred(png);
        while (paint.painted_ns < 0 && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        qApp->removeEventFilter(&paint);
        if (paint.painted_ns < 0) {
            state.SkipWithError("the canvas was not painted");
            return;
        }
        state.SetIterationTime(double(paint.painted_ns) / 1e9);
        close_editors();
    }
    state.counters["png_MiB"] = double(png.size()) / (1024.0 * 1024.0);
}

ImageEditorWindow* open_photo_editor() {
    auto* window = qobject_cast<ImageEditorWindow*>(
        editor_setup().launcher.present_image_editor(the_photo()));
    if (window && !QTest::qWaitForWindowExposed(window))
        return nullptr;
    return window;
}

void BM_EditorCopy(benchmark::State& state) {
    ImageEditorWindow* window = open_photo_editor();
    auto* copy = window ? window->findChild<QPushButton*>(u"imageEditorCopy"_s) : nullptr;
    if (!copy) {
        state.SkipWithError("no editor");
        return;
    }
    for (auto _ : state)
        time_once(state, [&] { copy->click(); });
    close_editors();
}

// What Save As does once the file dialog has answered.
void BM_EditorSaveAsPng(benchmark::State& state) {
    ImageEditorWindow* window = open_photo_editor();
    if (!window) {
        state.SkipWithError("no editor");
        return;
    }
    const Canvas* canvas = window->findChild<Canvas*>();
    const QString path = editor_setup().dir.filePath(u"saved.png"_s);
    const editor::SaveFormat png = editor::SAVE_FORMATS.front();
    for (auto _ : state) {
        time_once(state, [&] {
            const QImage image = canvas->flattened_image().convertToFormat(QImage::Format_ARGB32);
            if (!editor::save_image_with_format(image, path, png))
                state.SkipWithError("not saved");
        });
    }
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    close_editors();
}

#define QUARLO_SINGLE_RUNS(bench)       \
    BENCHMARK(bench)                    \
        ->UseManualTime()               \
        ->Unit(benchmark::kMillisecond) \
        ->Iterations(1)                 \
        ->Repetitions(20)               \
        ->ReportAggregatesOnly(true)

BENCHMARK(BM_FiftyEdits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
QUARLO_SINGLE_RUNS(BM_Arrow);
QUARLO_SINGLE_RUNS(BM_BrushStroke500Points);
QUARLO_SINGLE_RUNS(BM_Rectangle);
QUARLO_SINGLE_RUNS(BM_Blur1000);
QUARLO_SINGLE_RUNS(BM_Pixelate1000);
QUARLO_SINGLE_RUNS(BM_Eraser1000);
QUARLO_SINGLE_RUNS(BM_Crop);
QUARLO_SINGLE_RUNS(BM_Rotate);
QUARLO_SINGLE_RUNS(BM_Undo);
QUARLO_SINGLE_RUNS(BM_Redo);
BENCHMARK(BM_EditImageToFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EditorCopy)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EditorSaveAsPng)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_RepaintView, zoom_4, 4.0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_RepaintView, zoom_0_25, 0.25)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    i18n::init(paths::locale_dir(), u"en"_s);
    the_photo();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    the_editor_setup.reset();
    benchmark::Shutdown();
    return 0;
}
