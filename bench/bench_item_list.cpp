// The item list with long histories (run under scripts/xvfb-session): setting 100 000 rows on
// the model and the memory they hold; the list scrolled from top to bottom a page per frame
// without thumbnails, counting frames over 16 ms and the paint time per visible row; a page
// appended at the end of 100 000 rows, laid out again in batches with the view kept; and a
// refresh of a 200-row page holding 50 images of 2 MB, read again from the store, whose bytes
// compare by value.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "core/store/database.h"
#include "list_host.h"
#include "ui/items/virtual_item_list.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"
#include "utils/paths.h"
#include "utils/translator.h"

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int ROW_COUNT = 100000;
constexpr double FRAME_BUDGET_MS = 16.0;

// Bytes the allocator has handed out and not got back.
double heap_in_use_mib() {
    return double(mallinfo2().uordblks) / 1048576.0;
}

// A history as the panel shows it: texts of different lengths, links, file selections,
// image rows (placeholders: thumbnails are off), some pinned, some tagged, with a search.
QList<Record> history_rows(int count) {
    const QVariantList tags{Record{{record::ID, 1}, {record::NAME, u"work"_s}, {record::COLOR, u"#35C98D"_s}},
                            Record{{record::ID, 2}, {record::NAME, u"later"_s}, {record::COLOR, u"#E0A040"_s}}};
    QList<Record> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        Record row{{record::ID, qint64(count - i)},
                   {record::SOURCE_APP, i % 3 ? u"Firefox"_s : u"Code"_s},
                   {record::CREATED_AT, u"2026-12-16 07:%1:00"_s.arg(i % 60, 2, 10, QLatin1Char('0'))},
                   {record::IS_PINNED, i % 17 == 0 ? 1 : 0}};
        switch (i % 4) {
            case 0:
                row.insert(record::CONTENT_TYPE, u"text"_s);
                row.insert(record::CONTENT_TEXT, u"Meeting notes %1: the quarterly figures and what to send "
                                                 "before Friday, with the draft attached"_s.arg(i));
                break;
            case 1:
                row.insert(record::CONTENT_TYPE, u"link"_s);
                row.insert(record::CONTENT_TEXT, u"https://example.org/articles/%1?ref=list"_s.arg(i));
                break;
            case 2:
                row.insert(record::CONTENT_TYPE, u"filepath"_s);
                row.insert(record::CONTENT_TEXT, u"/home/user/Documents/report-%1.pdf\n/home/user/Documents/a.txt"_s.arg(i));
                break;
            default:
                row.insert(record::CONTENT_TYPE, u"image"_s);
        }
        if (i % 5 == 0)
            row.insert(record::ROW_TAGS, tags);
        if (i % 7 == 0)
            row.insert(record::HIGHLIGHT_QUERY, u"notes"_s);
        rows.append(row);
    }
    return rows;
}

using bench::ListHost;

