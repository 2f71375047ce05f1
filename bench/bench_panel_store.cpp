// The panel while the store works, on a real X display (run under scripts/xvfb-session), over
// a store of 100 000 rows:
// - the longest stall of the interface thread (the gaps of a 5 ms timer) while Clear History
//   deletes every row, the hotkey's show during that clear and the longest store of a copy
//   made every 100 ms meanwhile;
// - one more letter typed into the search to the list painted with the new result, for a word
//   in every row and a word in one row only, each word after a copy;
// - copies stored every 100 ms while the panel is shown with 3 000 rows loaded: from each
//   copy stored to its row painted at the top of the list (the longest of 30).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "history_texts.h"
#include "support/beat_watch.h"
#include "support/paint_watch.h"
#include "support/panel_harness.h"
#include "ui/items/item_list_model.h"
#include "ui/items/virtual_item_list.h"
#include "ui/panel/history_list_area.h"
#include "ui/panel/history_query_pump.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "utils/clock.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int ROWS = 100000;
// In exactly one row.
const QString RARE_WORD = u"zanzibar"_s;

// What the history holds: the same short text with its number, or texts of 50 to 500
// characters as a history holds them (bench/history_texts.h).
enum class Texts { Numbered, Everyday };

struct StoreBench {
    explicit StoreBench(Texts texts = Texts::Numbered) {
        settings.set(keys::HISTORY_MAX_ITEMS, ROWS);
        db.init_db();
        fill(texts);
        panel = &harness.build_panel();
        list()->viewport()->installEventFilter(&watch);
    }
    ~StoreBench() {
        panel->shutdown_background_tasks();
        harness.drop_panel();
    }

    void fill(Texts texts) {
        std::mt19937_64 random(11);
        db.transaction([&](SqliteConnection& c) {
            SqliteStatement s = c.prepare(
                "INSERT INTO clipboard_items (content_type, content_text, source_app, created_at, "
                "updated_at, is_pinned, size_bytes) VALUES ('text', ?1, 'Editor', ?2, ?2, 0, ?3)");
            const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
            for (int i = 0; i < ROWS; ++i) {
                QString text = texts == Texts::Everyday
                                   ? bench::history_text(random, i, random() % 5 == 0)
                                   : u"Copied text number %1 with a few words to search in"_s.arg(i);
                if (i == ROWS / 2)
                    text += u" "_s + RARE_WORD;
                const QString at = start.addSecs(i).toString(u"yyyy-MM-ddTHH:mm:ssZ"_s);
                s.bind_all(text, at, qint64(text.size()));
                s.run();
                s.reset();
            }
        });
    }

    /// A copy stored as capture stores it, on any thread, and the panel told of it.
    qint64 capture(const QString& text) {
        AddItemOptions options;
        options.content_text = text;
        const std::optional<qint64> id = db.add_item(u"text"_s, text.toUtf8().size(), options);
        auto [row, revision] = db.get_committed_item(*id);
        row->insert(record::HISTORY_REVISION, revision);
        QMetaObject::invokeMethod(panel, [shown = panel, copy = *row] { shown->notify_new_item(copy); },
                                  Qt::QueuedConnection);
        return *id;
    }

    VirtualItemList* list() const { return panel->history_area()->list(); }
    QLineEdit* search() const { return panel->findChild<QLineEdit*>(u"historySearch"_s); }

    bool wait(const std::function<bool()>& done, int timeout_ms = 60000) {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > timeout_ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return true;
    }
    bool settled() const {
        return !panel->history_mutations().busy() && !panel->history_pump()->query_running() &&
               !panel->history_pump()->loading_more();
    }
    void show() {
        panel->show_window();
        wait([&] { return panel->isVisible() && settled(); });
    }
    qint64 first_list_id() const {
        const std::optional<Record> row = list()->item_model()->item(0);
        return row ? record::id(*row).value_or(-1) : -1;
    }
    QString first_list_text() const {
        const std::optional<Record> row = list()->item_model()->item(0);
        return row ? row->value(record::CONTENT_TEXT).toString() : QString();
    }

    /// Page Down pressed until `rows` rows are loaded, then Home: a list read deep and back
    /// at the top.
    void load_rows(int rows) {
        HistoryQueryPump& pump = *panel->history_pump();
        list()->setFocus();
        QElapsedTimer paging;
        paging.start();
        while (pump.page_items().size() < rows && pump.has_more() && paging.elapsed() < 60000) {
            QTest::keyClick(list(), Qt::Key_PageDown);
            QCoreApplication::processEvents();
        }
        QTest::keyClick(list(), Qt::Key_Home);
        wait([&] { return settled() && list()->verticalScrollBar()->value() == 0; }, 5000);
    }

    QTemporaryDir dir;
    ConfigManager settings{dir.filePath(u"config.json"_s), dir.filePath(u"defaults.json"_s)};
    Database db{dir.filePath(u"data.db"_s), settings, system_clock()};
    test::PanelHarness harness{dir.filePath(u"stack"_s), settings, &db};
    test::PaintWatch watch;
    QuarloClipboardWindow* panel = nullptr;
};

std::unique_ptr<StoreBench> g_typing;

double p95(const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
}

