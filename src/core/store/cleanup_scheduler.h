#pragma once
// Deletes old history on its own: once on the first turn of the event loop, then on every
// tick, on one worker thread that also runs the compactions asked for after manual clears
// and the start's full-text index check, so all such upkeep is serialised. Results come back on the thread the scheduler lives
// on (the interface thread).

#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "core/store/deletion_summary.h"
#include "core/tasks/worker_pool.h"
#include "utils/config_manager.h"

namespace quarlo {

class Database;

class CleanupScheduler : public QObject {
    Q_OBJECT

public:
    using OnItemsRemoved = std::function<void(const DeletionSummary&)>;

    static constexpr int DEFAULT_CLEANUP_INTERVAL_MS = 300000;
    static constexpr int MIN_INTERVAL_MS = 100;
    /// A clean-up that freed at least this many blob bytes rebuilds the file.
    static constexpr qint64 VACUUM_THRESHOLD_BYTES = 8388608;
    /// 100 years: the cutoff stays a plain date and such an age removes nothing.
    static constexpr int MAX_HOURS = 876000;
    /// Rows a clean-up deletes per transaction.
    static constexpr int CLEANUP_BATCH = 500;

    /// Builds the worker; reads no settings and starts nothing.
    CleanupScheduler(Database& db, OnItemsRemoved on_items_removed = {},
                     int interval_ms = DEFAULT_CLEANUP_INTERVAL_MS, ConfigManager& settings = cfg(),
                     QObject* parent = nullptr);
    /// Stops first, so no task outlives the scheduler.
    ~CleanupScheduler() override;

    /// Reads the settings, starts the repeating timer and schedules one clean-up for the first
    /// turn of the event loop. Nothing happens after stop().
    void start();
    /// Stops the timer and shuts the worker down: a running task finishes, queued ones are
    /// dropped. Final: later calls run nothing.
    void stop();
    /// Stores both settings in one update, then runs a clean-up with the new values.
    void update_settings(qint64 hours, bool enabled);
    /// Hands one clean-up to the worker unless disabled, one is in flight or the scheduler is
    /// stopped. Always 0: the count arrives through the callback.
    int run_now();
    /// Until the matching release(), run_now() starts nothing and a running clean-up ends
    /// before its next batch: rows a writer stores from now on are safe from it. Holds nest.
    void hold();
    void release();
    bool held() const { return holds_ > 0; }
    /// Queues compact_storage(vacuum) behind any running clean-up; not awaited.
    void compact_now(bool vacuum = false);
    /// Queues the full-text index's check the same way.
    void check_index_now();

    int hours() const;
    bool enabled() const { return enabled_; }
    /// From the hand-over of a clean-up until its result was handled here.
    bool cleanup_running() const;
    int interval_ms() const { return interval_ms_; }

Q_SIGNALS:
    void cleanup_finished(const quarlo::DeletionSummary& summary, QPrivateSignal);

private:
    void on_cleanup_finished(const DeletionSummary& summary);
    void read_settings();

    Database& db_;
    ConfigManager& settings_;
    OnItemsRemoved on_items_removed_;
    int interval_ms_;
    std::unique_ptr<QTimer> timer_;
    bool enabled_;
    bool stopped_ = false;
    /// Read by the worker inside each batch of a clean-up.
    std::atomic<int> holds_{0};
    mutable std::mutex cleanup_lock_;
    int hours_;
    bool cleanup_running_ = false;
    WorkerPool executor_;
};

}  // namespace quarlo
