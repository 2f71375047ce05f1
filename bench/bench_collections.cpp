// A smart collection is evaluated whenever the panel shows it or counts it, and the tags of a
// whole page of cards are read in one call: both must stay well inside a frame budget at
// 100 000 history rows. About a third of the texts hold "report"; every row carries zero to
// three of 20 tags; 200 favorites, a tenth of them tagged.

#include "core/store/database.h"
#include "core/store/store_routines.h"
#include "core/store/stored_hash.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

// The store's clock stands at this fixed moment and row times are counted back from it, so the
// data does not depend on the day of the run.
const QDateTime NOW = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
constexpr qint64 ROWS = 100000;
constexpr int TAGS = 20;
constexpr int FAVORITES = 200;

// "report" is left out on purpose of the draw below: only the one-in-three branch in text_of puts
// it into a text.
const QStringList WORDS = {u"copy"_s,    u"editor"_s, u"window"_s,  u"table"_s,  u"server"_s,
                           u"client"_s,  u"budget"_s, u"invoice"_s, u"street"_s, u"project"_s,
                           u"release"_s, u"review"_s, u"message"_s, u"friday"_s, u"draft"_s};

// The number n keeps the history texts distinct. The target length is 50 to 349 characters; whole
// words are added until it is reached, so a text can run up to 7 characters past it.
QString text_of(std::mt19937_64& random, qint64 n) {
    QString text = u"item %1 "_s.arg(n);
    if (random() % 3 == 0)
        text += u"report "_s;
    const int length = 50 + int(random() % 300);
    while (text.size() < length)
        text += WORDS.at(int(random() % WORDS.size())) + u' ';
    return text;
}

// Members are destroyed in reverse order, so the database goes before the clock, the settings and
// the directory that holds its file.
struct Store {
    QTemporaryDir dir;
    ConfigManager settings{dir.filePath(u"config.json"_s), dir.filePath(u"defaults.json"_s)};
    ManualClock clock{NOW};
    std::unique_ptr<Database> db;
    QList<qint64> page_ids;

    Store() {
        settings.set(u"history_max_items"_s, int(ROWS));
        db = std::make_unique<Database>(dir.filePath(u"data.db"_s), settings, clock);
        db->init_db();
        // The links inserted below assume that these tags get the ids 1 to 20 in the new database.
        for (int t = 0; t < TAGS; ++t)
            db->create_tag(u"tag %1"_s.arg(t));
        // A fixed seed, with plain remainders instead of library distributions, gives the same
        // rows on every run.
        std::mt19937_64 random(7);
        // One transaction for the whole load; otherwise SQLite would commit after every insert.
        db->transaction([&](SqliteConnection& c) {
            SqliteStatement row = c.prepare(
                "INSERT INTO clipboard_items (content_type, content_text, source_app, "
                "created_at, updated_at, is_pinned, size_bytes, content_hash) "
                "VALUES ('text', ?1, 'editor.exe', ?2, ?2, ?3, ?4, ?5)");
            // The same tag can be drawn twice for one row. OR IGNORE skips a link that breaks a
            // uniqueness constraint instead of failing the load.
            SqliteStatement link = c.prepare(
                "INSERT OR IGNORE INTO clipboard_item_tags (item_id, tag_id, created_at) "
                "VALUES (?, ?, ?)");
            for (qint64 i = 0; i < ROWS; ++i) {
                const QString text = text_of(random, i);
                // One second apart and rising with the id: row 0 lies 100 000 s before NOW, the
                // last row 1 s before it.
                const QString time = utc_time_text(NOW.addSecs(i - ROWS));
                row.bind_all(text, time, random() % 100 == 0 ? 1 : 0, qint64(text.toUtf8().size()),
                             stored_hash(content_digest(text, std::nullopt)));
                row.run();
                row.reset();
                // Read before the tag links go in, since their inserts can change the connection's
                // last row id.
                const qint64 id = c.last_insert_rowid();
                for (int k = int(random() % 4); k > 0; --k) {
                    link.bind_all(id, qint64(1 + random() % TAGS), time);
                    link.run();
                    link.reset();
                }
            }
        });
        for (int k = 0; k < FAVORITES; ++k) {
            const Record item{{u"content_text"_s, text_of(random, k)}};
            const qint64 id = *db->add_favorite(item, u"General"_s);
            // k is a multiple of 10 here, so 1 + k % 20 gives only tags 1 and 11: k = 0 takes 1, k
            // = 10 takes 11, k = 20 takes 1 again.
            if (k % 10 == 0)
                db->set_entity_tags(EntityKind::Favorite, id, {qint64(1 + k % TAGS)});
        }
        db->compact_storage();
        for (const Record& r : db->advanced_search_items({}, [] {
                 SearchOptions o;
                 o.limit = 200;
                 o.ids_only = true;
                 return o;
             }()))
            page_ids.append(r.value(u"id"_s).toLongLong());
    }
};

// Built on the first call and shared by the benchmarks, which fetch it before their timed loops,
// so the load is not measured.
Store& store() {
    static Store instance;
    return instance;
}

// Times each call on its own, because the library reports a mean and the counters need the spread.
// With 200 samples the median is the sorted value at index 100 and the 95th percentile the one at
// 190.
template <class Call>
void measure(benchmark::State& state, Call&& call) {
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(call());
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p95_us"] = micros[micros.size() * 95 / 100];
}

void evaluate(benchmark::State& state, const QString& scope) {
    Store& s = store();
    const Record collection{{u"scope"_s, scope},
                            {u"match_mode"_s, u"all"_s},
                            {u"rules"_s, QVariantMap{{u"text"_s, u"report"_s}}}};
    // Runs once outside the timing. Roughly 33 000 history rows hold the word, so the limit of 500
    // should be filled.
    if (s.db->evaluate_collection(collection, 500).size() != 500)
        state.SkipWithError("fewer than 500 rows match");
    measure(state, [&] { return s.db->evaluate_collection(collection, 500); });
}

void BM_EvaluateTextRuleHistory(benchmark::State& state) {
    evaluate(state, u"history"_s);
}
void BM_EvaluateTextRuleBoth(benchmark::State& state) {
    evaluate(state, u"both"_s);
}

void BM_EntityTagsBulk200(benchmark::State& state) {
    Store& s = store();
    measure(state, [&] { return s.db->get_entity_tags_bulk(EntityKind::History, s.page_ids); });
}

}  // namespace

BENCHMARK(BM_EvaluateTextRuleHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateTextRuleBoth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntityTagsBulk200)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QLoggingCategory::setFilterRules(u"database.debug=false"_s);
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the flags it knows; anything left ends the run before the store is
    // built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
