// File-selection snapshots: building the archive of 1 000 small files and of one 50 MB file,
// and restoring each. Besides time, each run reports how far the process's resident memory
// rose above where it stood before the operation ("peak_rss_MB"), and the archive size.

#include "core/capture/file_snapshot.h"
#include "core/capture/file_snapshot_extract.h"
#include "sample_content.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include <malloc.h>
#include <sys/resource.h>

using namespace quarlo;
using quarlo::bench::text_like;

namespace {

constexpr qint64 MIB = 1048576;
constexpr qint64 LIMIT = 150 * MIB;  // the largest limit the settings offer

// Resident set size and its high-water mark from /proc, in kB.
qint64 status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon ends the name, so a field that merely starts with the same letters does not match.
    // `stoll` then skips the padding after it and stops at the unit.
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size()));
    }
    // A field that is absent, or a file that cannot be opened, gives -1.
    return -1;
}

// Writing 5 to clear_refs resets the high-water mark, so each run measures its own peak. Free
// memory the allocator still holds is handed back first, or reusing it would hide the rise.
bool reset_peak() {
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    // The stream buffers the write, so a refusal by the kernel shows only once `flush` has run.
    clear << "5";
    return bool(clear.flush());
}

// Measures from construction to `rise_mb`, so it must be created right before the operation. The
// members' declaration order matters: `resettable_` comes first, so the trim and reset happen
// before the baseline is read.
class PeakMemory {
public:
    PeakMemory() : resettable_(reset_peak()), before_kb_(status_kb("VmRSS")) {
        if (!resettable_) {
            // Without a reset the only peak is the process's lifetime maximum, in kB on Linux.
            // Taking it as the baseline too means only growth beyond all earlier peaks counts, and
            // a run that stays below them reports 0.
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            before_kb_ = usage.ru_maxrss;
        }
    }
    double rise_mb() const {
        qint64 peak = status_kb("VmHWM");
        if (!resettable_) {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            peak = usage.ru_maxrss;
        }
        // From kB to MiB: a baseline of 20480 and a peak of 71680 give 50.0. The clamp keeps a
        // failed read of -1 from turning into a negative rise.
        return double(std::max<qint64>(0, peak - before_kb_)) / 1024.0;
    }

private:
    bool resettable_;
    qint64 before_kb_;
};

void write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

// Made once and shared by the four benchmarks. The two snapshots stay in memory throughout, so
// they belong to each baseline and not to the rise.
struct Fixtures {
    QTemporaryDir dir;
    QString small_folder;
    QString large_file;
    QByteArray small_snapshot;
    QByteArray large_snapshot;

    Fixtures() {
        small_folder = dir.filePath(QStringLiteral("small"));
        for (int i = 0; i < 1000; ++i) {
            // Fifty files in each of 20 folders, sized from 512 to 4095 bytes: file 100 goes to
            // sub0 with 512 + 3700 % 3584 = 628 bytes.
            write_file(QStringLiteral("%1/sub%2/file%3.txt").arg(small_folder).arg(i % 20).arg(i),
                       text_like(512 + (i * 37) % 3584, quint32(i + 1)));
        }
        large_file = dir.filePath(QStringLiteral("large.bin"));
        write_file(large_file, text_like(50 * 1000 * 1000, 7));
        small_snapshot = create_file_snapshot({small_folder}, LIMIT).bytes;
        large_snapshot = create_file_snapshot({large_file}, LIMIT).bytes;
    }
};

Fixtures& fixtures() {
    // Built on the first call, which happens while a benchmark evaluates its argument, before the
    // timed loop starts.
    static Fixtures f;
    return f;
}

void run_snapshot(benchmark::State& state, const QString& path) {
    double peak = 0;
    qint64 archive = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        const FileSnapshot snap = create_file_snapshot({path}, LIMIT);
        peak = std::max(peak, memory.rise_mb());
        if (!snap.captured)
            state.SkipWithError("snapshot not taken");
        archive = snap.bytes.size();
        // `SetBytesProcessed` replaces the stored value, so the earlier total is added back in.
        state.SetBytesProcessed(state.bytes_processed() + snap.total_size);
    }
    state.counters["peak_rss_MB"] = peak;
    state.counters["archive_MB"] = double(archive) / MIB;
}

void run_extract(benchmark::State& state, const QByteArray& blob) {
    double peak = 0;
    for (auto _ : state) {
        // Creating and deleting the target folder stays outside the timing, and each pass extracts
        // into an empty folder.
        state.PauseTiming();
        QTemporaryDir target;
        state.ResumeTiming();
        const PeakMemory memory;
        try {
            benchmark::DoNotOptimize(extract_file_snapshot(blob, target.path()));
        } catch (const FileSnapshotError& e) {
            state.SkipWithError(e.what());
        }
        peak = std::max(peak, memory.rise_mb());
        state.PauseTiming();
        // Removed here, while paused, because the destructor runs after timing has resumed.
        target.remove();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = peak;
    state.counters["archive_MB"] = double(blob.size()) / MIB;
}

void BM_SnapshotThousandSmallFiles(benchmark::State& state) {
    run_snapshot(state, fixtures().small_folder);
}
BENCHMARK(BM_SnapshotThousandSmallFiles)->Unit(benchmark::kMillisecond);

void BM_SnapshotOneLargeFile(benchmark::State& state) {
    run_snapshot(state, fixtures().large_file);
}
BENCHMARK(BM_SnapshotOneLargeFile)->Unit(benchmark::kMillisecond);

void BM_ExtractThousandSmallFiles(benchmark::State& state) {
    run_extract(state, fixtures().small_snapshot);
}
BENCHMARK(BM_ExtractThousandSmallFiles)->Unit(benchmark::kMillisecond);

void BM_ExtractOneLargeFile(benchmark::State& state) {
    run_extract(state, fixtures().large_snapshot);
}
BENCHMARK(BM_ExtractOneLargeFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