// Rows as they come from the store, set on an empty model; then the same through the list,
// which adds the selection flags, as the panel sets its first page of a long history.
void BM_SetHundredThousandRows(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const double before_rows = heap_in_use_mib();
        auto rows = std::make_unique<QList<Record>>(history_rows(ROW_COUNT));
        auto model = std::make_unique<ItemListModel>();
        const double before_set = heap_in_use_mib();
        state.ResumeTiming();
        model->set_items(*rows);
        // The scroll anchor's first look-up builds the key index.
        benchmark::DoNotOptimize(model->row_for_key({std::nullopt, 1}));
        state.PauseTiming();
        state.counters["model_own_mib"] = heap_in_use_mib() - before_set;
        rows.reset();
        state.counters["held_with_rows_mib"] = heap_in_use_mib() - before_rows;
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetHundredThousandRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SetHundredThousandRowsOnTheList(benchmark::State& state) {
    ListHost host;
    const QList<Record> rows = history_rows(ROW_COUNT);
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<VirtualItemList>(host.services);
        state.ResumeTiming();
        list->set_items(rows);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetHundredThousandRowsOnTheList)->Unit(benchmark::kMillisecond)->Iterations(5);

// A page per frame from the top to the bottom, each frame painted at once as the event loop
// would paint it; every frame shows only rows it has not shown before.
void BM_ScrollTopToBottom(benchmark::State& state) {
    ListHost host;
    VirtualItemList list(host.services);
    list.resize(460, 620);
    list.show();
    if (!QTest::qWaitForWindowExposed(&list)) {
        state.SkipWithError("the list was not shown");
        return;
    }
    const QList<Record> rows = history_rows(ROW_COUNT);
    QElapsedTimer layout;
    layout.start();
    list.set_items(rows);
    // The batched layout of a long list runs over many turns of the event loop.
    const QModelIndex last_row = list.item_model()->index(ROW_COUNT - 1);
    while (!list.visualRect(last_row).isValid() && layout.elapsed() < 120000)
        QCoreApplication::processEvents();
    state.counters["layout_ms"] = double(layout.nsecsElapsed()) / 1e6;
    QScrollBar* bar = list.verticalScrollBar();

    for (auto _ : state) {
        std::vector<double> frame_ms;
        std::vector<double> row_ms;
        int slow_frames = 0;
        bar->setValue(0);
        QCoreApplication::processEvents();
        for (int value = 0;; value += list.viewport()->height()) {
            QElapsedTimer frame;
            frame.start();
            bar->setValue(std::min(value, bar->maximum()));
            list.viewport()->repaint();
            const double ms = double(frame.nsecsElapsed()) / 1e6;
            frame_ms.push_back(ms);
            slow_frames += ms > FRAME_BUDGET_MS ? 1 : 0;
            const QModelIndex first = list.indexAt(QPoint(4, 4));
            const QModelIndex last = list.indexAt(QPoint(4, list.viewport()->height() - 4));
            if (first.isValid() && last.isValid())
                row_ms.push_back(ms / double(last.row() - first.row() + 1));
            if (value >= bar->maximum())
                break;
        }
        std::sort(frame_ms.begin(), frame_ms.end());
        std::sort(row_ms.begin(), row_ms.end());
        state.SetIterationTime(std::accumulate(frame_ms.begin(), frame_ms.end(), 0.0) / 1000.0);
        state.counters["frames"] = double(frame_ms.size());
        state.counters["frames_over_16ms"] = slow_frames;
        state.counters["frame_median_ms"] = frame_ms[frame_ms.size() / 2];
        state.counters["frame_max_ms"] = frame_ms.back();
        state.counters["row_paint_median_ms"] = row_ms.empty() ? -1.0 : row_ms[row_ms.size() / 2];
    }
}
BENCHMARK(BM_ScrollTopToBottom)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The next page of 200 rows appended while the view rests at the end of 100 000: the list is
// laid out again from its first row, a batch per turn of the event loop, and the view must
// stay on the row the user looked at. The time runs to the last batch.
void BM_AppendPageAtTheEnd(benchmark::State& state) {
    ListHost host;
    VirtualItemList list(host.services);
    list.resize(460, 620);
    list.show();
    if (!QTest::qWaitForWindowExposed(&list)) {
        state.SkipWithError("the list was not shown");
        return;
    }
    QList<Record> rows = history_rows(ROW_COUNT);
    const auto laid_out = [&list] {
        return list.visualRect(list.item_model()->index(list.item_model()->rowCount() - 1)).isValid();
    };
    list.set_items(rows);
    while (!laid_out())
        QCoreApplication::processEvents();
    QScrollBar* bar = list.verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const auto top_id = [&list] {
        const QModelIndex top = list.indexAt(QPoint(4, 4));
        return top.isValid() ? ItemListModel::item_id(*list.item_model()->item(top.row())) : -1;
    };
    int turns = 0;
    int kept = 0;
    qint64 next_id = ROW_COUNT;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 200; ++i) {
            Record row = rows.last();
            row.insert(record::ID, ++next_id);
            rows.append(row);
        }
        const qint64 looked_at = top_id();
        state.ResumeTiming();
        QElapsedTimer append;
        append.start();
        list.set_items(rows);
        while (!laid_out()) {
            QCoreApplication::processEvents();
            ++turns;
        }
        QCoreApplication::processEvents();
        state.SetIterationTime(double(append.nsecsElapsed()) / 1e9);
        kept += top_id() == looked_at ? 1 : 0;
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
    state.counters["turns"] = double(turns) / double(state.iterations());
    state.counters["place_kept"] = double(kept) / double(state.iterations());
}
BENCHMARK(BM_AppendPageAtTheEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A photograph-like picture of noise: its PNG is about 2 MB and different for every seed.
QByteArray noise_png(quint32 seed) {
    QImage image(860, 820, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct ImagePageStore {
    QTemporaryDir dir;
    ConfigManager settings{dir.filePath(u"config.json"_s), dir.filePath(u"defaults.json"_s)};
    ManualClock clock{QDateTime(QDate(2026, 12, 16), QTime(7, 0), Qt::UTC)};
    Database db{dir.filePath(u"data.db"_s), settings, clock};
    double image_mib = 0;

    // 200 rows, every fourth an image.
    ImagePageStore() {
        db.init_db();
        for (int i = 0; i < 200; ++i) {
            clock.advance_secs(1);
            AddItemOptions options;
            if (i % 4 == 0) {
                const QByteArray png = noise_png(quint32(i));
                image_mib += double(png.size()) / 1048576.0;
                options.content_blob = png;
                options.source_app = u"Paint"_s;
                db.add_item(u"image"_s, png.size(), options);
            } else {
                options.content_text = u"copied text number %1"_s.arg(i);
                options.source_app = u"Editor"_s;
                db.add_item(u"text"_s, options.content_text->size(), options);
            }
        }
    }
    QList<Record> page() {
        SearchOptions options;
        options.limit = 200;
        return db.advanced_search_items({}, options);
    }
};

// The panel refreshes its page after a change elsewhere: the rows come back from the store
// equal, each image as fresh bytes, so equality has to look at them.
void BM_ReconcileImagePageReadAgain(benchmark::State& state) {
    ImagePageStore store;
    ItemListModel model;
    model.set_items(store.page());
    if (model.rowCount() != 200)
        state.SkipWithError("the store did not keep 200 rows");
    double read_ms = 0;
    for (auto _ : state) {
        QElapsedTimer read;
        read.start();
        const QList<Record> again = store.page();
        read_ms += double(read.nsecsElapsed()) / 1e6;
        QElapsedTimer reconcile;
        reconcile.start();
        model.set_items(again);
        state.SetIterationTime(double(reconcile.nsecsElapsed()) / 1e9);
    }
    state.counters["images_mib"] = store.image_mib;
    state.counters["store_read_ms"] = read_ms / double(state.iterations());
}
BENCHMARK(BM_ReconcileImagePageReadAgain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The same page after a new copy: one row enters at the top, the last leaves, the rest stay.
void BM_ReconcileImagePageAfterNewCopy(benchmark::State& state) {
    ImagePageStore store;
    ItemListModel model;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.set_items(store.page());
        store.clock.advance_secs(1);
        AddItemOptions options;
        options.content_text = u"new copy %1"_s.arg(++n);
        store.db.add_item(u"text"_s, options.content_text->size(), options);
        const QList<Record> next = store.page();
        state.ResumeTiming();
        QElapsedTimer reconcile;
        reconcile.start();
        model.set_items(next);
        state.SetIterationTime(double(reconcile.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ReconcileImagePageAfterNewCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    i18n::init(paths::locale_dir(), u"en"_s);
    QLoggingCategory::setFilterRules(u"database.debug=false\ndatabase.info=false"_s);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
