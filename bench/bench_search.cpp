// The panel searches on every keystroke and polls the history revision every half second:
// a first page must come back fast at 100 000 rows, a later page must cost no more than the
// first, and the revision read must stay a one-row read. The history holds mixed texts of
// 50 to 500 characters, a fifth of them links, from a dozen applications, and in every 997th
// row one of the texts in other scripts and punctuation the query table looks for.

#include "core/store/database.h"
#include "core/store/search_query_table.h"
#include "core/store/store_routines.h"
#include "core/store/stored_hash.h"
#include "utils/config_manager.h"
#include "utils/duplicate_normalizer.h"
#include "utils/manual_clock.h"

#include "history_texts.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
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

const QStringList APPS = {
    u"chrome.exe"_s,  u"firefox.exe"_s,  u"code.exe"_s,     u"word.exe"_s,
    u"excel.exe"_s,   u"outlook.exe"_s,  u"slack.exe"_s,    u"teams.exe"_s,
    u"notepad.exe"_s, u"terminal.exe"_s, u"explorer.exe"_s, u"acrobat.exe"_s,
};

QString mixed_text(std::mt19937_64& random, qint64 n, bool link) {
    const QString special =
        n % 997 == 3
            ? test::SEARCH_SPECIAL_TEXTS.at(int((n / 997) % test::SEARCH_SPECIAL_TEXTS.size()))
            : QString();
    return bench::history_text(random, n, link, special);
}

// An empty store in a folder of its own, its history limit above `rows`.
struct EmptyStore {
    QTemporaryDir dir;
    ConfigManager settings{dir.filePath(u"config.json"_s), dir.filePath(u"defaults.json"_s)};
    ManualClock clock{NOW};
    std::unique_ptr<Database> db;

    explicit EmptyStore(qint64 rows) {
        settings.set(u"history_max_items"_s, int(std::max<qint64>(rows, 1000)));
        db = std::make_unique<Database>(dir.filePath(u"data.db"_s), settings, clock);
        db->init_db();
    }
};

// The mixed history the searches read, its rows written straight into the table.
struct Store : EmptyStore {
    explicit Store(qint64 rows) : EmptyStore(rows) {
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
                           qint64(text.toUtf8().size()),
                           stored_hash(content_digest(text, std::nullopt)));
                s.run();
                s.reset();
            }
        });
        // The rows written here lack what the store's filler adds: it runs as at a start.
        while (db->fill_substring_index(4000)) {
        }
        db->compact_storage();
    }
};

// The rows as the search reads them without the substring index, which it leaves unused while
// its progress says rows wait.
void use_substring_index(Database& db, bool use) {
    db.transaction([use](SqliteConnection& c) {
        SqliteStatement s = c.prepare("UPDATE clips_trigram_progress SET indexed_from = ?");
        s.bind_all(use ? 0 : 1);
        s.run();
    });
}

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

// One letter of `word` a turn, as typed: each prefix's first page.
void typed_letters(benchmark::State& state, const QString& word, bool index) {
    Store& store = store_of(state.range(0));
    use_substring_index(*store.db, index);
    int letter = 0;
    measure(state, [&] {
        letter = letter % int(word.size()) + 1;
        return store.db->advanced_search_items(word.left(letter), page_after(std::nullopt));
    });
    use_substring_index(*store.db, true);
}

// The store opened anew before each word: its first letters meet a cold page cache.
void first_word_after_open(benchmark::State& state, bool index) {
    Store& store = store_of(state.range(0));
    use_substring_index(*store.db, index);
    const QString word = u"zanzibar"_s;
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        store.db->close();
        store.db->get_history_revision();
        state.ResumeTiming();
        for (int letter = 1; letter <= word.size(); ++letter) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(
                store.db->advanced_search_items(word.left(letter), page_after(std::nullopt)));
            micros.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    report(state, micros);
    use_substring_index(*store.db, true);
}

void BM_TypingRareWord(benchmark::State& state) {
    typed_letters(state, u"zanzibar"_s, state.range(1) != 0);
}
void BM_TypingCommonWord(benchmark::State& state) {
    typed_letters(state, u"report"_s, state.range(1) != 0);
}
void BM_TypingRareWordAfterOpen(benchmark::State& state) {
    first_word_after_open(state, state.range(1) != 0);
}

