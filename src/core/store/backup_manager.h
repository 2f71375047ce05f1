#pragma once
// Copies of the live database in the folder the user chose: every `backup_hours` while a
// folder is set, once at start when the newest copy is overdue, and on request. Each copy is
// made with SQLite's online backup into a hidden temporary file, checked, moved to its final
// name and followed by pruning to the newest `backup_keep` copies. Backups never overlap: a
// second one waits for the first. What backups cut off half way left (hidden temporaries of
// the same name form) is removed at start and before each backup.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <mutex>
#include <utility>

#include "core/tasks/worker_pool.h"
#include "utils/clock.h"
#include "utils/config_manager.h"

namespace quarlo {

class BackupManager : public QObject {
    Q_OBJECT

public:
    /// (ok, message): the message of run_now is translated, the detail of
    /// verify_database_file is English.
    using Result = std::pair<bool, QString>;

    /// Builds the worker; no timer yet.
    explicit BackupManager(QString db_path, ConfigManager& settings = cfg(),
                           const Clock& clock = system_clock(), QObject* parent = nullptr);
    /// Stops first, so no backup outlives the manager.
    ~BackupManager() override;

    /// On the interface thread: creates the timer, applies the schedule, makes the existing
    /// backups private to the user and makes a backup on the worker when the newest one is
    /// older than the interval.
    void start();
    /// Stops the timer and shuts the worker down, waiting for a running backup.
    void stop();
    /// One backup on the calling thread, after any backup already running.
    Result run_now();
    /// Stores the three settings in one update and applies the schedule again.
    void update_settings(const QString& backup_dir, qint64 hours, qint64 keep);

    /// Whether `path` is a readable, intact database of this program; detail "ok" or why not.
    static Result verify_database_file(const QString& path);
    /// "quarlo_clipboard_backup_" + the UTC time as yyyyMMdd_HHmmss + ".db".
    static QString backup_file_name(const QDateTime& time);
    /// Whether `name` is a backup file this program made (and prunes).
    static bool is_backup_file_name(const QString& name);

    bool timer_active() const { return timer_ && timer_->isActive(); }
    /// The timer's period in milliseconds; -1 without a timer.
    int timer_interval_ms() const { return timer_ ? timer_->interval() : -1; }

private:
    struct Settings {
        QString folder;
        qint64 hours = 24;
        int keep = 7;
    };

    Settings read_settings() const;
    void apply_schedule();
    bool backup_overdue(const Settings& settings) const;
    void start_worker_backup();
    Result make_backup();
    void copy_database(const QString& temp_path) const;

    QString db_path_;
    ConfigManager& settings_;
    const Clock& clock_;
    std::unique_ptr<QTimer> timer_;
    std::unique_ptr<WorkerPool> executor_;
    std::mutex state_lock_;
    bool backup_running_ = false;
    std::mutex backup_mutex_;
};

}  // namespace quarlo
