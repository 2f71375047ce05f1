// The lookup capture makes for every copy on a real X display (run under
// scripts/xvfb-session): the active window, its title, its process and the program's name.

#include "platform/foreground_window.h"

#include <QGuiApplication>
#include <QRasterWindow>
#include <QtTest>

#include <benchmark/benchmark.h>

using namespace quarlo;

namespace {

// Each pass follows the chain from the active window to its title, its process id and the
// program's file name, asking for the window anew each time. main first shows a window of its own
// and waits until it is active, so there is one to find, and then creates the shared lookup
// object.
std::unique_ptr<ForegroundWindow> g_windows;

void BM_SourceOfACopy(benchmark::State& state) {
    for (auto _ : state) {
        const std::optional<WindowId> window = g_windows->active_window();
        if (!window) {
            state.SkipWithError("no active window");
            // The empty optional must not be dereferenced below.
            break;
        }
        benchmark::DoNotOptimize(g_windows->window_title(*window));
        const std::optional<qint64> pid = g_windows->window_process_id(*window);
        // A window without a process id still makes this call, with 0.
        benchmark::DoNotOptimize(g_windows->process_file_name(pid.value_or(0)));
    }
}
BENCHMARK(BM_SourceOfACopy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        std::fprintf(stderr, "bench_input needs an X display (run it under scripts/xvfb-session)\n");
        return 0;
    }
    QRasterWindow window;
    window.setTitle(QStringLiteral("source of the copy"));
    window.show();
    window.requestActivate();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "bench_input: the test window did not become active\n");
        return 1;
    }
    g_windows = create_foreground_window();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Released here, as a global would otherwise outlive the application object.
    g_windows.reset();
    return 0;
}
