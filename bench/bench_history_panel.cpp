// The panel's history on a real X display (run under scripts/xvfb-session), over a store of
// 1 000 and 100 000 rows: from the hotkey's queued toggle to the panel painted with its first
// page read anew (a row was stored while it was hidden, so the page must come from the
// store), and from a copy stored on another thread while the panel is shown to its row
// painted at the top of the list.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QWindow>

#include <functional>
#include <memory>
#include <thread>

#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "support/paint_watch.h"
#include "support/panel_harness.h"
#include "ui/items/virtual_item_list.h"
#include "ui/panel/history_list_area.h"
#include "ui/panel/history_query_pump.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "utils/config_manager.h"
#include "utils/clock.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

struct HistoryBench {
    explicit HistoryBench(int rows) : rows(rows) {
        // The copies stored while measuring must not trim the history down to the default cap.
        settings.set(keys::HISTORY_MAX_ITEMS, 100000);
        db.init_db();
        db.transaction([&](SqliteConnection& c) {
            SqliteStatement s = c.prepare(
                "INSERT INTO clipboard_items (content_type, content_text, source_app, created_at, "
                "updated_at, is_pinned, size_bytes) VALUES ('text', ?1, 'Editor', ?2, ?2, ?3, ?4)");
            const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
            for (int i = 0; i < rows; ++i) {
                const QString text = u"Copied text number %1 with a few words to search in"_s.arg(i);
                const QString at = start.addSecs(i).toString(u"yyyy-MM-ddTHH:mm:ssZ"_s);
                s.bind_all(text, at, i % 97 == 0 ? 1 : 0, qint64(text.size()));
                s.run();
                s.reset();
            }
        });
        panel = &harness.build_panel();
        panel->history_area()->list()->viewport()->installEventFilter(&watch);
    }
    ~HistoryBench() {
        panel->shutdown_background_tasks();
        harness.drop_panel();
    }

    /// A copy stored the way capture stores it, on a thread of its own.
    Record store_copy() {
        Record row;
        std::thread capture([&] {
            AddItemOptions options;
            options.content_text = u"fresh copy %1"_s.arg(++copies);
            const std::optional<qint64> id = db.add_item(u"text"_s, 20, options);
            auto [committed, revision] = db.get_committed_item(*id);
            row = *committed;
            row.insert(record::HISTORY_REVISION, revision);
        });
        capture.join();
        return row;
    }

    bool wait(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > 10000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return true;
    }
    qint64 first_list_id() const {
        const std::optional<Record> row = panel->history_area()->list()->item_model()->item(0);
        return row ? record::id(*row).value_or(-1) : -1;
    }

    int rows;
    int copies = 0;
    QTemporaryDir dir;
    ConfigManager settings{dir.filePath(u"config.json"_s), dir.filePath(u"defaults.json"_s)};
    Database db{dir.filePath(u"data.db"_s), settings, system_clock()};
    test::PanelHarness harness{dir.filePath(u"stack"_s), settings, &db};
    test::PaintWatch watch;
    QuarloClipboardWindow* panel = nullptr;
};

std::unique_ptr<HistoryBench> g_bench;

HistoryBench& bench_for(int rows) {
    if (!g_bench || g_bench->rows != rows) {
        g_bench.reset();
        g_bench = std::make_unique<HistoryBench>(rows);
    }
    return *g_bench;
}

void BM_HotkeyToFirstPagePainted(benchmark::State& state) {
    HistoryBench& b = bench_for(int(state.range(0)));
    QuarloClipboardWindow& panel = *b.panel;
    for (auto _ : state) {
        // Stored while hidden: the opening must read the page from the store.
        const Record copy = b.store_copy();
        panel.notify_new_item(copy);
        const qint64 id = record::id(copy).value_or(0);
        b.watch.arm([&] { return panel.isVisible() && b.first_list_id() == id; });
        QMetaObject::invokeMethod(&panel, &QuarloClipboardWindow::toggle, Qt::QueuedConnection);
        if (!b.wait([&] { return b.watch.painted(); }))
            state.SkipWithError("first page not painted");
        state.SetIterationTime(b.watch.seconds());
        b.wait([&] { return !panel.history_mutations().busy() && !panel.history_pump()->query_running(); });
        panel.hide_window();
        b.wait([&] { return !panel.isVisible(); });
    }
}
BENCHMARK(BM_HotkeyToFirstPagePainted)
    ->Arg(1000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

void BM_CopyWhileShownPainted(benchmark::State& state) {
    HistoryBench& b = bench_for(int(state.range(0)));
    QuarloClipboardWindow& panel = *b.panel;
    panel.show_window();
    b.wait([&] { return panel.isVisible() && !panel.history_pump()->query_running(); });
    for (auto _ : state) {
        qint64 id = -2;
        b.watch.arm([&] { return b.first_list_id() == id; });
        const Record copy = b.store_copy();
        id = record::id(copy).value_or(0);
        // The capture thread's callback reaches the panel queued, as the entry point's does.
        QMetaObject::invokeMethod(&panel, [&panel, copy] { panel.notify_new_item(copy); }, Qt::QueuedConnection);
        if (!b.wait([&] { return b.watch.painted(); }))
            state.SkipWithError("copy not shown");
        state.SetIterationTime(b.watch.seconds());
        b.wait([&] { return !panel.history_mutations().busy(); });
    }
    panel.hide_window();
}
BENCHMARK(BM_CopyWhileShownPainted)
    ->Arg(1000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        std::fprintf(stderr, "bench_history_panel needs an X display (run it under scripts/xvfb-session)\n");
        return 0;
    }
    QLoggingCategory::setFilterRules(u"*.debug=false"_s);
    i18n::init(paths::locale_dir(), QStringLiteral("en"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_bench.reset();
    return 0;
}
