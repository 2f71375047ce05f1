// The panel's Collections tab over 100 000 history rows (1 000 of them 1 MB images, 10 000
// holding "stackword", 300 carrying 20 tags each) and 500 favorites, with 20 collections of
// every kind of rule: from a change to stored items to every chip counted again (the counts
// run on the task pool), and the collection Stack menu's add over 10 000 matches, from the
// click to the toast, with the interface thread's longest stall on the way. Runs offscreen
// unless a platform is chosen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "core/stack/clipboard_stack.h"
#include "core/store/collection_draft.h"
#include "core/store/database.h"
#include "core/store/store_routines.h"
#include "core/store/stored_hash.h"
#include "support/panel_harness.h"
#include "ui/panel/collections_panel.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <sys/resource.h>

#include <algorithm>

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// IMAGES, STACK_MATCHES and TAGGED become row spacings in fill() by integer division, here 100, 10
// and 333. None of them may exceed ROWS, since a spacing of 0 would make the modulo divide by
// zero.
constexpr int ROWS = 100000;
constexpr int IMAGES = 1000;
constexpr int STACK_MATCHES = 10000;
constexpr int TAGGED = 300;
constexpr int TAGS = 20;
constexpr int FAVORITES = 500;

// A benchmark function receives nothing but its state, so main() and fill() hand over the objects
// and the id of the "Stack words" collection through these. The pointers own nothing and must be
// set before the benchmarks run.
QuarloClipboardWindow* g_panel = nullptr;
test::PanelHarness* g_harness = nullptr;
ClipboardStack* g_stack = nullptr;
qint64 g_stack_collection = 0;

const QStringList WORDS = {u"copy"_s,   u"editor"_s, u"window"_s, u"table"_s,   u"server"_s,
                           u"client"_s, u"budget"_s, u"street"_s, u"project"_s, u"review"_s};

