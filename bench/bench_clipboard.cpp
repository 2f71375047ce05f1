// Clipboard change notices and reads on a real X display (run under scripts/xvfb-session):
// how long after another program copies the change is seen, and how long an off-thread
// read of the new content takes.

#include "platform/clipboard_access.h"
#include "utils/constants.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <benchmark/benchmark.h>

using namespace quarlo;

namespace {

std::unique_ptr<ClipboardAccess> g_clipboard;

void copy_with_xclip(const QByteArray& bytes) {
    QProcess p;
    p.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    p.waitForStarted();
    p.write(bytes);
    p.closeWriteChannel();
    p.waitForFinished();
}

// From the launch of xclip (about 20 ms of its own start-up) to our change notice.
void BM_ChangeSeenAfterXclipCopy(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        QSignalSpy changed(g_clipboard.get(), &ClipboardAccess::changed);
        QElapsedTimer timer;
        timer.start();
        copy_with_xclip(QByteArray("copy ") + QByteArray::number(++n));
        if (changed.isEmpty() && !changed.wait(5000))
            state.SkipWithError("change not seen");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ChangeSeenAfterXclipCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ReadTextOffThread(benchmark::State& state) {
    copy_with_xclip(QByteArray(state.range(0), 'x'));
    QSignalSpy changed(g_clipboard.get(), &ClipboardAccess::changed);
    changed.wait(2000);
    for (auto _ : state) {
        std::optional<QByteArray> bytes;
        std::unique_ptr<QThread> reader(QThread::create([&bytes] {
            bytes = g_clipboard->open()->data(QStringLiteral("text/plain"), MAX_ITEM_SIZE);
        }));
        reader->start();
        reader->wait();
        if (!bytes || bytes->size() != state.range(0))
            state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_ReadTextOffThread)->Arg(200)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        std::fprintf(stderr, "bench_clipboard needs an X display (run it under scripts/xvfb-session)\n");
        return 0;
    }
    g_clipboard = create_clipboard_access();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_clipboard.reset();
    return 0;
}
