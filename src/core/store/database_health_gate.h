#pragma once
// The start-up gate before the database is opened: the check when it is due and, when it
// fails, the damaged files kept aside and the recovery the user picks.

#include <QString>
#include <functional>

namespace quarlo {

class Clock;
class ConfigManager;

/// The process ends with this code when the user declines recovery or a step of it fails.
inline constexpr int DATABASE_RECOVERY_EXIT_CODE = 2;

/// Asks the user what to do about a damaged database: "restore", "fresh" or "exit". The
/// backup is the newest valid one, or empty when there is none (no restore is offered).
using RecoveryChooser =
    std::function<QString(const QString& recovery_folder, const QString& newest_backup)>;

/// Runs the check when due; the check time is stored only when the file passed, so a damaged
/// file is checked (and recovery offered) again at every start until it is dealt with.
/// True when start-up may go on and open the database; false when it must end with
/// DATABASE_RECOVERY_EXIT_CODE. Logs every failure; never throws.
bool run_database_health_gate(const QString& db_path, ConfigManager& settings, const Clock& clock,
                              const RecoveryChooser& choose);

}  // namespace quarlo