// Expects a new database without tags: the links and the tag rules below name ids from 1 to 20
// outright instead of keeping what create_tag() returns. Names count from 0 and ids from 1, so
// "tag 1" is expected under id 2.
void fill(Database& db) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int t = 0; t < TAGS; ++t)
        db.create_tag(u"tag %1"_s.arg(t));
    // A single transaction spares a commit per row, and the three statements are prepared once and
    // run again with new values.
    db.transaction([&](SqliteConnection& c) {
        SqliteStatement text = c.prepare(
            "INSERT INTO clipboard_items (content_type, content_text, source_app, created_at, updated_at, "
            "is_pinned, size_bytes, content_hash) VALUES ('text', ?1, ?2, ?3, ?3, ?4, ?5, ?6)");
        // zeroblob has SQLite produce the megabyte of zeros itself, so no image data is built or
        // bound here. All images share the same content, and only the label tells their hashes
        // apart.
        SqliteStatement image = c.prepare(
            "INSERT INTO clipboard_items (content_type, content_text, content_blob, source_app, created_at, "
            "updated_at, size_bytes, content_hash) VALUES ('image', ?1, zeroblob(1048576), 'paint.exe', ?2, ?2, "
            "1048576, ?3)");
        SqliteStatement link = c.prepare(
            "INSERT INTO clipboard_item_tags (item_id, tag_id, created_at) VALUES (?, ?, ?)");
        for (int i = 0; i < ROWS; ++i) {
            // Times rise with the row number, one second apart: row 0 lies 100 000 seconds (about
            // 28 hours) back and the last row one second, so no row is dated in the future.
            const QString at = utc_time_text(now.addSecs(qint64(i) - ROWS));
            if (i % (ROWS / IMAGES) == 0) {
                const QString label = u"Image %1"_s.arg(i);
                image.bind_all(label, at, stored_hash(content_digest(label, std::nullopt)));
                image.run();
                // A statement that has run must be reset before new values can be bound to it.
                image.reset();
            } else {
                QString body = u"item %1 "_s.arg(i);
                // Rows 1, 11, 21 and so on. The remainder 1 keeps them clear of the image rows,
                // which are multiples of 100, so the full 10 000 matches are text.
                if (i % (ROWS / STACK_MATCHES) == 1)
                    body += u"stackword "_s;
                if (i % 7 == 0)
                    body += u"report https://example.com/r/%1 "_s.arg(i);
                // A step of 3 shares no factor with the ten words, so the first ten picks take
                // each word once and the last two repeat the first two. Row 0 takes 0, 3, 6, 9, 2,
                // 5, 8, 1, 4, 7, 0, 3.
                for (int w = 0; w < 12; ++w)
                    body += WORDS.at((i + w * 3) % WORDS.size()) + u' ';
                text.bind_all(body, i % 2 ? u"editor.exe"_s : u"mail.exe"_s, at, i % 200 == 0 ? 1 : 0,
                              qint64(body.toUtf8().size()), stored_hash(content_digest(body, std::nullopt)));
                text.run();
                text.reset();
            }
            if (i % (ROWS / TAGGED) == 3) {
                // Read once, straight after the item's insert and before the links are inserted,
                // because a later insert can change it. It serves both branches: row 3000 is an
                // image and is tagged too.
                const qint64 id = c.last_insert_rowid();
                for (int t = 1; t <= TAGS; ++t) {
                    link.bind_all(id, qint64(t), at);
                    link.run();
                    link.reset();
                }
            }
        }
    });
    for (int k = 0; k < FAVORITES; ++k)
        db.add_favorite({{record::CONTENT_TYPE, u"text"_s},
                         {record::CONTENT_TEXT, u"Favorite %1 report %2"_s.arg(k).arg(WORDS.at(k % WORDS.size()))}},
                        k % 2 ? u"Work"_s : u"General"_s);

    struct Kind {
        QString name;
        QString query;
        QString scope;
        QVariantMap rules;
        // Applies where an entry below leaves out its fifth value; "Links or pinned" is the one
        // that sets it.
        QString match = u"all"_s;
    };
    // The length of this list is repeated as 20 in settled(), so adding or removing an entry means
    // changing both; otherwise the waits there never end.
    const QList<Kind> kinds = {
        {u"Stack words"_s, u"stackword"_s, u"history"_s, {}},
        {u"Reports"_s, u"report"_s, u"history"_s, {}},
        {u"Images"_s, {}, u"history"_s, {{u"content_type"_s, u"image"_s}}},
        {u"Snapshots"_s, {}, u"history"_s, {{u"has_snapshot"_s, true}}},
        {u"Any of three tags"_s, {}, u"history"_s, {{u"tag_ids"_s, QVariantList{1, 2, 3}}, {u"tag_mode"_s, u"any"_s}}},
        {u"Two tags"_s, {}, u"history"_s, {{u"tag_ids"_s, QVariantList{4, 5}}, {u"tag_mode"_s, u"all"_s}}},
        {u"Untagged"_s, {}, u"history"_s, {{u"tag_ids"_s, QVariantList{1}}, {u"tag_mode"_s, u"none"_s}}},
        {u"Pinned"_s, {}, u"history"_s, {{u"pinned_only"_s, true}}},
        {u"Large"_s, {}, u"history"_s, {{u"min_size"_s, 500000}}},
        {u"Example links"_s, {}, u"history"_s, {{u"domain"_s, u"example.com"_s}}},
        {u"From the editor"_s, {}, u"history"_s, {{u"source_app"_s, u"editor"_s}}},
        {u"This week"_s, {}, u"history"_s, {{u"date_preset"_s, u"7d"_s}}},
        {u"Favorite reports"_s, u"report"_s, u"favorites"_s, {}},
        {u"Everywhere"_s, u"stackword"_s, u"both"_s, {}},
        {u"Links or pinned"_s, {}, u"history"_s, {{u"content_type"_s, u"link"_s}, {u"pinned_only"_s, true}}, u"any"_s},
        {u"Reports not budget"_s, u"report -budget"_s, u"history"_s, {}},
        {u"Tag syntax"_s, u"tag:\"tag 1\""_s, u"history"_s, {}},
        {u"Editor text"_s, u"app:editor type:text"_s, u"history"_s, {}},
        {u"Tiny"_s, {}, u"history"_s, {{u"max_size"_s, 100}}},
        {u"Nothing"_s, u"nomatchword"_s, u"both"_s, {}},
    };
    for (const Kind& kind : kinds) {
        CollectionDraft draft;
        draft.name = kind.name;
        draft.query_text = kind.query;
        draft.scope = kind.scope;
        draft.rules = kind.rules;
        draft.match_mode = kind.match;
        const qint64 id = db.save_collection(draft);
        if (kind.name == u"Stack words")
            g_stack_collection = id;
    }
}

