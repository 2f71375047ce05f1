// Select mode of the panel's history over 100 000 rows: select all over every one of them
// (until the selection is shown, and the longest turn of the interface thread meanwhile),
// and deleting 10 000 selected rows, then undoing (until they are gone from the list and
// from the store, until they are back in both, and the longest turn of the interface thread
// over the whole). Runs offscreen unless a platform is chosen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "support/panel_harness.h"
#include "ui/panel/history_deletions.h"
#include "ui/panel/history_multi_select.h"
#include "ui/panel/history_query_pump.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/multi_select_toolbar.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <algorithm>
#include <functional>

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Both benchmarks check their selection against this: select all must reach ROWS ids, and the
// needle search ROWS / NEEDLE_EVERY = 100 000 / 10 = 10 000.
constexpr int ROWS = 100000;
/// Every tenth row carries the word the delete benchmark searches for.
constexpr int NEEDLE_EVERY = 10;

// Benchmark functions receive nothing but their State, so they reach the panel through these. They
// own nothing: main() sets them once the panel is shown and clears them before it is dropped.
QuarloClipboardWindow* g_panel = nullptr;
test::PanelHarness* g_harness = nullptr;
Database* g_db = nullptr;

// Inserts straight into the table, with one prepared statement inside one transaction, so that
// filling does not pay for a commit per row. Times are a minute apart, so no two rows share one:
// row 0 is at 00:00:00, row 1 at 00:01:00.
void fill(Database& db) {
    db.transaction([](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            "INSERT INTO clipboard_items (content_type, content_text, source_app, created_at, updated_at, "
            "is_pinned, size_bytes) VALUES ('text', ?, 'Notes', ?, ?, 0, ?)");
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        for (int i = 0; i < ROWS; ++i) {
            const QString at = start.addSecs(i * 60).toString(u"yyyy-MM-ddTHH:mm:ssZ"_s);
            const QString text = i % NEEDLE_EVERY == 0
                                     ? u"Row %1: the needle in the meeting notes"_s.arg(i)
                                     : u"Row %1: meeting notes, addresses and snippets kept for later"_s.arg(i);
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the reset comes before each bind.
            s.reset();
            s.bind_all(text, at, at, text.size());
            s.run();
        }
    });
}

// One turn of the event loop; the longest so far is kept.
struct Turns {
    qint64 longest_ns = 0;
    // Handles what is pending and returns without waiting for more, so the time measured is work
    // and not idling.
    void turn() {
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest_ns = std::max(longest_ns, timer.nsecsElapsed());
    }
    // Tests the condition before the first turn, so one that already holds costs nothing. The
    // timeout is looked at between turns only: a single long turn can run past it. False means
    // that the time ran out.
    bool until(const std::function<bool()>& done, int timeout_ms = 60000) {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > timeout_ms)
                return false;
            turn();
        }
        return true;
    }
};

bool history_idle() {
    const HistoryQueryPump& pump = *g_panel->history_pump();
    return !pump.query_running() && !pump.loading_more() && !g_panel->history_mutations().busy();
}

// Three idle turns in a row are asked for because an event handled in an idle turn may start the
// next query; a busy turn sets the count back to 0.
void settle() {
    Turns turns;
    for (int quiet = 0; quiet < 3;) {
        turns.turn();
        quiet = history_idle() ? quiet + 1 : 0;
    }
}

void search(const QString& text) {
    g_panel->search_bar()->search_field()->setText(text);
    QElapsedTimer waited;
    waited.start();
    // The search bar waits for a pause in typing before it queries. Until that delay is over the
    // pump still looks idle, and settle() alone would return before the search had begun.
    while (waited.elapsed() < HistorySearchBar::TYPING_DELAY_MS + 30)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    settle();
}

// Leaves the mode before entering it, so that a run starts from a fresh entry even when the run
// before left the mode on.
void restart_select_mode() {
    HistoryMultiSelect& select = *g_harness->multi_select();
    select.exit_select_mode();
    select.set_select_mode(true);
}

double ms(qint64 ns) {
    return double(ns) / 1e6;
}

