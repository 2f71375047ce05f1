#pragma once
// A panel over a real temporary store, with helpers that wait until its history has settled
// (no query, next-page read or write of its own outstanding).

#include "core/store/database.h"
#include "history_rows.h"
#include "support/panel_world.h"
#include "ui/items/virtual_item_list.h"
#include "ui/panel/history_list_area.h"
#include "ui/panel/history_query_pump.h"
#include "ui/panel/quarlo_clipboard_window.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QThread>
#include <QtTest>

#include <memory>

namespace quarlo::test {

class HistoryPanelFixture : public PanelWorld {
public:
    QuarloClipboardWindow& make_panel(bool build_on_first_use = false) {
        QuarloClipboardWindow& built = build_panel({.clock = &store.clock, .build_on_first_use = build_on_first_use});
        built.resize(700, 660);
        return built;
    }

    Database& db() { return store.db(); }
    HistoryQueryPump& pump() { return *panel().history_pump(); }
    VirtualItemList& list() { return *panel().history_area()->list(); }
    QScrollBar& scroll_bar() { return *list().verticalScrollBar(); }

    bool idle() {
        return !pump().query_running() && !pump().loading_more() && !pump().loading_last() &&
               !panel().history_mutations().busy() && !pump().poll_in_flight();
    }
    /// Waits until nothing of the history is outstanding, then lets queued turns run.
    bool settle(int timeout_ms = 20000) {
        QElapsedTimer waited;
        waited.start();
        for (int quiet = 0; quiet < 3;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            quiet = idle() ? quiet + 1 : 0;
            if (waited.elapsed() > timeout_ms)
                return false;
            QThread::msleep(2);
        }
        return true;
    }
    /// The shown rows' ids in page order.
    QList<qint64> page_ids() { return record::ids_of(pump().page_items()); }
    /// The list's ids in model order.
    QList<qint64> list_ids() { return list().visible_item_ids(); }
    /// The ids the store lists for the "all" chip, newest first.
    QList<qint64> stored_ids() {
        SearchOptions options;
        options.pin_first = false;
        options.ids_only = true;
        return record::ids_of(db().advanced_search_items({}, options));
    }
};

}  // namespace quarlo::test
