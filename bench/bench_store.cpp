// The store's work per copy (a new item, a promoted duplicate) must not grow with the size of
// the history, and the age clean-up must let other writers in between its batches. Run with
// the connection's own settings (WAL, SQLite's default synchronous).

#include "core/store/database.h"
#include "core/store/store_routines.h"
#include "core/store/stored_hash.h"
#include "utils/clock.h"
#include "utils/config_manager.h"
#include "utils/duplicate_normalizer.h"
#include "utils/manual_clock.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

const QDateTime NOW = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// A 200-character text, different for every n.
QString item_text(qint64 n) {
    QString text = u"item %1 "_s.arg(n, 10, 10, QLatin1Char('0'));
    const QString words = u"copied from the editor with some words to search for later on "_s;
    while (text.size() < 200)
        text += words;
    return text.left(200);
}

struct Store {
    QTemporaryDir dir;
    ConfigManager settings{dir.filePath(u"config.json"_s), dir.filePath(u"defaults.json"_s)};
    ManualClock clock{NOW};
    std::unique_ptr<Database> db;
    qint64 rows = 0;
    qint64 next_text = 0;

    // `rows` history rows, one second apart, `old_rows` of them older than a day.
    Store(qint64 row_count, qint64 old_rows) : rows(row_count) {
        settings.set(u"history_max_items"_s, int(std::max<qint64>(row_count, 1000)));
        db = std::make_unique<Database>(dir.filePath(u"data.db"_s), settings, clock);
        db->init_db();
        db->transaction([&](SqliteConnection& c) {
            SqliteStatement s = c.prepare(
                "INSERT INTO clipboard_items (content_type, content_text, created_at, "
                "updated_at, size_bytes, normalized_hash, content_hash) "
                "VALUES ('text', ?1, ?2, ?2, 200, ?3, ?4)");
            for (qint64 i = 0; i < row_count; ++i) {
                const QString text = item_text(i);
                const qint64 age = i < old_rows ? 2 * 86400 - i : row_count - i;
                s.bind_all(text, utc_time_text(NOW.addSecs(-age)), stored_hash(std::optional(normalized_hash(text))),
                           stored_hash(content_digest(text, std::nullopt)));
                s.run();
                s.reset();
            }
        });
        db->compact_storage();
        next_text = row_count;
    }
};

Store& store_of(qint64 rows) {
    static std::map<qint64, std::unique_ptr<Store>> stores;
    auto& slot = stores[rows];
    if (!slot)
        slot = std::make_unique<Store>(rows, 0);
    return *slot;
}

void report(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p95_us"] = micros[micros.size() * 95 / 100];
}

AddItemOptions text_item(const QString& text) {
    AddItemOptions o;
    o.content_text = text;
    o.source_app = u"editor"_s;
    return o;
}

// A new text at the top; the cap removes the oldest row, so the size stays.
void BM_AddNewText(benchmark::State& state) {
    Store& store = store_of(state.range(0));
    std::vector<double> micros;
    for (auto _ : state) {
        const QString text = item_text(store.next_text++);
        const auto start = Clock::now();
        benchmark::DoNotOptimize(store.db->add_item(u"text"_s, 200, text_item(text)));
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    report(state, micros);
}

// An existing text copied again: found by its digest, moved to the top.
void BM_PromoteDuplicate(benchmark::State& state) {
    Store& store = store_of(state.range(0));
    std::mt19937_64 random(7);
    std::vector<double> micros;
    for (auto _ : state) {
        const qint64 n = store.next_text - 1 - qint64(random() % quint64(store.rows / 2));
        const QString text = item_text(n);
        const auto start = Clock::now();
        benchmark::DoNotOptimize(store.db->add_item(u"text"_s, 200, text_item(text)));
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    report(state, micros);
}

// 50 000 of 100 000 rows older than a day. A second thread keeps adding items meanwhile:
// its adds get through between batches, and its longest wait is about one batch.
void BM_CleanupHalfOf100k(benchmark::State& state) {
    double adds = 0;
    double longest_ms = 0;
    double cleanup_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<Store>(100000, 50000);
        std::atomic<bool> running = true;
        std::atomic<int> writer_adds = 0;
        double writer_longest = 0;
        state.ResumeTiming();

        std::thread writer([&] {
            qint64 n = 1'000'000;
            while (running) {
                const auto start = Clock::now();
                store->db->add_item(u"text"_s, 200, text_item(item_text(n++)));
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                if (running) {
                    ++writer_adds;
                    writer_longest = std::max(writer_longest, ms);
                }
            }
        });
        const auto start = Clock::now();
        const DeletionSummary removed = store->db->cleanup_old_items_detailed(24);
        cleanup_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        running = false;
        writer.join();

        state.PauseTiming();
        if (removed.count != 50000)
            state.SkipWithError("the clean-up did not remove 50000 rows");
        adds += writer_adds;
        longest_ms = std::max(longest_ms, writer_longest);
        store.reset();
        state.ResumeTiming();
    }
    state.counters["cleanup_ms"] = cleanup_ms / double(state.iterations());
    state.counters["writer_adds_during"] = adds / double(state.iterations());
    state.counters["writer_longest_wait_ms"] = longest_ms;
}

}  // namespace

BENCHMARK(BM_AddNewText)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PromoteDuplicate)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CleanupHalfOf100k)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // One line per stored item would be measured along.
    QLoggingCategory::setFilterRules(u"database.debug=false\ndatabase.info=false"_s);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
