// The Stack drawer (run under scripts/xvfb-session): one rebuild of a shown Stack page of
// 1 000 and 10 000 entries, every tenth an image whose thumbnail is already cached, with the
// work the event loop does after it (deleting the old rows, laying out the new ones); 2 000
// adds in one event-loop turn with the rebuilds they cause; and a refresh of the Profiles page
// with 30 profiles, 10 of them holding 100 file entries and a 50 MB snapshot, with the peak
// memory it takes (and, for comparison, the same cards built by reading whole profiles).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <memory>

#include "core/capture/payload_writer.h"
#include "core/capture/self_copy_guard.h"
#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "core/store/stack_profile_file.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_foreground_window.h"
#include "platform/fake/fake_input_synth.h"
#include "ui/kit/styles.h"
#include "ui/stack/stack_drawer.h"
#include "ui/stack/stack_preview_cache.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"
#include "utils/paths.h"
#include "utils/translator.h"

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// A fixed time, so runs don't depend on the day's date. The entries made by fill() are stamped
// 11:00 to 11:59 on the same day, so they all lie within the hour before it.
const QDateTime DRAWER_BENCH_NOW = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// The hue moves 37 degrees per step of i. fill() asks for i = 9, 19, 29 and so on, which gives
// hues 333, 343, 353, 3: ten degrees apart, so the pictures repeat after 36 images.
QByteArray bench_png(int i) {
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Resident memory now and at its peak since the peak was last reset, in MiB.
double status_mib(const char* field) {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:    2048 kB" loses its field name and padding, and its first word,
    // 2048 KiB, becomes 2.0 MiB. The caller passes the name with its colon.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    // A size can't be negative, so -1 marks a field or file that could not be read.
    return -1;
}

// Writing 5 to clear_refs makes Linux set VmHWM back to the current resident size. If the file
// can't be opened nothing happens, and VmHWM still holds the earlier peak of the process.
void reset_peak_memory() {
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Member order matters: the directory comes first because the settings, database and paths take
// their file names from it, and the stack and drawer come last because they use the members above.
// Destruction runs in reverse, so the drawer goes before its stack, and the directory goes last.
struct DrawerBench {
    QTemporaryDir dir;
    ConfigManager settings{dir.filePath(u"config.json"_s), dir.filePath(u"defaults.json"_s)};
    ManualClock clock{DRAWER_BENCH_NOW};
    Database db{dir.filePath(u"data.db"_s), settings, clock};
    FakeClipboard clipboard;
    SelfCopyGuard guard;
    FakeAppPaths paths{dir.filePath(u"paths"_s)};
    PayloadWriter writer{clipboard, guard, paths};
    FakeForegroundWindow windows;
    FakeInputSynth input;
    std::unique_ptr<ClipboardStack> stack;
    std::unique_ptr<StackDrawer> drawer;

    DrawerBench() {
        db.init_db();
        // No database here: the entries of the Stack page benchmarks live in the stack alone.
        stack = std::make_unique<ClipboardStack>(nullptr, ClipboardStack::Services{writer, clipboard, windows, input, paths, settings});
        drawer = std::make_unique<StackDrawer>(*stack, settings);
        drawer->setWindowFlag(Qt::Window);
        drawer->resize(StackDrawer::WIDTH, 760);
    }
    // The last digit of i picks the kind: 9 is an image, 4 a link, the rest text. 1 000 entries
    // give 100 images, 100 links and 800 texts.
    void fill(int entries) {
        QList<Record> items;
        items.reserve(entries);
        for (int i = 0; i < entries; ++i) {
            // Ids start at 1. The minute is i modulo 60, padded to two digits: entry 65 is stamped
            // 11:05.
            Record item{{record::ID, qint64(i + 1)}, {record::SOURCE_APP, u"Editor"_s},
                        {record::CREATED_AT, u"2024-05-01T11:%1:00Z"_s.arg(i % 60, 2, 10, QLatin1Char('0'))}};
            if (i % 10 == 9) {
                item.insert(record::CONTENT_TYPE, u"image"_s);
                item.insert(record::CONTENT_BLOB, bench_png(i));
            } else {
                item.insert(record::CONTENT_TYPE, i % 10 == 4 ? u"link"_s : u"text"_s);
                item.insert(record::CONTENT_TEXT, u"entry %1: a line of text about as long as a short sentence."_s.arg(i));
            }
            items.append(item);
        }
        stack->add_many(items, u"manual"_s);
    }
    // Does what a running event loop would do after a rebuild. processEvents() leaves
    // deleteLater() deletions alone, so these are sent explicitly first. Handling events can post
    // further deletions and layouts, hence several rounds.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
};

void BM_RebuildStackPage(benchmark::State& state) {
    DrawerBench bench;
    bench.fill(int(state.range(0)));
    bench.drawer->show();
    bench.drawer->refresh();
    // Every thumbnail decoded and cached before the timing starts.
    while (bench.drawer->preview_cache().pending() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Clears the rows and layouts left by the set-up, so the first timed round doesn't pay for
    // them.
    bench.settle();
    double after_ms = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bench.drawer->refresh();
        // One timer covers both parts. If refresh() returns at 12 ms and settle() at 20 ms, the
        // iteration counts as 12 ms and 8 ms go to after_ms.
        const qint64 rebuild_ns = timer.nsecsElapsed();
        bench.settle();
        after_ms += double(timer.nsecsElapsed() - rebuild_ns) / 1e6;
        state.SetIterationTime(double(rebuild_ns) / 1e9);
    }
    state.counters["then_event_loop_ms"] = after_ms / double(state.iterations());
    state.counters["cached_thumbnails"] = bench.drawer->preview_cache().size();
}
BENCHMARK(BM_RebuildStackPage)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The adds run without returning to the event loop, then settle() lets the deferred work happen. A
// new bench per iteration keeps the stack from starting with the previous round's entries.
void BM_AddsInOneTurn(benchmark::State& state) {
    const int adds = int(state.range(0));
    int rebuilds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DrawerBench bench;
        bench.drawer->show();
        bench.settle();
        // Read after the drawer was shown and settled, so rebuilds caused by showing it are not
        // counted.
        const int before = bench.drawer->rebuild_count();
        state.ResumeTiming();
        for (int i = 0; i < adds; ++i)
            bench.stack->add(Record{{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"added %1"_s.arg(i)}}, u"manual"_s);
        bench.settle();
        state.PauseTiming();
        // Covers rebuilds made during the adds as well as those that waited for the event loop. It
        // is overwritten per iteration, so the counter reports the last one.
        rebuilds = bench.drawer->rebuild_count() - before;
        state.ResumeTiming();
    }
    state.counters["rebuilds"] = rebuilds;
}
BENCHMARK(BM_AddsInOneTurn)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 30 profiles; every third holds 99 path-only file entries and one with a 50 MB snapshot.
struct ProfilesBench : DrawerBench {
    ProfilesBench() {
        // QByteArray shares its data implicitly, so putting the snapshot into ten records does not
        // copy the 50 MB.
        const QByteArray snapshot(50 * 1024 * 1024, '\x5a');
        for (int p = 0; p < 30; ++p) {
            QList<Record> items;
            // p = 0, 3, ... 27 are the ten file profiles; the other twenty get five short texts.
            if (p % 3 == 0) {
                // Nothing here creates these files, so their paths lead nowhere.
                for (int f = 0; f < 99; ++f)
                    items.append(Record{{record::CONTENT_TYPE, u"filepath"_s},
                                        {record::CONTENT_TEXT, dir.filePath(u"files/p%1/f%2.txt"_s.arg(p).arg(f))}});
                items.append(Record{{record::CONTENT_TYPE, u"filepath"_s},
                                    {record::CONTENT_TEXT, u"/snap/archive.txt"_s},
                                    {record::CONTENT_BLOB, snapshot}});
            } else {
                for (int t = 0; t < 5; ++t)
                    items.append(Record{{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"text %1"_s.arg(t)}});
            }
            StackProfileOptions options;
            options.embed_file_snapshots = true;
            options.description = u"Profile number %1"_s.arg(p);
            db.create_stack_profile(u"Profile %1"_s.arg(p), items, options);
        }
        // This stack gets the database, unlike the base's, since the profiles were written there.
        stack = std::make_unique<ClipboardStack>(&db, ClipboardStack::Services{writer, clipboard, windows, input, paths, settings});
        drawer = std::make_unique<StackDrawer>(*stack, settings);
        drawer->setWindowFlag(Qt::Window);
        drawer->resize(StackDrawer::WIDTH, 760);
        drawer->show();
        // The first build of the page happens here and is settled, outside the timing.
        drawer->show_profiles_page();
        settle();
    }
};

// Built on the first call, when main() already has its QApplication, and shared by both profile
// benchmarks so the large store is written once. It is never deleted: a static destructor would
// destroy widgets after the QApplication is gone.
ProfilesBench& profiles_bench() {
    static ProfilesBench* bench = new ProfilesBench;
    return *bench;
}

void BM_RefreshProfilesPage(benchmark::State& state) {
    ProfilesBench& bench = profiles_bench();
    double peak = 0;
    for (auto _ : state) {
        // Frees the cards of the previous refresh before the baseline is read, so they don't blur
        // the growth.
        bench.settle();
        const double before = status_mib("VmRSS:");
        // The baseline is read first, then the peak is reset: 200 MiB before and a peak of 230 MiB
        // make a growth of 30. The largest growth of all iterations is reported.
        reset_peak_memory();
        QElapsedTimer timer;
        timer.start();
        bench.drawer->refresh_profiles();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        peak = std::max(peak, status_mib("VmHWM:") - before);
    }
    state.counters["peak_rss_growth_mib"] = peak;
}
BENCHMARK(BM_RefreshProfilesPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// What reading each file profile whole would cost (the snapshot bytes included).
void BM_MissingFilesFromWholeProfiles(benchmark::State& state) {
    ProfilesBench& bench = profiles_bench();
    double peak = 0;
    for (auto _ : state) {
        const double before = status_mib("VmRSS:");
        reset_peak_memory();
        QElapsedTimer timer;
        timer.start();
        qsizetype missing = 0;
        for (const Record& row : bench.db.list_stack_profiles()) {
            // The text profiles are passed over before their contents are read.
            if (row.value(u"file_count"_s).toLongLong() == 0)
                continue;
            // Declared inside the loop, so one profile's snapshot is released before the next
            // profile is read.
            QList<Record> items;
            for (const QVariant& item : bench.db.get_stack_profile(row.value(record::ID).toLongLong())->value(u"items"_s).toList())
                items.append(item.toMap());
            missing += missing_profile_files(items).size();
        }
        benchmark::DoNotOptimize(missing);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        peak = std::max(peak, status_mib("VmHWM:") - before);
    }
    state.counters["peak_rss_growth_mib"] = peak;
}
BENCHMARK(BM_MissingFilesFromWholeProfiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the benchmarks, which create widgets. It also removes Qt's own arguments,
    // leaving the others for the benchmark library.
    QApplication app(argc, argv);
    // As the program runs: with its application-wide tooltip style sheet.
    app.setStyleSheet(styles::tooltip_style());
    i18n::init(paths::locale_dir(), u"en"_s);
    // Log lines written during a benchmark would be timed with it.
    QLoggingCategory::setFilterRules(u"database.debug=false\ndatabase.info=false\nclipboard_stack.info=false"_s);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
