// The real program with a probe on its interface thread: a 5 ms timer, started as the
// application object is made, appends every gap between its ticks longer than 20 ms to the
// file QUARLO_STALL_LOG names, as "<end of the gap> <gap ms>", the end in milliseconds of
// the monotonic clock (QElapsedTimer::msecsSinceReference), so a test can place it.
// "--stall-control FILE" runs no program, only the same 5 ms beat on a plain thread until it
// is killed: a test tells the machine's own hiccups from the program's by comparing both.
// QUARLO_LIST_LOG names a file that gets, every 20 ms when it changed, what the panel's
// history list shows: "<ms> <id of its first row, -1 for none> <1 when rows exist but none
// is laid out where the view shows them, else 0>".
// QUARLO_WIDGET_PROBE: see widget_probe.h.

#include "app/application.h"
#include "widget_probe.h"
#include "core/store/record_keys.h"
#include "ui/items/item_list_model.h"
#include "ui/items/virtual_item_list.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

qint64 monotonic_ms() {
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

void append_gap(const char* path, qint64 end, qint64 gap) {
    if (std::FILE* out = std::fopen(path, "a")) {
        std::fprintf(out, "%lld %lld\n", static_cast<long long>(end), static_cast<long long>(gap));
        std::fclose(out);
    }
}

[[noreturn]] void run_control(const char* path) {
    qint64 last = monotonic_ms();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const qint64 now = monotonic_ms();
        if (now - last > 20)
            append_gap(path, now, now - last);
        last = now;
    }
}

void install_stall_probe() {
    const QByteArray path = qgetenv("QUARLO_STALL_LOG");
    if (path.isEmpty())
        return;
    auto* last_tick = new qint64(monotonic_ms());
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, [last_tick, path] {
        const qint64 now = monotonic_ms();
        if (now - *last_tick > 20)
            append_gap(path.constData(), now, now - *last_tick);
        *last_tick = now;
    });
    timer->start(5);
}

quarlo::VirtualItemList* history_list() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* list = window->findChild<quarlo::VirtualItemList*>(QStringLiteral("historyList")))
            return list;
    }
    return nullptr;
}

void install_list_probe() {
    const QByteArray path = qgetenv("QUARLO_LIST_LOG");
    if (path.isEmpty())
        return;
    auto* last = new QByteArray();
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [last, path] {
        const quarlo::VirtualItemList* list = history_list();
        if (!list || !list->isVisible())
            return;
        qint64 first = -1;
        for (const quarlo::Record& row : list->item_model()->items()) {
            if (const std::optional<qint64> id = quarlo::record::id(row)) {
                first = *id;
                break;
            }
        }
        const QRect view = list->viewport()->rect();
        const bool blank = list->model()->rowCount() > 0 &&
                           !list->indexAt(QPoint(view.width() / 2, 4)).isValid() &&
                           !list->indexAt(view.center()).isValid();
        const QByteArray state = QByteArray::number(first) + ' ' + (blank ? '1' : '0');
        if (state == *last)
            return;
        *last = state;
        if (std::FILE* out = std::fopen(path.constData(), "a")) {
            std::fprintf(out, "%lld %s\n", static_cast<long long>(monotonic_ms()), state.constData());
            std::fclose(out);
        }
    });
    timer->start(20);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install_stall_probe)
Q_COREAPP_STARTUP_FUNCTION(install_list_probe)
Q_COREAPP_STARTUP_FUNCTION(install_widget_probe)

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--stall-control") == 0)
        run_control(argv[2]);
    return quarlo::run_application(argc, argv);
}
