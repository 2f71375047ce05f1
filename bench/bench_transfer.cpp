// Export and import as the settings window runs them: 10 000 text items (a fifth of them
// tagged) as history JSON and CSV, and 100 pictures of about 1 MB as favorites; and the import
// of a 300 MiB file that is one single value, CSV and JSON, which no item can hold. Each
// import goes into an empty database. Peak memory is the most heap in use during the
// operation, above what was in use when it began, sampled every 5 ms; the oversized imports
// also give the rise of the resident high-water mark.

#include "core/store/data_transfer.h"
#include "core/store/database.h"
#include "utils/config_manager.h"
#include "utils/image_bytes.h"
#include "utils/manual_clock.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "peak_memory.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <thread>

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;
using Operation = std::function<TransferOutcome(Database&, const QString&)>;

const QDateTime NOW = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
constexpr int ITEMS = 10000;
constexpr int IMAGES = 100;

const QStringList WORDS = {u"copy"_s,   u"editor"_s, u"window"_s,  u"table"_s,  u"server"_s,
                           u"client"_s, u"budget"_s, u"invoice"_s, u"street"_s, u"draft"_s};

// uordblks counts bytes in use inside malloc's arenas, hblkhd those in blocks mapped on their own.
// Large buffers usually land in the second group, so leaving it out would miss much of what a
// picture takes.
qint64 heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// Takes the heap in use as baseline when constructed, then polls it from its own thread until
// stopped. Build it right before the measured step, so that earlier allocations stay out of the
// figure. A spike between two polls can go unseen.
class PeakSampler {
public:
    PeakSampler() : baseline_(heap_in_use()), peak_(baseline_) {
        thread_ = std::thread([this] {
            while (!done_) {
                // Load, compare and store are not one atomic step. That is enough here because
                // this thread is the single writer and stop_mb() reads peak_ after the join.
                peak_ = std::max(peak_.load(), heap_in_use());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~PeakSampler() { stop(); }
    // The extra reading after the join counts memory still held at the end. peak_ starts at the
    // baseline, so the result cannot be negative: a baseline of 100 MiB and a peak of 148 MiB give
    // 48.0.
    double stop_mb() {
        stop();
        return double(std::max(peak_.load(), heap_in_use()) - baseline_) / 1048576.0;
    }

private:
    // After stop_mb() the destructor calls this again, finds the thread no longer joinable and
    // does nothing. Destroying a joinable std::thread would end the program. The join may wait out
    // a 5 ms sleep, so callers read their clock first.
    void stop() {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // Must stay declared ahead of peak_, whose initializer reads it.
    const qint64 baseline_;
    std::atomic<qint64> peak_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// dir has to be the first member: the settings and the databases take their paths from it, and as
// the last one destroyed it removes the folder.
struct Store {
    QTemporaryDir dir;
    ConfigManager settings{dir.filePath(u"config.json"_s), dir.filePath(u"defaults.json"_s)};
    ManualClock clock{NOW};
    int serial = 0;

    Store() { settings.set(u"history_max_items"_s, 100000); }

    std::unique_ptr<Database> open(const QString& name) {
        auto db = std::make_unique<Database>(dir.filePath(name), settings, clock);
        db->init_db();
        return db;
    }
    // The counter rises before use, giving fresh-1.db, then fresh-2.db; a repeated name would open
    // a database that already holds an earlier import.
    std::unique_ptr<Database> fresh() { return open(u"fresh-%1.db"_s.arg(++serial)); }
};

Store& store() {
    static Store instance;
    return instance;
}

// Filled at the first call and reused afterwards, outside the timed part. The lambda calls store()
// before db is complete, so at exit the database is destroyed ahead of the Store and its folder.
Database& history_source() {
    static const std::unique_ptr<Database> db = [] {
        auto db = store().open(u"history.db"_s);
        std::mt19937_64 random(7);
        QList<qint64> tags;
        for (int t = 0; t < 10; ++t)
            tags.append(db->create_tag(u"tag %1"_s.arg(t)));
        for (int i = 0; i < ITEMS; ++i) {
            QString text = u"item %1 "_s.arg(i);
            // Aims at 50 to 349 characters. Whole words are added and nothing is cut, so a text
            // can run over by up to 7: at 348 of 349, "invoice " makes it 356.
            const int length = 50 + int(random() % 300);
            while (text.size() < length)
                text += WORDS.at(int(random() % WORDS.size())) + u' ';
            AddItemOptions o;
            o.content_text = text;
            const qint64 id = *db->add_item(u"text"_s, text.toUtf8().size(), o);
            // Four of the ten tags get used, since i % 10 is 0 or 5 here: item 0 gets tags 0 and
            // 3, item 5 gets tags 5 and 8, item 10 again 0 and 3.
            if (i % 5 == 0)
                db->set_entity_tags(EntityKind::History, id, {tags.at(i % 10), tags.at((i + 3) % 10)});
            store().clock.advance_secs(1);
        }
        return db;
    }();
    return *db;
}

Database& favorites_source() {
    static const std::unique_ptr<Database> db = [] {
        auto db = store().open(u"favorites.db"_s);
        std::mt19937_64 random(11);
        for (int i = 0; i < IMAGES; ++i) {
            // Noise does not compress: 512 x 512 pixels make a PNG of about 1 MB.
            QImage image(512, 512, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    line[x] = quint32(random()) | 0xFF000000u;
            }
            const QByteArray png = encode_image(image, "PNG");
            db->add_favorite({{u"content_type"_s, u"image"_s},
                              {u"content_blob"_s, png},
                              {u"size_bytes"_s, png.size()}});
        }
        return db;
    }();
    return *db;
}

// UseManualTime() makes the library take its time from SetIterationTime(), so this has to run in
// every iteration. Counters are assigned, not summed: after three iterations peak_MB shows the
// last one, while the time is the mean.
void report(benchmark::State& state, double seconds, double peak_mb, int count, qint64 file_bytes) {
    state.SetIterationTime(seconds);
    state.counters["peak_MB"] = peak_mb;
    state.counters["records"] = count;
    state.counters["file_MB"] = double(file_bytes) / 1048576.0;
}

void run_export(benchmark::State& state, Database& db, const Operation& operation,
                const QString& name) {
    const QString path = store().dir.filePath(name);
    for (auto _ : state) {
        PeakSampler sampler;
        // The clock starts after the sampler and is read before stop_mb(), so neither starting nor
        // joining the sampling thread counts as export time.
        const auto start = Clock::now();
        const TransferOutcome out = operation(db, path);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        report(state, seconds, sampler.stop_mb(), out.count, QFileInfo(path).size());
    }
}

void run_import(benchmark::State& state, Database& source, const Operation& exporter,
                const Operation& importer, const QString& name) {
    const QString path = store().dir.filePath(name);
    // Written once, ahead of the loop, so the cost of making the input stays out of the results.
    exporter(source, path);
    for (auto _ : state) {
        // Opened before the sampler and the clock, so creating the database adds to neither the
        // time nor the peak.
        std::unique_ptr<Database> target = store().fresh();
        PeakSampler sampler;
        const auto start = Clock::now();
        const TransferOutcome out = importer(*target, path);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        report(state, seconds, sampler.stop_mb(), out.count, QFileInfo(path).size());
    }
}

// A history file of 300 MiB whose one record holds one text of all of it but a few bytes.
QString oversized_file(bool csv) {
    const QString path = store().dir.filePath(csv ? u"oversized.csv"_s : u"oversized.json"_s);
    if (QFileInfo::exists(path))
        return path;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // Leaves the quoted value open until the write after the loop closes it. 300 chunks of 1 048
    // 576 bytes plus 18 bytes of framing make the CSV 314 572 818 bytes; the JSON has 33 bytes of
    // framing.
    file.write(csv ? "content_text\r\n\"" : "{\"items\": [{\"content_text\": \"");
    const QByteArray chunk(1048576, 'a');
    for (int i = 0; i < 300; ++i)
        file.write(chunk);
    file.write(csv ? "\"\r\n" : "\"}]}");
    return path;
}

void run_oversized_import(benchmark::State& state, bool csv, const Operation& importer) {
    const QString path = oversized_file(csv);
    for (auto _ : state) {
        std::unique_ptr<Database> target = store().fresh();
        // The kernel keeps this mark itself, so it also catches spikes that fall between the
        // sampler's polls.
        const bench::PeakMemory resident;
        PeakSampler sampler;
        const auto start = Clock::now();
        const TransferOutcome out = importer(*target, path);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        report(state, seconds, sampler.stop_mb(), out.count, QFileInfo(path).size());
        state.counters["rss_peak_MB"] = resident.rise_mib();
        state.SetLabel(out.message.toStdString());
    }
}

void BM_ExportHistoryJson(benchmark::State& state) {
    run_export(state, history_source(), export_json, u"history.json"_s);
}
void BM_ExportHistoryCsv(benchmark::State& state) {
    run_export(state, history_source(), export_csv, u"history.csv"_s);
}
// The history imports without an auto-delete age to count against.
TransferOutcome import_history_json(Database& db, const QString& path) {
    return import_json(db, path);
}
TransferOutcome import_history_csv(Database& db, const QString& path) {
    return import_csv(db, path);
}

void BM_ImportHistoryJson(benchmark::State& state) {
    run_import(state, history_source(), export_json, import_history_json, u"history-in.json"_s);
}
void BM_ImportHistoryCsv(benchmark::State& state) {
    run_import(state, history_source(), export_csv, import_history_csv, u"history-in.csv"_s);
}
void BM_ExportFavoriteImages(benchmark::State& state) {
    run_export(state, favorites_source(), export_favorites_json, u"favorites.json"_s);
}
void BM_ImportFavoriteImages(benchmark::State& state) {
    run_import(state, favorites_source(), export_favorites_json, import_favorites_json,
               u"favorites-in.json"_s);
}

void BM_ImportOversizedCsv(benchmark::State& state) {
    run_oversized_import(state, true, import_history_csv);
}
void BM_ImportOversizedJson(benchmark::State& state) {
    run_oversized_import(state, false, import_history_json);
}

}  // namespace

// A fixed count keeps the library from repeating until its minimum time is reached; for imports,
// further passes would leave more databases in the folder.
BENCHMARK(BM_ExportHistoryJson)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportHistoryCsv)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportHistoryJson)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportHistoryCsv)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFavoriteImages)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFavoriteImages)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportOversizedCsv)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportOversizedJson)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Removes Qt's own options from argc and argv; benchmark::Initialize() then removes its own,
    // and whatever remains ends the run with 1.
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"database.debug=false\nexporter.info=false"_s);
    i18n::init(paths::locale_dir(), u"en"_s);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
