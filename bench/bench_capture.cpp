// Capture on a real X display (run under scripts/xvfb-session): from the moment another
// program's copy is on the clipboard (xclip has exited) to the committed history row, for a
// small text, a 1 MiB text and a 4K screenshot, with the peak memory of the image capture and
// the longest stall of the interface thread meanwhile; and an edit copied from the image
// editor, from the Copy click to its committed row. A row committed before xclip's exit was
// seen counts as a negative time. Offers of real programs are replayed too (pcmanfm's file
// list, Firefox ESR's HTML selection, a JPEG screenshot offered alone), from the moment their
// stand-in owns the clipboard.

#include "core/capture/clipboard_monitor.h"
#include "core/capture/self_copy_guard.h"
#include "core/capture/source_app_detector.h"
#include "core/capture/windows_event_bridge.h"
#include "core/share/windows_share_service.h"
#include "core/store/database.h"
#include "core/support/reminder_coordinator.h"
#include "platform/app_paths.h"
#include "platform/clipboard_access.h"
#include "platform/foreground_window.h"
#include "platform/session_events.h"
#include "platform/share_sheet.h"
#include "ui/editor/image_editor_window.h"
#include "ui/editor/image_share_executor.h"
#include "utils/clock.h"
#include "utils/config_manager.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMimeData>
#include <QUrl>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

using namespace quarlo;
using SteadyClock = std::chrono::steady_clock;

