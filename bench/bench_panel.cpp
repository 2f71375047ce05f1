// The panel on a real X display (run under scripts/xvfb-session): from show_window() to the
// X window being mapped, outside-click watch start included, and the synchronous cost of
// the call itself; the part of a hotkey press that is ours.

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>

#include "core/stack/clipboard_stack.h"
#include "support/panel_harness.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/translator.h"

using namespace quarlo;

namespace {

QuarloClipboardWindow* g_panel = nullptr;
// A connection apart from Qt's own, so the window's state is asked of the X server and not taken
// from what Qt believes.
xcb_connection_t* g_x = nullptr;

// Makes one round trip to the server. The panel has a windowHandle() only once its native window
// exists, so show_window() must have been called before. No reply counts as not mapped.
bool viewable() {
    const auto window = xcb_window_t(g_panel->windowHandle()->winId());
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(g_x, xcb_get_window_attributes(g_x, window), nullptr);
    const bool mapped = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    // The caller owns an xcb reply; free() accepts the null one too.
    free(reply);
    return mapped;
}

bool wait_until(bool mapped) {
    QElapsedTimer waited;
    waited.start();
    while (viewable() != mapped) {
        if (waited.elapsed() > 5000)
            return false;
        // Showing and hiding go on in Qt's event loop, so events are handled between two queries,
        // for about 1 ms at a time.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void BM_ShowWindowToMapped(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        g_panel->show_window();
        if (!wait_until(true))
            state.SkipWithError("panel not mapped");
        // Taken before the panel is hidden, so hiding is not part of the time.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        g_panel->hide_window();
        // The next show must start from an unmapped window: were this one still mapped,
        // wait_until(true) would return at once and the time would be too short.
        if (!wait_until(false))
            state.SkipWithError("panel not unmapped");
    }
}
// Twenty single presses, reported as mean, median and spread.
BENCHMARK(BM_ShowWindowToMapped)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

// Times the call alone. The waits that follow are untimed and bring the window to a known state
// before the next step.
void BM_ShowWindowCall(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        g_panel->show_window();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        wait_until(true);
        g_panel->hide_window();
        wait_until(false);
    }
}
BENCHMARK(BM_ShowWindowCall)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Asks Qt which platform it really loaded, hence after QApplication. Ends with 0, so a run
    // without an X display does not count as failed.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        std::fprintf(stderr,
                     "bench_panel needs an X display (run it under scripts/xvfb-session)\n");
        return 0;
    }
    QTemporaryDir dir;
    ConfigManager settings(dir.filePath(QStringLiteral("config.json")),
                           dir.filePath(QStringLiteral("install_defaults.json")));
    // The panel is built over a Stack; this one pastes nowhere.
    test::PanelHarness harness(dir.filePath(QStringLiteral("stack")), settings, nullptr);
    i18n::init(paths::locale_dir(), QStringLiteral("en"));
    // A null name means the display given by DISPLAY.
    g_x = xcb_connect(nullptr, nullptr);
    {
        QuarloClipboardWindow& panel = harness.build_panel({.pointer_watches = create_pointer_watch});
        g_panel = &panel;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_panel = nullptr;
    }
    harness.drop_panel();
    xcb_disconnect(g_x);
    return 0;
}