void BM_SelectAllOver100000Rows(benchmark::State& state) {
    // An empty search lists the whole history, which the check against ROWS relies on.
    search(QString());
    HistoryMultiSelect& select = *g_harness->multi_select();
    double longest_turn_ms = 0;
    for (auto _ : state) {
        restart_select_mode();
        // Handles the events queued by the mode change before the timer starts, so they are not
        // counted as part of select all.
        QCoreApplication::processEvents();
        Turns turns;
        QElapsedTimer timer;
        timer.start();
        select.toolbar()->select_all_button()->click();
        // A timeout and an incomplete selection both count as failure. SkipWithError() does not
        // leave the loop body, so the lines below still run.
        if (!turns.until([&] { return !select.reading(); }) || select.selected_ids().size() != ROWS)
            state.SkipWithError("select all did not select every row");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        longest_turn_ms = std::max(longest_turn_ms, ms(turns.longest_ns));
    }
    state.counters["longest_ui_turn_ms"] = longest_turn_ms;
    select.exit_select_mode();
}
// Each repetition calls the function anew for a single pass, so the longest turn starts from 0
// each time and the aggregates are taken over ten separate values.
BENCHMARK(BM_SelectAllOver100000Rows)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The selection is the 10 000 rows holding "needle"; each repetition deletes and undoes them.
void BM_Delete10000SelectedThenUndo(benchmark::State& state) {
    // Searched once for all passes: the undo at the end of a pass brings the same 10 000 rows back
    // for the next.
    search(u"needle"_s);
    HistoryMultiSelect& select = *g_harness->multi_select();
    HistoryDeletions& deletions = *g_harness->history_deletions();
    const QString count_needles = u"needle"_s;
    SearchOptions ids_only;
    ids_only.ids_only = true;
    // Asks the store and not the list. Both calls come after the timer has been read, so the query
    // is in none of the reported times.
    const auto stored_needles = [&] { return g_db->advanced_search_items(count_needles, ids_only).size(); };
    double gone_list = 0, gone_store = 0, back_list = 0, back_store = 0, longest = 0;
    int runs = 0;
    for (auto _ : state) {
        restart_select_mode();
        // A Turns of its own keeps the turns of the selection out of the longest turn reported for
        // delete and undo.
        Turns prepare;
        select.toolbar()->select_all_button()->click();
        prepare.until([&] { return !select.reading(); });
        if (select.selected_ids().size() != ROWS / NEEDLE_EVERY) {
            state.SkipWithError("the selection is not the 10 000 rows");
            // Stops here, since deleting and undoing another number of rows would give times that
            // cannot be compared.
            break;
        }
        Turns turns;
        QElapsedTimer timer;
        timer.start();
        select.toolbar()->delete_button()->click();
        turns.until([&] { return !select.reading() && g_panel->history_page_items().isEmpty(); });
        const qint64 list_gone = timer.nsecsElapsed();
        turns.until([&] { return !g_panel->history_mutations().busy(); });
        // Read from the same timer as list_gone, so it counts from the click and includes the time
        // the list took.
        const qint64 store_gone = timer.nsecsElapsed();
        if (stored_needles() != 0)
            state.SkipWithError("the rows are still stored");

        timer.restart();
        QElapsedTimer undo_call;
        undo_call.start();
        deletions.undo_last_delete();
        // The undo is called directly and not from an event, so turn() does not see it; its time
        // is put in by hand.
        turns.longest_ns = std::max(turns.longest_ns, undo_call.nsecsElapsed());
        // The first rows back in the list end this wait; that all of them returned is checked in
        // the store below.
        turns.until([&] { return !g_panel->history_page_items().isEmpty(); });
        const qint64 list_back = timer.nsecsElapsed();
        turns.until([&] { return !g_panel->history_mutations().busy(); });
        const qint64 store_back = timer.nsecsElapsed();
        if (stored_needles() != ROWS / NEEDLE_EVERY)
            state.SkipWithError("not every row came back");
        // Delete and undo together, both up to the store being done: 300 ms and 200 ms would be
        // reported as 0.5 s. The check between them is left out.
        state.SetIterationTime(double(store_gone + store_back) / 1e9);
        gone_list += ms(list_gone);
        gone_store += ms(store_gone);
        back_list += ms(list_back);
        back_store += ms(store_back);
        longest = std::max(longest, ms(turns.longest_ns));
        ++runs;
        settle();
    }
    // A break in the first pass leaves runs at 0, and the means would divide by it. The longest
    // turn is a maximum over the passes, not a mean.
    if (runs > 0) {
        state.counters["gone_from_list_ms"] = gone_list / runs;
        state.counters["gone_from_store_ms"] = gone_store / runs;
        state.counters["back_in_list_ms"] = back_list / runs;
        state.counters["back_in_store_ms"] = back_store / runs;
        state.counters["longest_ui_turn_ms"] = longest;
    }
    select.exit_select_mode();
}
BENCHMARK(BM_Delete10000SelectedThenUndo)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared before the settings, the store and the harness, so it is destroyed after them and
    // the folder outlives their files.
    QTemporaryDir dir;
    ConfigManager settings(dir.filePath(u"config.json"_s), dir.filePath(u"install_defaults.json"_s));
    Database db(dir.filePath(u"data.db"_s), settings, system_clock());
    db.init_db();
    fill(db);
    g_db = &db;
    test::PanelHarness harness(dir.filePath(u"stack"_s), settings, &db);
    i18n::init(paths::locale_dir(), u"en"_s);
    {
        QuarloClipboardWindow& panel = harness.build_panel();
        panel.resize(900, 660);
        panel.show_window();
        g_panel = &panel;
        g_harness = &harness;
        // Lets the first page finish loading, so that this work does not fall into the first
        // benchmark.
        settle();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // Background work ends while the panel still exists; the panel is dropped next, and the
        // stack is shut down after it.
        panel.shutdown_background_tasks();
        g_panel = nullptr;
        g_harness = nullptr;
    }
    harness.drop_panel();
    harness.stack.shutdown();
    return 0;
}
