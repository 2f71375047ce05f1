// The help window (run under scripts/xvfb-session): building it, which the program does
// ahead of time 800 ms after start, and opening the built window, which is what the user
// waits for: shown, painted and exposed by the window manager (beside an empty dialog of the
// same size for comparison), then a search that filters the topics as a keystroke does.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWindow>

#include <memory>

#include "platform/fake/fake_clipboard.h"
#include "ui/help/help_window.h"
#include "ui/kit/styles.h"
#include "utils/paths.h"
#include "utils/translator.h"

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

void settle_help_bench() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void BM_BuildHelpWindow(benchmark::State& state) {
    FakeClipboard clipboard;
    for (auto _ : state) {
        auto help = std::make_unique<HelpWindow>(clipboard, [](const QString&) {});
        benchmark::DoNotOptimize(help.get());
        state.PauseTiming();
        help.reset();
        settle_help_bench();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildHelpWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenBuiltHelpWindow(benchmark::State& state) {
    FakeClipboard clipboard;
    for (auto _ : state) {
        state.PauseTiming();
        auto help = std::make_unique<HelpWindow>(clipboard, [](const QString&) {});
        settle_help_bench();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        help->show();
        help->repaint();
        while (!help->windowHandle()->isExposed() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        help.reset();
        settle_help_bench();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenBuiltHelpWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// For comparison: what the window manager and the X server alone take to show an empty
// dialog of the same size.
void BM_OpenEmptyDialog(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = std::make_unique<QDialog>();
        dialog->resize(900, 720);
        settle_help_bench();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        dialog->show();
        dialog->repaint();
        while (!dialog->windowHandle()->isExposed() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        dialog.reset();
        settle_help_bench();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenEmptyDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SearchKeystroke(benchmark::State& state) {
    FakeClipboard clipboard;
    HelpWindow help(clipboard, [](const QString&) {});
    help.show();
    settle_help_bench();
    const QStringList queries = {u"c"_s, u"ct"_s, u"ctrl"_s, u"ctrl+z"_s, u""_s};
    int next = 0;
    for (auto _ : state) {
        help.search_box()->setText(queries[next++ % queries.size()]);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setStyleSheet(styles::tooltip_style());
    i18n::init(paths::locale_dir(), u"en"_s);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
