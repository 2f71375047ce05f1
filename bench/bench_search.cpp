// The panel searches on every keystroke and polls the history revision every half second:
// a first page must come back fast at 100 000 rows, a later page must cost no more than the
// first, and the revision read must stay a one-row read. The history holds mixed texts of
// 50 to 500 characters, a fifth of them links, from a dozen applications.

#include "core/store/database.h"
#include "core/store/store_routines.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

const QDateTime NOW = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
constexpr int PAGE = 50;

// Filler words, each in many texts; "report" is in about a third of the rows, "meeting" and
// "notes" in about a fifth each, "zanzibar" in five rows only.
const QStringList FILLER = {
    u"copy"_s,    u"paste"_s,  u"editor"_s,  u"window"_s,  u"change"_s,  u"value"_s,
    u"table"_s,   u"line"_s,   u"build"_s,   u"server"_s,  u"client"_s,  u"answer"_s,
    u"note"_s,    u"draft"_s,  u"budget"_s,  u"invoice"_s, u"number"_s,  u"address"_s,
    u"street"_s,  u"city"_s,   u"morning"_s, u"evening"_s, u"project"_s, u"release"_s,
    u"version"_s, u"review"_s, u"comment"_s, u"message"_s, u"subject"_s, u"friday"_s,
};
const QStringList APPS = {
    u"chrome.exe"_s,  u"firefox.exe"_s,  u"code.exe"_s,     u"word.exe"_s,
    u"excel.exe"_s,   u"outlook.exe"_s,  u"slack.exe"_s,    u"teams.exe"_s,
    u"notepad.exe"_s, u"terminal.exe"_s, u"explorer.exe"_s, u"acrobat.exe"_s,
};

QString mixed_text(std::mt19937_64& random, qint64 n, bool link) {
    const int length = 50 + int(random() % 451);
    QString text = link ? u"https://site%1.example.com/page/%2?q="_s.arg(random() % 400).arg(n)
                        : u"item %1 "_s.arg(n);
    if (random() % 3 == 0)
        text += u"report "_s;
    if (random() % 5 == 0)
        text += u"meeting "_s;
    if (random() % 5 == 0)
        text += u"notes "_s;
    if (n % 20000 == 7)
        text += u"zanzibar "_s;
    while (text.size() < length)
        text += FILLER.at(int(random() % FILLER.size())) + (link ? u"+"_s : u" "_s);
    return text.left(length);
}

struct Store {
    QTemporaryDir dir;
    ConfigManager settings{dir.filePath(u"config.json"_s), dir.filePath(u"defaults.json"_s)};
    ManualClock clock{NOW};
    std::unique_ptr<Database> db;

    explicit Store(qint64 rows) {
        settings.set(u"history_max_items"_s, int(std::max<qint64>(rows, 1000)));
        db = std::make_unique<Database>(dir.filePath(u"data.db"_s), settings, clock);
        db->init_db();
        std::mt19937_64 random(11);
        db->transaction([&](SqliteConnection& c) {
            SqliteStatement s = c.prepare(
                "INSERT INTO clipboard_items (content_type, content_text, source_app, "
                "created_at, updated_at, is_pinned, size_bytes, content_hash) "
                "VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?6, ?7)");
            for (qint64 i = 0; i < rows; ++i) {
                const bool link = random() % 5 == 0;
                const QString text = mixed_text(random, i, link);
                s.bind_all(link ? u"link"_s : u"text"_s, text, APPS.at(int(random() % APPS.size())),
                           utc_time_text(NOW.addSecs(i - rows)), random() % 100 == 0 ? 1 : 0,
                           qint64(text.toUtf8().size()), content_digest(text, std::nullopt));
                s.run();
                s.reset();
            }
        });
        db->compact_storage();
    }
};

Store& store_of(qint64 rows) {
    static std::map<qint64, std::unique_ptr<Store>> stores;
    auto& slot = stores[rows];
    if (!slot)
        slot = std::make_unique<Store>(rows);
    return *slot;
}

void report(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p95_us"] = micros[micros.size() * 95 / 100];
}

template <class Call>
void measure(benchmark::State& state, Call&& call) {
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(call());
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    report(state, micros);
}

SearchOptions page_after(const std::optional<SearchOptions::Cursor>& cursor) {
    SearchOptions o;
    o.limit = PAGE;
    o.cursor = cursor;
    return o;
}

SearchOptions::Cursor cursor_of(const Record& row) {
    return {int(row.value(u"is_pinned"_s).toLongLong()), row.value(u"created_at"_s).toString(),
            row.value(u"id"_s).toLongLong()};
}

void first_page(benchmark::State& state, const QString& query) {
    Store& store = store_of(state.range(0));
    if (store.db->advanced_search_items(query, page_after(std::nullopt)).isEmpty())
        state.SkipWithError("the query finds nothing");
    measure(state,
            [&] { return store.db->advanced_search_items(query, page_after(std::nullopt)); });
}

// Page number range(1), from the cursor the page before it left.
void later_page(benchmark::State& state, const QString& query) {
    Store& store = store_of(state.range(0));
    std::optional<SearchOptions::Cursor> cursor;
    for (int page = 1; page < state.range(1); ++page) {
        const QList<Record> rows = store.db->advanced_search_items(query, page_after(cursor));
        if (rows.size() < PAGE) {
            state.SkipWithError("not that many pages");
            return;
        }
        cursor = cursor_of(rows.last());
    }
    measure(state, [&] { return store.db->advanced_search_items(query, page_after(cursor)); });
}

void BM_FirstPageCommonWord(benchmark::State& state) {
    first_page(state, u"report"_s);
}
void BM_FirstPageRareWord(benchmark::State& state) {
    first_page(state, u"zanzibar"_s);
}
void BM_FirstPageTwoWords(benchmark::State& state) {
    first_page(state, u"meeting notes"_s);
}
void BM_FirstPageTypeLink(benchmark::State& state) {
    first_page(state, u"type:link"_s);
}
void BM_FirstPageApp(benchmark::State& state) {
    first_page(state, u"app:slack"_s);
}
void BM_LaterPageCommonWord(benchmark::State& state) {
    later_page(state, u"report"_s);
}
void BM_LaterPageTwoWords(benchmark::State& state) {
    later_page(state, u"meeting notes"_s);
}
void BM_LaterPageTypeLink(benchmark::State& state) {
    later_page(state, u"type:link"_s);
}
void BM_LaterPageApp(benchmark::State& state) {
    later_page(state, u"app:slack"_s);
}

void BM_HistoryRevision(benchmark::State& state) {
    Store& store = store_of(state.range(0));
    measure(state, [&] { return store.db->get_history_revision(); });
}
void BM_ChangeHash(benchmark::State& state) {
    Store& store = store_of(state.range(0));
    measure(state, [&] { return store.db->get_change_hash(); });
}
void BM_ItemCount(benchmark::State& state) {
    Store& store = store_of(state.range(0));
    measure(state, [&] { return store.db->item_count(); });
}

}  // namespace

BENCHMARK(BM_FirstPageCommonWord)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstPageRareWord)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstPageTwoWords)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstPageTypeLink)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstPageApp)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LaterPageCommonWord)
    ->Args({100000, 11})
    ->Args({100000, 51})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LaterPageTwoWords)
    ->Args({100000, 11})
    ->Args({100000, 51})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LaterPageTypeLink)
    ->Args({100000, 11})
    ->Args({100000, 51})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LaterPageApp)->Args({100000, 11})->Args({100000, 51})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistoryRevision)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangeHash)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ItemCount)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QLoggingCategory::setFilterRules(u"database.debug=false"_s);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
