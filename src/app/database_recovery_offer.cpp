/*
 * Takes a damage report from any thread to a recovery decision. report_damage queues on_damage
 * onto this object's thread, which has checks_ run quick_check; the result is queued back to
 * on_checked, which either lets capture resume or goes on to offer_recovery. Since busy_ is only
 * touched on the object's own thread, it needs no lock. apply stands apart from this flow, to be
 * called with the signalled choice once the store is closed.
 */
#include "app/database_recovery_offer.h"

#include "core/store/database_health.h"
#include "core/tasks/worker_pool.h"
#include "utils/clock.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcRecoveryOffer, "database_health")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

DatabaseRecoveryOffer::DatabaseRecoveryOffer(QString db_path, ConfigManager& settings, const Clock& clock,
                                             RecoveryChooser choose, QObject* parent)
    : QObject(parent),
      db_path_(std::move(db_path)),
      settings_(settings),
      clock_(clock),
      choose_(std::move(choose)),
      checks_(std::make_unique<WorkerPool>(u"DatabaseCheck"_s, 1)) {}

DatabaseRecoveryOffer::~DatabaseRecoveryOffer() {
    shutdown();
}

void DatabaseRecoveryOffer::shutdown() {
    checks_->shutdown();
}

void DatabaseRecoveryOffer::report_damage(const QString& error) {
    QMetaObject::invokeMethod(this, [this, error] { on_damage(error); }, Qt::QueuedConnection);
}

void DatabaseRecoveryOffer::on_damage(const QString& error) {
    if (busy_ || checks_->is_shut_down())
        return;
    qCWarning(lcRecoveryOffer, "The database reported damage: %s", qUtf8Printable(error));
    // Whatever comes of it, the next start checks the file.
    settings_.remove(keys::DATABASE_LAST_HEALTH_CHECK);
    // A file that passed at 12:00 and is reported at 12:04 gives 240000 ms, below the limit of
    // 600000, so capture resumes without a check. At 12:10 the difference equals the limit and the
    // file is checked again.
    if (passed_at_ && passed_at_->msecsTo(clock_.now_utc()) < RECHECK_AFTER_MS) {
        Q_EMIT capture_may_resume();
        return;
    }
    busy_ = true;
    const QPointer<DatabaseRecoveryOffer> self(this);
    const bool submitted = checks_->submit([self, path = db_path_] {
        DatabaseHealth health;
        try {
            health = quick_check(path);
        } catch (const std::exception& e) {
            // An exception becomes a failed result, so on_checked still runs and recovery is
            // offered as for damage found. Otherwise busy_ would stay set with nobody told.
            health = {false, QString::fromUtf8(e.what()), true};
        }
        QMetaObject::invokeMethod(
            self, [self, health] {
                if (self)
                    self->on_checked(health.ok, health.message);
            },
            Qt::QueuedConnection);
    });
    // No result will come for a refused job, so the flag is cleared here.
    if (!submitted)
        busy_ = false;
}

void DatabaseRecoveryOffer::on_checked(bool ok, const QString& message) {
    if (ok) {
        busy_ = false;
        passed_at_ = clock_.now_utc();
        qCInfo(lcRecoveryOffer, "Database health check passed: %s", qUtf8Printable(message));
        Q_EMIT capture_may_resume();
        return;
    }
    qCWarning(lcRecoveryOffer, "Database health check failed: %s", qUtf8Printable(message));
    offer_recovery();
}

void DatabaseRecoveryOffer::offer_recovery() {
    // Exit is the answer unless the chooser returns another: an exception while copying, listing
    // or choosing ends in exit_chosen.
    QString action = u"exit"_s;
    QString newest;
    try {
        // The copy comes before the question, so a failed copy means no choice that replaces the
        // file is offered.
        const QString folder = preserve_database_family(db_path_);
        qCInfo(lcRecoveryOffer, "Damaged database copied to %s", qUtf8Printable(folder));
        const QVariant backup_dir = settings_.get(keys::BACKUP_DIR);
        const QStringList backups =
            valid_backups(backup_dir.typeId() == QMetaType::QString ? backup_dir.toString() : QString());
        newest = backups.isEmpty() ? QString() : backups.first();
        action = choose_(folder, newest);
    } catch (const std::exception& e) {
        qCCritical(lcRecoveryOffer, "Database recovery failed: %s", e.what());
    }
    // Either way the program ends now: no further offer.
    if ((action == u"restore"_s && !newest.isEmpty()) || action == u"fresh"_s) {
        qCInfo(lcRecoveryOffer, "Database recovery chosen: %s", qUtf8Printable(action));
        Q_EMIT recovery_chosen(action, action == u"restore"_s ? newest : QString());
        return;
    }
    qCInfo(lcRecoveryOffer, "Database recovery declined; exiting.");
    Q_EMIT exit_chosen();
}

void DatabaseRecoveryOffer::apply(const QString& db_path, const QString& action, const QString& backup) {
    // Every action but "restore" starts a fresh database, so "exit" must not be passed in.
    if (action == u"restore"_s) {
        replace_with_backup(db_path, backup);
        qCInfo(lcRecoveryOffer, "Database restored from backup: %s", qUtf8Printable(backup));
    } else {
        start_fresh_database(db_path);
        qCInfo(lcRecoveryOffer, "Damaged database removed; starting with a new one.");
    }
}

}  // namespace quarlo
