// Copy back of a 60 MB file item whose originals are gone: the first time, when its snapshot
// is restored to disk, and again, when the copy restored before is found intact and offered
// as it is. Both for incompressible content (the archive as large as the file) and for
// text-like content (a third of it).

#include "core/capture/file_snapshot.h"
#include "core/capture/payload_writer.h"
#include "core/capture/self_copy_guard.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_clipboard.h"
#include "sample_content.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace quarlo;

namespace {

constexpr qint64 SIZE = 60 * 1000 * 1000;

// A record whose file no longer exists: the constructor writes the file, archives it and deletes
// it, so the stored path leads nowhere and a copy back has to use the archive. A failed step
// aborts, as timings without a valid archive would mean nothing.
struct Item {
    QTemporaryDir dir;
    Record record;

    explicit Item(bool text) {
        const QString path = dir.filePath(QStringLiteral("report.bin"));
        QFile file(path);
        const QByteArray content = text ? bench::text_like(SIZE, 7) : bench::noise(SIZE);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            std::abort();
        file.close();
        // The limit is 73 400 320 bytes, leaving room for an archive of incompressible content
        // slightly larger than its 60 000 000 byte source.
        const FileSnapshot snapshot = create_file_snapshot({path}, 70 * 1048576);
        if (!snapshot.captured)
            std::abort();
        QFile::remove(path);
        record = {{record::CONTENT_TYPE, QStringLiteral("filepath")},
                  {record::CONTENT_TEXT, path},
                  {record::CONTENT_BLOB, snapshot.bytes}};
    }
};

// The first call builds both items, whichever is asked for; later calls reuse them. Callers fetch
// the item before their loop, which keeps this work out of the timing.
Item& item(bool text) {
    static Item incompressible(false);
    static Item textual(true);
    return text ? textual : incompressible;
}

// Member order matters: the paths need the directory, and the payload writer is built from the
// three members before it.
struct Writer {
    QTemporaryDir dir;
    FakeClipboard clipboard;
    SelfCopyGuard guard;
    FakeAppPaths paths{dir.filePath(QStringLiteral("paths"))};
    PayloadWriter writer{clipboard, guard, paths};
};

void label(benchmark::State& state) {
    const Record& record = item(state.range(0) != 0).record;
    state.SetLabel(state.range(0) ? "text-like" : "incompressible");
    state.counters["archive_MB"] = double(record.value(record::CONTENT_BLOB).toByteArray().size()) / 1e6;
}

void BM_CopyBackFirstTime(benchmark::State& state) {
    const Record& record = item(state.range(0) != 0).record;
    for (auto _ : state) {
        state.PauseTiming();
        // A new Writer has its own empty directory, so no copy from an earlier iteration can be
        // found and the snapshot is restored again.
        auto writer = std::make_unique<Writer>();
        state.ResumeTiming();
        if (!writer->writer.apply_item_to_clipboard(record))
            state.SkipWithError("copy back failed");
        state.PauseTiming();
        // Cleaning up 60 MB on disk stays outside the timing as well.
        writer->writer.restored().remove_all();
        writer.reset();
        state.ResumeTiming();
    }
    label(state);
}
BENCHMARK(BM_CopyBackFirstTime)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CopyBackAgain(benchmark::State& state) {
    const Record& record = item(state.range(0) != 0).record;
    Writer writer;
    // This untimed call leaves the restored copy that the loop then finds; the same Writer must
    // serve throughout.
    if (!writer.writer.apply_item_to_clipboard(record))
        state.SkipWithError("first copy back failed");
    for (auto _ : state) {
        if (!writer.writer.apply_item_to_clipboard(record))
            state.SkipWithError("copy back failed");
    }
    writer.writer.restored().remove_all();
    label(state);
}
BENCHMARK(BM_CopyBackAgain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
