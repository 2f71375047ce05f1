// The Clipboard Stack's work on the interface thread and on its save worker, for queues of
// 100 and 1 000 entries of which every tenth is a 1 MiB image: restoring the saved session
// at start (interface thread; the store's read alone beside it), one command that records
// its undo snapshot and its undo (interface thread), and one session save (worker thread).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <memory>

#include "core/capture/payload_writer.h"
#include "core/capture/self_copy_guard.h"
#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_foreground_window.h"
#include "platform/fake/fake_input_synth.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime STACK_BENCH_NOW = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// A store holding a saved session of `entries` entries, and the fakes a Stack works through.
struct StackBench {
    QTemporaryDir dir;
    ConfigManager settings{dir.filePath(u"config.json"_s), dir.filePath(u"defaults.json"_s)};
    ManualClock clock{STACK_BENCH_NOW};
    Database db{dir.filePath(u"data.db"_s), settings, clock};
    FakeClipboard clipboard;
    SelfCopyGuard guard;
    FakeAppPaths paths{dir.filePath(u"paths"_s)};
    PayloadWriter writer{clipboard, guard, paths};
    FakeForegroundWindow windows;
    FakeInputSynth input;
    Record snapshot;

    explicit StackBench(int entries) {
        db.init_db();
        const QByteArray image(1 << 20, '\x5a');
        QVariantList list;
        for (int i = 0; i < entries; ++i) {
            Record entry{{record::STACK_ENTITY, u"manual"_s}, {record::STACK_STATE, u"pending"_s}};
            if (i % 10 == 9) {
                entry.insert(record::CONTENT_TYPE, u"image"_s);
                entry.insert(record::CONTENT_BLOB, image);
            } else {
                entry.insert(record::CONTENT_TYPE, u"text"_s);
                entry.insert(record::CONTENT_TEXT, u"entry %1: a line of text about as long as a short sentence or two."_s.arg(i));
            }
            list.append(entry);
        }
        snapshot = {{record::SESSION_ENTRIES, list}, {record::SESSION_INDEX, qint64(0)}};
        db.save_stack_session(snapshot);
    }
    ClipboardStack::Services services() { return {writer, clipboard, windows, input, paths, settings}; }
};

void BM_RestoreSession(benchmark::State& state) {
    StackBench bench(int(state.range(0)));
    for (auto _ : state) {
        ClipboardStack stack(&bench.db, bench.services());
        benchmark::DoNotOptimize(stack.remaining());
        state.PauseTiming();
        stack.shutdown();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RestoreSession)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The store's part of the restore alone.
void BM_LoadSession(benchmark::State& state) {
    StackBench bench(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.db.load_stack_session());
}
BENCHMARK(BM_LoadSession)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The engine without a store, so the timing holds the command alone.
void BM_SkipAndUndo(benchmark::State& state) {
    StackBench bench(int(state.range(0)));
    ClipboardStack stack(nullptr, bench.services());
    QList<Record> items;
    for (const QVariant& entry : bench.snapshot.value(record::SESSION_ENTRIES).toList())
        items.append(entry.toMap());
    stack.add_many(items, u"manual"_s);
    for (int i = 0; i < ClipboardStack::UNDO_LIMIT; ++i)
        stack.restart();
    for (auto _ : state) {
        stack.skip_current();
        stack.undo_last_command();
    }
}
BENCHMARK(BM_SkipAndUndo)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SaveSession(benchmark::State& state) {
    StackBench bench(int(state.range(0)));
    for (auto _ : state)
        bench.db.save_stack_session(bench.snapshot);
}
BENCHMARK(BM_SaveSession)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"*.info=false\n*.debug=false"_s);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
