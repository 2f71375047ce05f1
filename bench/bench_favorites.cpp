// The panel's Favorites tab over 10 000 favorites in 40 categories: from entering the tab,
// and from one keystroke in its search, to the first page painted (the query on the task
// pool, its tags, the chips and one synchronous paint of the list). Runs offscreen unless a
// platform is chosen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "support/panel_harness.h"
#include "ui/items/virtual_item_list.h"
#include "ui/panel/favorites_panel.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/translator.h"

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Both benchmarks drive one panel, which main builds over a temporary store, shows and publishes
// through g_panel before they run. Each pass changes the tab or the search text, then
// wait_for_page turns the event loop until the page of the newest generation has arrived and
// paints it. The elapsed time is handed over by hand, so the preparation between passes stays out
// of the figure.
constexpr int FAVORITES = 10000;
constexpr int CATEGORIES = 40;

QuarloClipboardWindow* g_panel = nullptr;

// All rows go in through one prepared statement inside one transaction, which spares a commit per
// row.
void fill(Database& db) {
    db.transaction([](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            "INSERT INTO favorites (category, added_at, content_type, content_text, source_app, created_at, "
            "size_bytes) VALUES (?, ?, 'text', ?, 'Notes', ?, ?)");
        for (int i = 0; i < FAVORITES; ++i) {
            // Rows are a minute apart, so every time is distinct: row 0 is at midnight on 1
            // January, row 9999 at 22:39 on 7 January.
            const QString at = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)
                                   .addSecs(i * 60)
                                   .toString(u"yyyy-MM-ddTHH:mm:ssZ"_s);
            const QString text = u"Favorite %1: meeting notes, addresses and snippets kept for later use"_s.arg(i);
            s.reset();
            // Categories are dealt out in turn: row 41 goes to "Category 1", and each of the 40
            // gets 250 rows. The text is plain ASCII, so its length in characters is also its size
            // in bytes.
            s.bind_all(u"Category %1"_s.arg(i % CATEGORIES), at, text, at, text.size());
            s.run();
        }
    });
}

// Waits for the newest query's page, then paints the list once as the event loop would.
bool wait_for_page() {
    FavoritesPanel& tab = *g_panel->favorites_panel();
    QElapsedTimer waited;
    waited.start();
    // A page left from an earlier query has an older generation, so it does not end the wait.
    while (!tab.page_context() || tab.page_context()->generation != tab.generation()) {
        if (waited.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // repaint() paints before it returns, where update() would only queue the paint and leave it
    // out of the caller's timing.
    tab.list()->viewport()->repaint();
    return true;
}

void BM_EnterFavoritesTab(benchmark::State& state) {
    for (auto _ : state) {
        // Leaving for History and draining its events happens before the timer starts, so each
        // pass measures a real entry into Favorites.
        g_panel->switch_tab(PanelTab::History);
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        g_panel->switch_tab(PanelTab::Favorites);
        if (!wait_for_page())
            state.SkipWithError("no page");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_EnterFavoritesTab)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

// Typing "meeting 1" one key at a time and back: every press is one query over all 10 000.
void BM_SearchKeystroke(benchmark::State& state) {
    FavoritesPanel& tab = *g_panel->favorites_panel();
    g_panel->switch_tab(PanelTab::Favorites);
    // The tab's own first page is awaited here, so its query does not run into the first timed
    // keystroke.
    wait_for_page();
    const QString word = u"meeting 1"_s;
    int typed = 0;
    for (auto _ : state) {
        typed = typed >= word.size() ? 1 : typed + 1;
        QElapsedTimer timer;
        timer.start();
        tab.search_field()->setText(word.left(typed));
        if (!wait_for_page())
            state.SkipWithError("no page");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    tab.clear_search();
    wait_for_page();
}
BENCHMARK(BM_SearchKeystroke)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(27)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // The platform plugin is chosen in the QApplication constructor, so the variable must be set
    // before it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared before the settings, store and harness, so the folder is removed after they are
    // destroyed.
    QTemporaryDir dir;
    ConfigManager settings(dir.filePath(u"config.json"_s), dir.filePath(u"install_defaults.json"_s));
    Database db(dir.filePath(u"data.db"_s), settings, system_clock());
    db.init_db();
    fill(db);
    test::PanelHarness harness(dir.filePath(u"stack"_s), settings, &db);
    i18n::init(paths::locale_dir(), u"en"_s);
    {
        QuarloClipboardWindow& panel = harness.build_panel();
        panel.resize(900, 660);
        panel.show();
        g_panel = &panel;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // Cleared before drop_panel(), so that the global does not outlive the panel it points to.
        g_panel = nullptr;
    }
    harness.drop_panel();
    harness.stack.shutdown();
    return 0;
}
