#pragma once
// Pausing capture. The pause lives in the settings file only, so it survives a restart.

#include <QString>

#include <optional>

namespace quarlo {

class Clock;
class ConfigManager;

struct PauseState {
    bool paused = false;
    QString until;  ///< UTC "yyyy-MM-ddTHH:mm:ssZ"; empty while paused until resumed
    QString mode;   ///< "sensitive", "<N>m", "manual", or empty when not paused
};

/// The pause as stored; a pause whose end has passed or cannot be read is ended here.
/// Every operation reports the state read back after its write, so a failed write shows.
PauseState get_pause_state(ConfigManager& store, const Clock& clock);
/// Pauses for `minutes` (at least one) or, without them, until resumed.
PauseState pause_clipboard(ConfigManager& store, const Clock& clock,
                           std::optional<int> minutes = std::nullopt,
                           const QString& mode = QStringLiteral("manual"));
PauseState resume_clipboard(ConfigManager& store);
/// The stored end time as the user reads a time of day (local_time_of_day_text); empty when
/// empty or unreadable.
QString format_pause_until_local(const QString& value);

}  // namespace quarlo
