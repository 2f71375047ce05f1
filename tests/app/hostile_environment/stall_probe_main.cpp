// The real program with a probe on its interface thread: a 5 ms timer, started as the
// application object is made, appends every gap between its ticks longer than 20 ms to the
// file QUARLO_STALL_LOG names, as "<end of the gap> <gap ms>", the end in milliseconds of
// the monotonic clock (QElapsedTimer::msecsSinceReference), so a test can place it.

#include "app/application.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace {

qint64 monotonic_ms() {
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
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
        if (now - *last_tick > 20) {
            if (std::FILE* out = std::fopen(path.constData(), "a")) {
                std::fprintf(out, "%lld %lld\n", static_cast<long long>(now),
                             static_cast<long long>(now - *last_tick));
                std::fclose(out);
            }
        }
        *last_tick = now;
    });
    timer->start(5);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install_stall_probe)

int main(int argc, char** argv) {
    return quarlo::run_application(argc, argv);
}