// Clear History of every row, the panel shown with its first page; the hotkey shows the panel
// again halfway (it was hidden at the start).
void BM_ClearHistoryLongestStall(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        StoreBench b(Texts::Everyday);
        b.show();
        b.panel->hide_window();
        b.wait([&] { return !b.panel->isVisible(); });
        state.ResumeTiming();
        const test::BeatWatch beat;
        std::atomic<bool> cleared = false;
        QElapsedTimer clearing;
        clearing.start();
        // A copy every 100 ms while the clear runs: the longest wait of one for the store.
        std::atomic<qint64> longest_capture_us = 0;
        std::atomic<int> captures = 0;
        std::thread copying([&] {
            while (!cleared) {
                QElapsedTimer stored;
                stored.start();
                b.capture(u"copied while clearing %1"_s.arg(captures.load()));
                longest_capture_us = std::max(longest_capture_us.load(), stored.nsecsElapsed() / 1000);
                ++captures;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        if (!b.panel->clear_history_rows(
                HistoryClearKind::Unpinned, [&](const DeletionSummary&) { cleared = true; },
                [&](const QString&) { cleared = true; }))
            state.SkipWithError("clear not started");
        // The clear runs for seconds: the hotkey comes while it does.
        b.wait([&] { return clearing.elapsed() > 500 || cleared; });
        QElapsedTimer shown;
        shown.start();
        QMetaObject::invokeMethod(b.panel, &QuarloClipboardWindow::toggle, Qt::QueuedConnection);
        b.wait([&] { return b.panel->isVisible(); });
        const qint64 show_ms = shown.elapsed();
        if (!b.wait([&] { return cleared.load(); }, 120000))
            state.SkipWithError("clear did not end");
        const double clear_s = double(clearing.elapsed()) / 1000;
        cleared = true;
        copying.join();
        const double longest = double(beat.longest_gap()) / 1000;
        state.SetIterationTime(longest);
        state.counters["clear_s"] = clear_s;
        state.counters["show_during_clear_ms"] = double(show_ms);
        state.counters["longest_capture_ms"] = double(longest_capture_us) / 1000;
        state.counters["captures"] = captures.load();
    }
}
BENCHMARK(BM_ClearHistoryLongestStall)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

// One more letter typed into the search: from the key to the list painted with a first row
// that holds the new text, a copy stored before each word.
void BM_OneMoreLetter(benchmark::State& state, const QString& typed, const QString& letter) {
    if (!g_typing)
        g_typing = std::make_unique<StoreBench>();
    StoreBench& b = *g_typing;
    b.show();
    QLineEdit* search = b.search();
    std::vector<double> times;
    const QString word = typed + letter;
    for (int copy = 0; auto _ : state) {
        // A copy between two searches: each letter is read from the store, never from the
        // panel's results of the same history.
        b.capture(u"unrelated copy %1"_s.arg(++copy));
        search->setText(typed);
        b.wait([&] { return b.settled() && b.first_list_text().contains(typed, Qt::CaseInsensitive); });
        QTest::qWait(100);
        b.watch.arm([&] { return b.settled() && b.first_list_text().contains(word, Qt::CaseInsensitive); });
        QTest::keyClick(search, letter.at(0).toLatin1());
        if (!b.wait([&] { return b.watch.painted(); }))
            state.SkipWithError("result not shown");
        state.SetIterationTime(b.watch.seconds());
        times.push_back(b.watch.seconds() * 1000);
    }
    state.counters["p95_ms"] = p95(times);
    search->clear();
    b.wait([&] { return b.settled(); });
    b.panel->hide_window();
}
BENCHMARK_CAPTURE(BM_OneMoreLetter, common_word, u"copie"_s, u"d"_s)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_OneMoreLetter, rare_word, RARE_WORD.left(RARE_WORD.size() - 1), RARE_WORD.right(1))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// Thirty copies 100 ms apart stored on a capture thread while the panel shows 3 000 rows.
void BM_CopiesWhileShown(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        StoreBench b;
        b.show();
        b.load_rows(int(state.range(0)));
        const qsizetype loaded = b.panel->history_pump()->page_items().size();
        state.ResumeTiming();
        constexpr int COPIES = 30;
        std::vector<qint64> stored_at(COPIES, -1);
        std::vector<qint64> ids(COPIES, -1);
        std::vector<qint64> shown_at(COPIES, -1);
        QElapsedTimer clock;
        clock.start();
        std::atomic<int> done{0};
        std::thread capture([&] {
            for (int i = 0; i < COPIES; ++i) {
                ids[i] = b.capture(u"fresh copy %1"_s.arg(i));
                stored_at[i] = clock.elapsed();
                done = i + 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        b.watch.arm([&] {
            const qint64 first = b.first_list_id();
            for (int i = 0; i < done; ++i) {
                if (shown_at[i] < 0 && first >= ids[i])
                    shown_at[i] = clock.elapsed();
            }
            return false;
        });
        b.wait([&] { return done == COPIES && shown_at[COPIES - 1] >= 0; }, 30000);
        capture.join();
        qint64 worst = 0;
        for (int i = 0; i < COPIES; ++i)
            worst = std::max(worst, (shown_at[i] < 0 ? clock.elapsed() : shown_at[i]) - stored_at[i]);
        state.SetIterationTime(double(worst) / 1000);
        state.counters["rows_loaded"] = double(loaded);
    }
}
BENCHMARK(BM_CopiesWhileShown)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        std::fprintf(stderr, "bench_panel_store needs an X display (run it under scripts/xvfb-session)\n");
        return 0;
    }
    QLoggingCategory::setFilterRules(u"*.debug=false"_s);
    i18n::init(paths::locale_dir(), QStringLiteral("en"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_typing.reset();
    return 0;
}
