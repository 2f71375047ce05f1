#pragma once
// Keeps the shown pause current. A timed pause ends by the clock, so while capture is paused
// the pause is read again every few seconds; while capture runs only the program's own pause
// calls can start one, and each of them syncs, so the ticker rests and nothing wakes for it.

#include "core/capture/capture_pause.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace quarlo {

class Clock;
class ConfigManager;

class PauseDisplayTicker : public QObject {
    Q_OBJECT

public:
    static constexpr int INTERVAL_MS = 15000;
    using Show = std::function<void(const PauseState&)>;

    PauseDisplayTicker(ConfigManager& store, const Clock& clock, Show show, int interval_ms = INTERVAL_MS,
                       QObject* parent = nullptr);

    /// Reads the pause (which ends one whose time has come), shows it, and ticks on only
    /// while capture stays paused.
    void sync();
    void stop();
    bool ticking() const;

private:
    ConfigManager& store_;
    const Clock& clock_;
    Show show_;
    QTimer timer_;
};

}  // namespace quarlo