// Every query of the table, whole and as first pages in both orders, through the index and
// by reading the rows: a single differing row is an error.
void BM_SameRowsAsReadingEveryRow(benchmark::State& state) {
    Store& store = store_of(state.range(0));
    const auto shape = [](bool pin_first, std::optional<int> limit) {
        SearchOptions o;
        o.pin_first = pin_first;
        o.limit = limit;
        o.ids_only = true;
        return o;
    };
    const QList<SearchOptions> shapes = {shape(true, std::nullopt), shape(true, PAGE),
                                         shape(false, PAGE)};
    int differing = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        for (const QString& query : test::SEARCH_QUERY_TABLE) {
            for (const SearchOptions& o : shapes) {
                use_substring_index(*store.db, true);
                const QList<Record> indexed = store.db->advanced_search_items(query, o);
                use_substring_index(*store.db, false);
                const QList<Record> read = store.db->advanced_search_items(query, o);
                rows += indexed.size();
                if (indexed != read) {
                    ++differing;
                    fprintf(stderr, "differs: \"%s\" %lld rows through the index, %lld read\n",
                            qUtf8Printable(query), qint64(indexed.size()), qint64(read.size()));
                }
            }
        }
    }
    use_substring_index(*store.db, true);
    state.counters["queries"] = double(test::SEARCH_QUERY_TABLE.size());
    state.counters["rows_compared"] = double(rows);
    state.counters["differing"] = differing;
    if (differing > 0)
        state.SkipWithError("a query found other rows through the index");
}

// A store written before the index existed: the time to index all its rows in the batches
// the program runs, and the longest batch (what a search may wait behind).
void BM_IndexOlderStore(benchmark::State& state) {
    Store& store = store_of(state.range(0));
    std::vector<double> batches;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store.db->transaction([](SqliteConnection& c) {
            c.exec("DROP TRIGGER clips_trigram_ai; DROP TRIGGER clips_trigram_ad; "
                   "DROP TRIGGER clips_trigram_au; DROP TABLE clips_trigram; "
                   "DROP TABLE clips_trigram_progress;");
        });
        store.db->init_db();
        state.ResumeTiming();
        const auto began = Clock::now();
        bool more = true;
        while (more) {
            const auto start = Clock::now();
            more = store.db->fill_substring_index(400);
            batches.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        total += std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    }
    std::sort(batches.begin(), batches.end());
    state.counters["total_ms"] = total / double(state.iterations());
    state.counters["batch_p95_us"] = batches[batches.size() * 95 / 100];
    state.counters["batch_max_us"] = batches.back();
}

// The history as capture stores it, `rows` texts each through add_item with its source and
// near-duplicate hash; QUARLO_BENCH_TEXTS_OUT names a file that gets the texts, one JSON
// string a line, for the same texts in another program.
struct CapturedStore : EmptyStore {
    explicit CapturedStore(qint64 rows) : EmptyStore(rows) {
        QFile out(qEnvironmentVariable("QUARLO_BENCH_TEXTS_OUT"));
        const bool write = !out.fileName().isEmpty() && out.open(QIODevice::WriteOnly);
        std::mt19937_64 random(11);
        for (qint64 i = 0; i < rows; ++i) {
            const bool link = random() % 5 == 0;
            const QString text = bench::history_text(random, i, link);
            AddItemOptions o;
            o.content_text = text;
            o.source_app = APPS.at(int(random() % APPS.size()));
            o.normalized_hash_value = normalized_hash(text);
            db->add_item(link ? u"link"_s : u"text"_s, text.toUtf8().size(), o);
            clock.advance_secs(1);
            if (write)
                out.write(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + '\n');
        }
        db->compact_storage(true);
    }
};

// The file's bytes per table and index, from dbstat, in KiB, and the whole file's.
void BM_DiskPerTable(benchmark::State& state) {
    CapturedStore store(state.range(0));
    for (auto _ : state) {
        store.db->transaction([&](SqliteConnection& c) {
            SqliteStatement s =
                c.prepare("SELECT name, SUM(pgsize) FROM dbstat GROUP BY name ORDER BY 2 DESC");
            while (s.step())
                state.counters[s.column(0).toString().toStdString()] =
                    double(s.column_int(1)) / 1024.0;
        });
    }
    state.counters["file_KiB"] =
        double(QFileInfo(store.dir.filePath(u"data.db"_s)).size()) / 1024.0;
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
BENCHMARK(BM_TypingRareWord)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(80)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypingCommonWord)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(60)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypingRareWordAfterOpen)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(10)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameRowsAsReadingEveryRow)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiskPerTable)->Arg(10000)->Iterations(1);
BENCHMARK(BM_IndexOlderStore)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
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