// True once no count is under way or waiting to start and the cache holds a number for each of the
// 20 collections. The cache size matters as well, since an idle tab may not have counted yet.
bool settled(const CollectionsPanel& tab) {
    return !tab.evaluation_running() && !tab.evaluation_pending() && tab.count_cache().size() == 20;
}

// Linux reports ru_maxrss in kilobytes. It is the peak of the whole process so far, filling the
// database included, and never falls between repetitions.
double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A change to stored items while the tab is shown, to every chip counted again.
void BM_AllCollectionCounts(benchmark::State& state) {
    CollectionsPanel& tab = *g_harness->collections_panel();
    g_panel->switch_tab(PanelTab::Collections);
    // The counting set off by showing the tab finishes here, outside the measured time.
    while (!settled(tab))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        tab.invalidate();
        // Events are handled at least once before settled() is asked, so work that invalidate()
        // only queues gets a chance to start.
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (!settled(tab));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
// Each repetition calls the function again from the top, its untimed wait included, and only the
// statistics over the five are printed.
BENCHMARK(BM_AllCollectionCounts)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// From the Stack menu's add to the toast, over 10 000 matches; the longest single turn of the
// interface thread's event loop on the way is its longest stall.
void BM_CollectionStackAdd(benchmark::State& state) {
    CollectionsPanel& tab = *g_harness->collections_panel();
    g_panel->switch_tab(PanelTab::Collections);
    tab.select_collection(g_stack_collection);
    // Both the counts and the selected collection's rows must be in place, or their loading would
    // be measured as part of the add.
    while (!settled(tab) || tab.shown_rows().isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    double longest_stall_ms = 0;
    qsizetype added = 0;
    for (auto _ : state) {
        // The stack is emptied and the old toast hidden for each run; a toast still visible would
        // end the wait below at once.
        g_stack->clear();
        g_panel->toast()->hide();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        // Time spent inside this call counts towards the total but not towards longest_stall_ms,
        // which covers the event loop turns after it.
        tab.add_collection_to_stack();
        while (!g_panel->toast()->isVisible()) {
            QElapsedTimer turn;
            turn.start();
            // The 5 ms limit does not interrupt a handler that is already running, so a long one
            // overruns it and shows up as the stall.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longest_stall_ms = std::max(longest_stall_ms, double(turn.nsecsElapsed()) / 1e6);
            // Gives up after 30 seconds, so a toast that never comes fails the benchmark instead
            // of hanging it.
            if (timer.elapsed() > 30000) {
                state.SkipWithError("no toast");
                break;
            }
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        added = g_stack->entries().size();
    }
    state.counters["longest_stall_ms"] = longest_stall_ms;
    state.counters["entries"] = double(added);
}
BENCHMARK(BM_CollectionStackAdd)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which loads its platform plugin while it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"database.debug=false\nmain_window.debug=false"_s);
    QTemporaryDir dir;
    ConfigManager settings(dir.filePath(u"config.json"_s), dir.filePath(u"install_defaults.json"_s));
    // Set before the database is opened and filled, so the configured history limit is as large as
    // the rows inserted.
    settings.set(u"history_max_items"_s, ROWS);
    Database db(dir.filePath(u"data.db"_s), settings, system_clock());
    db.init_db();
    fill(db);
    // Declared after the directory, settings and database it uses, so it is destroyed before them.
    test::PanelHarness harness(dir.filePath(u"stack"_s), settings, &db);
    i18n::init(paths::locale_dir(), u"en"_s);
    {
        QuarloClipboardWindow& panel = harness.build_panel();
        panel.resize(900, 660);
        panel.show();
        g_panel = &panel;
        g_harness = &harness;
        g_stack = &harness.stack;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // Cleared before drop_panel() so that no global is left pointing at a dropped panel.
        g_panel = nullptr;
        g_harness = nullptr;
    }
    harness.drop_panel();
    harness.stack.shutdown();
    return 0;
}
