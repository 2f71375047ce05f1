/*
 * The timer's timeout runs the same sync() as outside callers, and each run starts or stops the
 * timer by the state just read.
 */
#include "core/capture/pause_display_ticker.h"

namespace quarlo {

PauseDisplayTicker::PauseDisplayTicker(ConfigManager& store, const Clock& clock, Show show, int interval_ms,
                                       QObject* parent)
    : QObject(parent), store_(store), clock_(clock), show_(std::move(show)) {
    timer_.setInterval(interval_ms);
    connect(&timer_, &QTimer::timeout, this, &PauseDisplayTicker::sync);
}

void PauseDisplayTicker::sync() {
    const PauseState state = get_pause_state(store_, clock_);
    if (state.paused) {
        // start() on a running timer begins its interval anew, so frequent sync() calls would keep
        // delaying the next tick.
        if (!timer_.isActive())
            timer_.start();
    } else {
        timer_.stop();
    }
    show_(state);
}

void PauseDisplayTicker::stop() {
    timer_.stop();
}

bool PauseDisplayTicker::ticking() const {
    return timer_.isActive();
}

}  // namespace quarlo
