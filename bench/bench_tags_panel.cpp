// The panel's Tags tab over 100 000 history rows (1 000 of them 1 MB images), 300 of them
// tagged with one to three of 20 tags, and 500 favorites, 50 of them tagged: from a refresh
// (the tag read, the chips, the query on the task pool with the rows' tags) to the rows
// painted, under All and with one tag chosen, with the rise of peak resident memory. Runs
// offscreen unless a platform is chosen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <random>
#include <vector>

#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "core/store/store_routines.h"
#include "peak_memory.h"
#include "support/panel_harness.h"
#include "ui/items/virtual_item_list.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "ui/panel/tags_panel.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 ROWS = 100000;
// fill() makes every ROWS / IMAGES = 100th row an image, so ROWS should stay a multiple of IMAGES
// for this count to hold. The same goes for FAVORITES and TAGGED_FAVORITES: 500 / 50 tags every
// tenth favorite.
constexpr qint64 IMAGES = 1000;
constexpr int IMAGE_BYTES = 1024 * 1024;
constexpr int TAGGED_ROWS = 300;
constexpr int TAGS = 20;
constexpr int FAVORITES = 500;
constexpr int TAGGED_FAVORITES = 50;

// Benchmark functions take only their state, so main() passes the panel and harness through these.
// They own nothing and are set just while the benchmarks run.
QuarloClipboardWindow* g_panel = nullptr;
test::PanelHarness* g_harness = nullptr;

void fill(Database& db) {
    // A fixed seed, so repeated runs tag the same rows.
    std::mt19937_64 random(29);
    QList<qint64> tags;
    for (int t = 0; t < TAGS; ++t)
        tags.append(db.create_tag(u"tag %1"_s.arg(t)));
    // Spread over the whole history, a few of them images.
    std::vector<qint64> tagged(ROWS);
    // Relies on the inserts below giving ids 1 to ROWS in order, as they do in an empty table.
    // Shuffling all ids and keeping the first 300 yields distinct rows with no check for repeats.
    for (qint64 i = 0; i < ROWS; ++i)
        tagged[size_t(i)] = i + 1;
    std::shuffle(tagged.begin(), tagged.end(), random);
    tagged.resize(TAGGED_ROWS);
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    // Left uninitialized because row 0 is an image and fills it before its first use.
    QByteArray image(IMAGE_BYTES, Qt::Uninitialized);
    // One transaction for everything: a commit per row would make the set-up far slower.
    db.transaction([&](SqliteConnection& c) {
        SqliteStatement text = c.prepare(
            "INSERT INTO clipboard_items (content_type, content_text, source_app, created_at, updated_at, "
            "size_bytes) VALUES ('text', ?1, 'editor.exe', ?2, ?2, ?3)");
        SqliteStatement picture = c.prepare(
            "INSERT INTO clipboard_items (content_type, content_text, content_blob, source_app, created_at, "
            "updated_at, size_bytes) VALUES ('image', '[image]', ?1, 'screenshot.exe', ?2, ?2, ?3)");
        for (qint64 i = 0; i < ROWS; ++i) {
            // Rows are 30 seconds apart, so the history spans almost 35 days.
            const QString at = utc_time_text(start.addSecs(i * 30));
            if (i % (ROWS / IMAGES) == 0) {
                // Fresh random bytes make the blobs differ. They have the size of an image but are
                // not a decodable one.
                for (char& byte : image)
                    byte = char(random());
                // An SQLite statement that has run must be reset before new values can be bound.
                picture.reset();
                picture.bind_all(image, at, qint64(image.size()));
                picture.run();
            } else {
                const QString body = u"Copied text %1: notes, addresses and snippets kept for later"_s.arg(i);
                text.reset();
                text.bind_all(body, at, qint64(body.toUtf8().size()));
                text.run();
            }
        }
        SqliteStatement link =
            c.prepare("INSERT OR IGNORE INTO clipboard_item_tags (item_id, tag_id, created_at) VALUES (?, ?, 't')");
        for (const qint64 id : tagged) {
            // The start value is drawn once, giving one to three draws. The same tag can come up
            // twice for a row; OR IGNORE then skips the conflicting link instead of failing the
            // transaction, so the row ends up with fewer tags.
            for (int k = 1 + int(random() % 3); k > 0; --k) {
                link.reset();
                link.bind_all(id, tags.at(int(random() % TAGS)));
                link.run();
            }
        }
        SqliteStatement favorite = c.prepare(
            "INSERT INTO favorites (category, added_at, content_type, content_text, created_at, size_bytes) "
            "VALUES ('Work', ?1, 'text', ?2, ?1, ?3)");
        SqliteStatement favorite_link =
            c.prepare("INSERT OR IGNORE INTO favorite_tags (favorite_id, tag_id, created_at) VALUES (?, ?, 't')");
        for (int i = 0; i < FAVORITES; ++i) {
            const QString at = utc_time_text(start.addSecs(i * 600));
            const QString body = u"Favorite %1 kept for later"_s.arg(i);
            favorite.reset();
            favorite.bind_all(at, body, qint64(body.toUtf8().size()));
            favorite.run();
            // i is a multiple of 10 here, so i % TAGS is 0 or 10: the first and the eleventh tag
            // get 25 favorites each. The row id must be read before another insert changes it.
            if (i % (FAVORITES / TAGGED_FAVORITES) == 0) {
                favorite_link.reset();
                favorite_link.bind_all(c.last_insert_rowid(), tags.at(i % TAGS));
                favorite_link.run();
            }
        }
    });
}

