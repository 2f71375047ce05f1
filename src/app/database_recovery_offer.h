#pragma once
// Damage met while the program runs: the file is checked as the start-up check does, off the
// interface thread, and when it fails the damaged files are kept aside and the recovery is
// offered at once. Capture waits meanwhile; what the user chose comes back as a signal. The
// next start checks the file whatever happens here. Interface thread, but report_damage.

#include "core/store/database_health_gate.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace quarlo {

class Clock;
class ConfigManager;
class WorkerPool;

class DatabaseRecoveryOffer : public QObject {
    Q_OBJECT

public:
    /// A file that passed the check is not checked again for this long: damage it does not
    /// show (a damaged word index) is only told.
    static constexpr qint64 RECHECK_AFTER_MS = 10 * 60 * 1000;

    DatabaseRecoveryOffer(QString db_path, ConfigManager& settings, const Clock& clock,
                          RecoveryChooser choose, QObject* parent = nullptr);
    ~DatabaseRecoveryOffer() override;

    /// An operation of the store met damage. Any thread.
    void report_damage(const QString& error);
    /// From a report until the check has passed; after a choice of the user, for good.
    bool busy() const { return busy_; }
    /// Waits for a running check; later reports change nothing. Before the store closes.
    void shutdown();

    /// With the store closed: restores the backup ("restore") or removes the file so that a
    /// new one is made ("fresh"). Throws std::runtime_error when that fails.
    static void apply(const QString& db_path, const QString& action, const QString& backup);

Q_SIGNALS:
    /// The file passed the check, or it passed one a short while ago: capture goes on.
    void capture_may_resume();
    /// The user chose "restore" (with the backup) or "fresh": the store must be closed first.
    void recovery_chosen(const QString& action, const QString& backup);
    /// The user chose to exit and change nothing.
    void exit_chosen();

private:
    void on_damage(const QString& error);
    void on_checked(bool ok, const QString& message);
    void offer_recovery();

    QString db_path_;
    ConfigManager& settings_;
    const Clock& clock_;
    RecoveryChooser choose_;
    std::unique_ptr<WorkerPool> checks_;
    bool busy_ = false;
    std::optional<QDateTime> passed_at_;
};

}  // namespace quarlo
