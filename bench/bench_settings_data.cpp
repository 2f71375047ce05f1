// The settings window's data work at 100 000 history rows and 1 000 images: the Storage
// page's statistics (read on the task runner), the first navigation search, which builds
// every page, and Clear All History: the store's delete alone, and the whole clear as the
// entry point runs it through the panel (the delete on the history-write queue, then the
// release and the new query), with the longest turn of the interface thread meanwhile.

#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "core/store/store_routines.h"
#include "core/store/stored_hash.h"
#include "support/panel_harness.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "ui/settings/settings_window.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <vector>

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

const QDateTime NOW = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
constexpr qint64 ROWS = 100000;
constexpr int IMAGES = 1000;
constexpr int IMAGE_BYTES = 40000;

// The filled database file, made once; each clearing works on a copy of it.
struct Template {
    QTemporaryDir dir;
    ConfigManager settings{dir.filePath(u"config.json"_s), dir.filePath(u"defaults.json"_s)};
    ManualClock clock{NOW};
    QString path = dir.filePath(u"filled.db"_s);

    Template() {
        settings.set(u"history_max_items"_s, int(ROWS));
        Database db(path, settings, clock);
        db.init_db();
        std::mt19937_64 random(11);
        db.transaction([&](SqliteConnection& c) {
            SqliteStatement row = c.prepare(
                "INSERT INTO clipboard_items (content_type, content_text, content_blob, source_app, "
                "created_at, updated_at, is_pinned, size_bytes, content_hash) "
                "VALUES (?1, ?2, ?3, 'editor', ?4, ?4, ?5, ?6, ?7)");
            for (qint64 i = 0; i < ROWS; ++i) {
                const bool image = i % (ROWS / IMAGES) == 0;
                const QString time = utc_time_text(NOW.addSecs(i - ROWS));
                if (image) {
                    QByteArray blob(IMAGE_BYTES, '\0');
                    for (char& byte : blob)
                        byte = char(random());
                    row.bind_all(u"image"_s, QVariant(), blob, time, 0, qint64(blob.size()),
                                 stored_hash(content_digest(std::nullopt, blob)));
                } else {
                    const QString text = u"row %1 with some words of a copied sentence %2"_s.arg(i).arg(random());
                    row.bind_all(u"text"_s, text, QVariant(), time, random() % 200 == 0 ? 1 : 0,
                                 qint64(text.toUtf8().size()), stored_hash(content_digest(text, std::nullopt)));
                }
                row.run();
                row.reset();
            }
        });
        db.compact_storage();
        db.close();
    }
};

Template& filled() {
    static Template instance;
    return instance;
}

// A copy of the filled file, opened as the program opens its store.
struct Copy {
    QTemporaryDir dir;
    ConfigManager settings{dir.filePath(u"config.json"_s), dir.filePath(u"defaults.json"_s)};
    ManualClock clock{NOW};
    std::unique_ptr<Database> db;

    Copy() {
        const QString path = dir.filePath(u"data.db"_s);
        QFile::copy(filled().path, path);
        settings.set(u"history_max_items"_s, int(ROWS));
        db = std::make_unique<Database>(path, settings, clock);
        db->init_db();
    }
};

void report(benchmark::State& state, std::vector<double> millis, const char* name) {
    std::sort(millis.begin(), millis.end());
    state.counters[std::string(name) + "_median_ms"] = millis[millis.size() / 2];
    state.counters[std::string(name) + "_max_ms"] = millis.back();
}

void BM_StorageStats(benchmark::State& state) {
    Copy copy;
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(copy.db->storage_stats());
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    report(state, millis, "stats");
}
BENCHMARK(BM_StorageStats)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first non-empty query builds every page but Supporters; the data pages read the store.
void BM_FirstNavigationSearch(benchmark::State& state) {
    Copy copy;
    std::vector<double> millis;
    for (auto _ : state) {
        SettingsServices services;
        services.db = copy.db.get();
        services.settings = &copy.settings;
        services.supporters.url = QString();
        services.supporters.cache_file = copy.dir.filePath(u"supporters_cache.json"_s);
        SettingsWindow window({}, services);
        const auto start = Clock::now();
        window.search_box()->setText(u"z"_s);
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    report(state, millis, "search");
}
BENCHMARK(BM_FirstNavigationSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

// The store's delete of every unpinned row in one call: what the history-write worker spends.
void BM_ClearUnpinnedStoreCall(benchmark::State& state) {
    std::vector<double> millis;
    for (auto _ : state) {
        Copy copy;
        const auto start = Clock::now();
        const DeletionSummary summary = copy.db->clear_unpinned_detailed();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        millis.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        if (summary.count < ROWS * 9 / 10)
            state.SkipWithError("too few rows removed");
    }
    report(state, millis, "store");
}
BENCHMARK(BM_ClearUnpinnedStoreCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The shown panel over a copy of the filled store, with the Stack and item services it needs.
struct PanelOverCopy {
    Copy copy;
    test::PanelHarness harness{copy.dir.filePath(u"stack"_s), copy.settings, copy.db.get()};
    QuarloClipboardWindow* panel = nullptr;

    PanelOverCopy() {
        panel = &harness.build_panel({.clock = &copy.clock});
        panel->show_window();
        settle();
    }
    ~PanelOverCopy() {
        panel->shutdown_background_tasks();
        harness.drop_panel();
    }
    void settle() {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000 &&
               (panel->history_mutations().busy() || panel->history_pump()->query_running()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
    }
};

// From the confirmed clear to the panel's report (rows released, the history asked for
// again); the stall is the longest single turn of the interface thread in that time, the
// start of the clear included. The compaction afterwards runs on the clean-up worker.
void BM_ClearAllHistoryFromThePanel(benchmark::State& state) {
    std::vector<double> clear_ms;
    std::vector<double> stall_ms;
    for (auto _ : state) {
        PanelOverCopy world;
        std::optional<DeletionSummary> cleared;
        const auto start = Clock::now();
        const bool started = world.panel->clear_history_rows(
            HistoryClearKind::Unpinned, [&](const DeletionSummary& summary) { cleared = summary; }, {});
        double longest = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        while (started && !cleared) {
            const auto turn = Clock::now();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - turn).count());
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        clear_ms.push_back(ms);
        stall_ms.push_back(longest);
        state.SetIterationTime(ms / 1000.0);
        if (!cleared || cleared->count < ROWS * 9 / 10)
            state.SkipWithError("too few rows removed");
    }
    report(state, clear_ms, "clear");
    report(state, stall_ms, "stall");
}
BENCHMARK(BM_ClearAllHistoryFromThePanel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    i18n::init(paths::locale_dir(), u"en"_s);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