// A refresh is done when the generation shown has caught up with the one requested. Returns false
// after 30 seconds, or when the tab ends up without rows.
bool wait_for_rows() {
    TagsPanel& tab = *g_harness->tags_panel();
    QElapsedTimer waited;
    waited.start();
    while (tab.shown_generation() != tab.generation()) {
        if (waited.elapsed() > 30000)
            return false;
        // The query's result reaches the tab through the event loop, so waiting has to keep it
        // turning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // repaint() paints at once, where update() would only schedule it, so the painting falls
    // within the measured time.
    tab.list()->viewport()->repaint();
    return !tab.rows().isEmpty();
}

// The statistic behind "max". An empty list gives 0, since max_element() would return an end
// iterator that must not be read.
double largest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The step has to request a new generation; otherwise wait_for_rows() finds nothing outstanding
// and returns at once.
template <class Step>
void measure(benchmark::State& state, Step&& step) {
    TagsPanel& tab = *g_harness->tags_panel();
    g_panel->switch_tab(PanelTab::Tags);
    // Lets the load caused by switching tabs finish first, so it isn't timed with the step.
    wait_for_rows();
    double peak = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        // Created before the timer starts and read after the time is taken, so measuring memory
        // adds nothing to the result.
        const bench::PeakMemory memory;
        QElapsedTimer timer;
        timer.start();
        step(tab);
        if (!wait_for_rows())
            state.SkipWithError("no rows");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        peak = std::max(peak, memory.rise_mib());
        rows = tab.rows().size();
    }
    state.counters["peak_rss_rise_mib"] = peak;
    state.counters["rows"] = double(rows);
}

void BM_RefreshTagsTabAll(benchmark::State& state) {
    measure(state, [](TagsPanel& tab) {
        // No tag chosen means All. The filter is set before refresh(), so the rows read belong to
        // it.
        tab.select_filter(std::nullopt);
        tab.refresh();
    });
}
// One iteration per repetition makes each sample a single refresh; the statistics, the maximum
// among them, are then taken over 20 refreshes rather than over averages.
BENCHMARK(BM_RefreshTagsTabAll)
    ->UseManualTime()
    ->ComputeStatistics("max", largest)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

void BM_RefreshTagsTabOneTag(benchmark::State& state) {
    measure(state, [](TagsPanel& tab) {
        // measure() has loaded the tab by now, so the tags in use are known; first() needs at
        // least one, which fill() provides.
        const qint64 first = record::id(tab.tags_in_use().first()).value_or(0);
        tab.select_filter(first);
        tab.refresh();
    });
}
BENCHMARK(BM_RefreshTagsTabOneTag)
    ->UseManualTime()
    ->ComputeStatistics("max", largest)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this when the QApplication is built, so it has to be set before that. A platform
    // already chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"database.debug=false\nmain_window.debug=false"_s);
    QTemporaryDir dir;
    ConfigManager settings(dir.filePath(u"config.json"_s), dir.filePath(u"install_defaults.json"_s));
    // Set before the store is filled, so that the history limit leaves room for all the rows.
    settings.set(keys::HISTORY_MAX_ITEMS, int(ROWS));
    Database db(dir.filePath(u"data.db"_s), settings, system_clock());
    db.init_db();
    fill(db);
    // Built after fill(), so the panel first meets a complete store.
    test::PanelHarness harness(dir.filePath(u"stack"_s), settings, &db);
    i18n::init(paths::locale_dir(), u"en"_s);
    {
        QuarloClipboardWindow& panel = harness.build_panel();
        panel.resize(900, 660);
        panel.show();
        g_panel = &panel;
        g_harness = &harness;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // Cleared before drop_panel(), so neither pointer outlives what it points to.
        g_panel = nullptr;
        g_harness = nullptr;
    }
    harness.drop_panel();
    harness.stack.shutdown();
    return 0;
}