namespace {

const char OWN_ARG[] = "--own-clipboard-with";

// The helper mode standing in for another program: owns the clipboard with each TARGET holding
// the bytes of FILE, prints "owned" and runs until another program takes the clipboard.
int own_clipboard_with(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    auto* data = new QMimeData;
    for (int i = 2; i + 1 < argc; i += 2) {
        QFile file(QString::fromUtf8(argv[i + 1]));
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        data->setData(QString::fromUtf8(argv[i]), file.readAll());
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data, QClipboard::Clipboard);
    if (!clipboard->ownsClipboard())
        return 1;
    QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard] {
        if (!clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    std::fputs("owned\n", stdout);
    std::fflush(stdout);
    return app.exec();
}

// What an owner offers: a target and its bytes.
using Offer = std::vector<std::pair<QString, QByteArray>>;

// Starts this program as the owner of `offer` (its bytes in files under `dir`) and returns
// its pid and the moment it said it owns the clipboard.
std::optional<std::pair<pid_t, SteadyClock::time_point>> own_with(const Offer& offer, const QString& dir) {
    std::vector<QByteArray> args{QCoreApplication::applicationFilePath().toUtf8(), OWN_ARG};
    for (size_t i = 0; i < offer.size(); ++i) {
        const QString path = QDir(dir).filePath(QStringLiteral("offer-%1").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(offer[i].second) != offer[i].second.size())
            return std::nullopt;
        args.push_back(offer[i].first.toUtf8());
        args.push_back(path.toUtf8());
    }
    std::vector<char*> argv;
    for (QByteArray& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int output[2];
    if (::pipe(output) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        return std::nullopt;
    }
    char said[6] = {};
    const ssize_t n = ::read(output[0], said, 6);
    const SteadyClock::time_point owned = SteadyClock::now();
    ::close(output[0]);
    if (n != 6 || qstrncmp(said, "owned\n", 6) != 0)
        return std::nullopt;
    return std::make_pair(pid, owned);
}

// Runs xclip with `bytes` as its input and returns when it exited: its child then owns the copy.
// Waited for with waitpid, not through the event loop, so the time is the exit's own, whatever
// capture does meanwhile.
std::optional<SteadyClock::time_point> xclip_in(const QByteArray& bytes, const QString& target) {
    int input[2];
    if (::pipe(input) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    const QByteArray type = target.toUtf8();
    char* argv[] = {const_cast<char*>("xclip"), const_cast<char*>("-selection"),
                    const_cast<char*>("clipboard"), const_cast<char*>("-t"),
                    const_cast<char*>(type.constData()), const_cast<char*>("-i"), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "xclip", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    if (spawned != 0) {
        ::close(input[1]);
        return std::nullopt;
    }
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(input[1], bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    ::close(input[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const SteadyClock::time_point exited = SteadyClock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return exited;
}

// Capture as the program assembles it, on a fresh database.
struct Capture {
    QTemporaryDir dir;
    ConfigManager settings{dir.filePath(QStringLiteral("config.json")), dir.filePath(QStringLiteral("none.json"))};
    Database db{dir.filePath(QStringLiteral("data.db")), settings, system_clock()};
    std::unique_ptr<ClipboardAccess> clipboard = create_clipboard_access();
    std::unique_ptr<ForegroundWindow> foreground = create_foreground_window();
    SourceAppDetector detector{*foreground};
    SelfCopyGuard guard;
    std::unique_ptr<SessionEvents> session = create_session_events();
    std::unique_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<WindowsEventBridge> bridge;
    // Lives on the interface thread: the capture thread tells the waiting loop through it,
    // never touching the loop itself, which may be gone (or another) by then.
    QObject gate;
    QEventLoop* waiting = nullptr;  // interface thread only
    std::atomic<SteadyClock::rep> committed_at{0};
    std::atomic<int> committed{0};
    /// Runs on the capture thread after each committed row, as the entry point's count does.
    std::function<void()> after_commit;

    Capture() {
        db.init_db();
        monitor = std::make_unique<ClipboardMonitor>(
            ClipboardMonitor::Services{db, *clipboard, guard, detector, settings, system_clock()},
            [this](const Record&) {
                committed_at = SteadyClock::now().time_since_epoch().count();
                ++committed;
                QMetaObject::invokeMethod(
                    &gate,
                    [this] {
                        if (waiting)
                            waiting->quit();
                    },
                    Qt::QueuedConnection);
                if (after_commit)
                    after_commit();
            });
        monitor->start();
        bridge = std::make_unique<WindowsEventBridge>(*clipboard, *session);
        QObject::connect(bridge.get(), &WindowsEventBridge::clipboard_changed, bridge.get(),
                         [this] { monitor->notify_clipboard_changed(); });
        monitor->set_native_events_active(bridge->start());
    }
    ~Capture() {
        bridge.reset();
        monitor.reset();
    }

    // Copies with xclip and returns the milliseconds from its exit to the committed row
    // (negative when the row was committed before the exit); nullopt when nothing was
    // committed within 10 s.
    std::optional<double> copy_and_wait(const QByteArray& bytes, const QString& target,
                                        const std::function<void()>& on_exited = {}) {
        const int before = committed;
        const std::optional<SteadyClock::time_point> exited = xclip_in(bytes, target);
        if (!exited)
            return std::nullopt;
        if (on_exited)
            on_exited();
        if (!wait_for_commit(before, 10000))
            return std::nullopt;
        const SteadyClock::time_point at{SteadyClock::duration(committed_at.load())};
        return std::chrono::duration<double, std::milli>(at - *exited).count();
    }

    // Puts `offer` on the clipboard from a stand-in owner and returns the milliseconds from
    // its taking the clipboard to the committed row; nullopt when nothing was committed
    // within 10 s. The owner ends once the next one takes over; `owners` keeps it to reap.
    std::optional<double> offer_and_wait(const Offer& offer, std::vector<pid_t>& owners) {
        const int before = committed;
        const auto owned = own_with(offer, dir.path());
        if (!owned)
            return std::nullopt;
        owners.push_back(owned->first);
        if (!wait_for_commit(before, 10000))
            return std::nullopt;
        const SteadyClock::time_point at{SteadyClock::duration(committed_at.load())};
        return std::chrono::duration<double, std::milli>(at - owned->second).count();
    }

    // Whether a row is committed after the `before`th within `timeout_ms`. A loop may be ended
    // by the notice of an earlier row: it is waited on again.
    bool wait_for_commit(int before, int timeout_ms) {
        QElapsedTimer waited;
        waited.start();
        while (committed == before && waited.elapsed() < timeout_ms) {
            QEventLoop loop;
            waiting = &loop;
            QTimer::singleShot(int(timeout_ms - waited.elapsed()), &loop, &QEventLoop::quit);
            if (committed == before)
                loop.exec();
            waiting = nullptr;
        }
        return committed != before;
    }
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// Adds one measured copy; false (and the benchmark is skipped) when it was not committed.
bool take_sample(benchmark::State& state, const std::optional<double>& ms,
                 std::vector<double>& latencies, const char* lost) {
    if (!ms) {
        state.SkipWithError(lost);
        return false;
    }
    latencies.push_back(*ms);
    state.SetIterationTime(std::max(0.0, *ms) / 1000.0);
    return true;
}

long max_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A desktop-like 3840x2160 picture: gradient background, windows, bars and text, so its
// PNG has the size of a real screenshot rather than that of a flat colour.
QByteArray screenshot_png() {
    QImage image(3840, 2160, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 3840, 2160);
    sky.setColorAt(0, QColor(20, 60, 120));
    sky.setColorAt(1, QColor(200, 120, 60));
    painter.fillRect(image.rect(), sky);
    for (int w = 0; w < 12; ++w) {
        const QRect frame(80 + w * 280, 60 + w * 130, 1400, 900);
        painter.fillRect(frame, QColor(240 - w * 8, 240, 235 + w));
        painter.fillRect(frame.x(), frame.y(), frame.width(), 40, QColor(50 + w * 10, 50, 70));
        for (int line = 0; line < 40; ++line) {
            painter.setPen(QColor((line * 37 + w * 11) % 200, (line * 53) % 160, (w * 29) % 220));
            painter.drawText(frame.x() + 20, frame.y() + 70 + line * 20,
                             QStringLiteral("Window %1 line %2: the quick brown fox jumps over the lazy dog %3")
                                 .arg(w).arg(line).arg(line * w * 7919));
        }
    }
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void BM_TextCopyToCommitted(benchmark::State& state) {
    Capture capture;
    std::vector<double> latencies;
    int n = 0;
    for (auto _ : state) {
        if (!take_sample(state, capture.copy_and_wait("latency sample " + QByteArray::number(++n),
                                                      QStringLiteral("UTF8_STRING")),
                         latencies, "copy not committed"))
            return;
    }
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
}
BENCHMARK(BM_TextCopyToCommitted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// A 1 MiB text of lines, each copy a new one, from xclip's exit to the committed row. The
// copies come 200 ms apart, as a person's do: the words of each are indexed after its row is
// committed, and a copy sent at once would wait for them.
void BM_LargeTextCopyToCommitted(benchmark::State& state) {
    Capture capture;
    const QByteArray line = "A long copied text, line after line, with words to index and a number ";
    std::vector<double> latencies;
    int n = 0;
    for (auto _ : state) {
        QByteArray text = QByteArray::number(++n) + " ";
        while (text.size() < 1024 * 1024)
            text += line + QByteArray::number(text.size()) + "\n";
        text.truncate(1024 * 1024);
        if (!take_sample(state, capture.copy_and_wait(text, QStringLiteral("UTF8_STRING")), latencies,
                         "copy not committed"))
            return;
        QTest::qWait(200);
    }
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
}
BENCHMARK(BM_LargeTextCopyToCommitted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The same paced copies with the support-reminder count after each row (one settings read
// and one write on the capture thread); its own time is reported too.
void BM_TextCopyToCommittedCountingReminders(benchmark::State& state) {
    Capture capture;
    ReminderCoordinator reminders(capture.settings, system_clock(), false);
    std::vector<double> counting;
    capture.after_commit = [&] {
        const SteadyClock::time_point start = SteadyClock::now();
        reminders.record_external_copy();
        counting.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
    };
    std::vector<double> latencies;
    int n = 0;
    for (auto _ : state) {
        if (!take_sample(state, capture.copy_and_wait("reminder sample " + QByteArray::number(++n),
                                                      QStringLiteral("UTF8_STRING")),
                         latencies, "copy not committed"))
            return;
    }
    capture.monitor->stop();
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
    state.counters["count_median_ms"] = percentile(counting, 0.5);
    state.counters["count_p95_ms"] = percentile(counting, 0.95);
}
BENCHMARK(BM_TextCopyToCommittedCountingReminders)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// A 4K screenshot offered as image/png: copy to committed row, the growth of the peak
// resident size over the capture, and the longest gap between ticks of a 5 ms timer on the
// interface thread while capture ran.
void BM_ScreenshotCopyToCommitted(benchmark::State& state) {
    const QByteArray png = screenshot_png();
    // Bytes after the PNG's end are ignored by decoders and make every copy a new one.
    std::vector<QByteArray> copies;
    for (benchmark::IterationCount i = 0; i < state.max_iterations; ++i)
        copies.push_back(png + QByteArray::number(i));
    Capture capture;
    std::vector<double> latencies;
    double longest_gap_ms = 0;
    const long rss_before = max_rss_kib();
    size_t n = 0;
    for (auto _ : state) {
        // Measured from xclip's exit: before it, this thread is busy feeding xclip's input.
        QElapsedTimer since_tick;
        double gap = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            gap = std::max(gap, double(since_tick.nsecsElapsed()) / 1e6);
            since_tick.restart();
        });
        const std::optional<double> ms = capture.copy_and_wait(copies[n++], QStringLiteral("image/png"), [&] {
            since_tick.start();
            ticker.start(5);
        });
        gap = std::max(gap, double(since_tick.nsecsElapsed()) / 1e6);
        ticker.stop();
        if (!take_sample(state, ms, latencies, "image not committed"))
            return;
        longest_gap_ms = std::max(longest_gap_ms, gap);
    }
    state.counters["png_MiB"] = double(png.size()) / (1024.0 * 1024.0);
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["peak_rss_delta_MiB"] = double(max_rss_kib() - rss_before) / 1024.0;
    state.counters["longest_gui_gap_ms"] = longest_gap_ms;
}
BENCHMARK(BM_ScreenshotCopyToCommitted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

QByteArray utf16(const char* text) {
    const QString s = QString::fromLatin1(text);
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// Ends the stand-in owners still running and reaps every one.
void reap(std::vector<pid_t>& owners) {
    for (const pid_t pid : owners) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    owners.clear();
}

// pcmanfm's copy of three files, as recorded from pcmanfm 1.3.2 (TARGETS: TIMESTAMP, TARGETS,
// MULTIPLE, text/uri-list, x-special/gnome-copied-files, application/x-kde-cutselection, the
// last refused when asked): the URIs joined by CR LF, then "copy" and the URIs joined by LF,
// each list ending with a NUL in place of its last line break. Fresh files each copy, so each
// is a new row with its own snapshot.
void BM_PcmanfmFileListToCommitted(benchmark::State& state) {
    Capture capture;
    std::vector<double> latencies;
    std::vector<pid_t> owners;
    int n = 0;
    for (auto _ : state) {
        QList<QByteArray> uris;
        for (const char* name : {"a.txt", "notes.md", "quarterly report.txt"}) {
            const QString path = capture.dir.filePath(QStringLiteral("copy%1/%2").arg(++n).arg(QString::fromUtf8(name)));
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write("data\n") != 5) {
                state.SkipWithError("files not written");
                return;
            }
            uris.append(QUrl::fromLocalFile(path).toEncoded());
        }
        const Offer offer{{QStringLiteral("text/uri-list"), uris.join("\r\n") + '\0'},
                          {QStringLiteral("x-special/gnome-copied-files"), "copy\n" + uris.join('\n') + '\0'}};
        if (!take_sample(state, capture.offer_and_wait(offer, owners), latencies, "file list not committed"))
            return reap(owners);
    }
    reap(owners);
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
}
BENCHMARK(BM_PcmanfmFileListToCommitted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// Firefox ESR 153's copy of a selected page, as recorded from it (TARGETS: TIMESTAMP, TARGETS,
// MULTIPLE, SAVE_TARGETS, text/html, text/_moz_htmlcontext, text/_moz_htmlinfo, UTF8_STRING,
// COMPOUND_TEXT, TEXT, STRING, text/plain;charset=utf-8, text/plain, text/x-moz-url-priv; the
// _moz targets in UTF-16); the stand-in offers the text once as text/plain, which Qt offers
// under the same text targets. A number in the heading makes each copy new.
void BM_FirefoxHtmlToCommitted(benchmark::State& state) {
    Capture capture;
    std::vector<double> latencies;
    std::vector<pid_t> owners;
    int n = 0;
    for (auto _ : state) {
        const QByteArray number = QByteArray::number(++n);
        const Offer offer{
            {QStringLiteral("text/html"),
             "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"><h1>Example Domain " + number +
                 "</h1><p>This domain is for use in <b>illustrative</b> examples in documents.</p>"},
            {QStringLiteral("text/_moz_htmlcontext"), utf16("<html><body></body></html>")},
            {QStringLiteral("text/_moz_htmlinfo"), utf16("0,0")},
            {QStringLiteral("text/plain"),
             "Example Domain " + number + "\n\nThis domain is for use in illustrative examples in documents."},
            {QStringLiteral("text/x-moz-url-priv"), utf16("file:///tmp/page.html")}};
        if (!take_sample(state, capture.offer_and_wait(offer, owners), latencies, "selection not committed"))
            return reap(owners);
    }
    reap(owners);
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
}
BENCHMARK(BM_FirefoxHtmlToCommitted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// The 4K screenshot as a JPEG offered alone (xclip: TARGETS and image/jpeg), converted to PNG
// on capture; each copy one pixel apart.
void BM_JpegScreenshotCopyToCommitted(benchmark::State& state) {
    const QImage screenshot = QImage::fromData(screenshot_png(), "PNG");
    std::vector<QByteArray> copies;
    for (benchmark::IterationCount i = 0; i < state.max_iterations; ++i) {
        QImage image = screenshot.copy();
        image.setPixel(int(i), 0, qRgb(int(i) % 256, 7, 9));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        copies.push_back(jpeg);
    }
    Capture capture;
    std::vector<double> latencies;
    size_t n = 0;
    for (auto _ : state) {
        if (!take_sample(state, capture.copy_and_wait(copies[n++], QStringLiteral("image/jpeg")), latencies,
                         "image not committed"))
            return;
    }
    state.counters["jpeg_MiB"] = double(copies.front().size()) / (1024.0 * 1024.0);
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
}
BENCHMARK(BM_JpegScreenshotCopyToCommitted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The editor writes to the same clipboard capture reads, outside the self-copy guard, so the
// edit comes back as a new row. Each round edits a fresh copy of the screenshot, one pixel
// apart, so no copy repeats an earlier one.
void BM_EditorCopyToCommitted(benchmark::State& state) {
    const QImage screenshot = QImage::fromData(screenshot_png(), "PNG");
    Capture capture;
    WindowsShareService shares(share_sheet());
    ImageShareExecutor share_worker(app_paths());
    std::vector<double> latencies;
    int n = 0;
    for (auto _ : state) {
        QImage edited = screenshot.copy();
        edited.setPixel(n % 3840, 0, qRgb(n % 256, 7, 9));
        ++n;
        ImageEditorWindow window(edited, ImageEditorServices{*capture.clipboard, shares, share_worker});
        window.show();
        QCoreApplication::processEvents();
        auto* copy = window.findChild<QPushButton*>(QStringLiteral("imageEditorCopy"));
        const int before = capture.committed;
        const SteadyClock::time_point clicked = SteadyClock::now();
        copy->click();
        if (!capture.wait_for_commit(before, 20000)) {
            state.SkipWithError("edit not committed");
            return;
        }
        const SteadyClock::time_point at{SteadyClock::duration(capture.committed_at.load())};
        const double ms = std::chrono::duration<double, std::milli>(at - clicked).count();
        latencies.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["median_ms"] = percentile(latencies, 0.5);
}
BENCHMARK(BM_EditorCopyToCommitted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], OWN_ARG) == 0)
        return own_clipboard_with(argc, argv);
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        std::fprintf(stderr, "bench_capture needs an X display (run it under scripts/xvfb-session)\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
