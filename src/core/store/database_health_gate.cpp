/*
 * Decides at start-up whether the database may be opened. When no check is due or the check
 * passes, control returns at once; otherwise the damaged files are copied aside, the newest valid
 * backup is looked up and the caller's chooser picks the way on. The copy comes before the choice,
 * because both "restore" and "fresh" remove the damaged original.
 */
#include "core/store/database_health_gate.h"

#include <QLoggingCategory>

#include "core/store/database_health.h"
#include "core/store/store_routines.h"
#include "utils/clock.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"

Q_LOGGING_CATEGORY(lcHealth, "database_health")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

bool run_database_health_gate(const QString& db_path, ConfigManager& settings, const Clock& clock,
                              const RecoveryChooser& choose) {
    // One clock reading serves both the due test and the stored check time.
    const QDateTime now = clock.now_utc();
    if (!should_run_check(settings.all(), now))
        return true;
    const DatabaseHealth health = quick_check(db_path);
    if (health.ok) {
        settings.set(keys::DATABASE_LAST_HEALTH_CHECK, utc_time_text(now));
        qCInfo(lcHealth, "Database health check passed: %s", qUtf8Printable(health.message));
        return true;
    }
    qCWarning(lcHealth, "Database health check failed: %s", qUtf8Printable(health.message));
    try {
        const QString folder = preserve_database_family(db_path);
        qCInfo(lcHealth, "Damaged database copied to %s", qUtf8Printable(folder));
        const QVariant backup_dir = settings.get(keys::BACKUP_DIR);
        // A setting that is not a string becomes an empty path, for which valid_backups returns no
        // candidates.
        const QStringList backups = valid_backups(
            backup_dir.typeId() == QMetaType::QString ? backup_dir.toString() : QString());
        const QString newest = backups.isEmpty() ? QString() : backups.first();
        const QString choice = choose(folder, newest);
        // "restore" without a backup matches neither branch and ends as declined, like any unknown
        // answer.
        if (choice == u"restore"_s && !newest.isEmpty()) {
            replace_with_backup(db_path, newest);
            qCInfo(lcHealth, "Database restored from backup: %s", qUtf8Printable(newest));
            return true;
        }
        if (choice == u"fresh"_s) {
            start_fresh_database(db_path);
            qCInfo(lcHealth, "Damaged database removed; starting with a new one.");
            return true;
        }
        qCInfo(lcHealth, "Database recovery declined; exiting.");
        return false;
    } catch (const std::exception& e) {
        // A failure while copying, choosing or restoring ends start-up instead of opening a
        // database in an unknown state.
        qCCritical(lcHealth, "Database recovery failed: %s", e.what());
        return false;
    }
}

}  // namespace quarlo
