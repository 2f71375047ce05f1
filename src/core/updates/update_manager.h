#pragma once
// The repeating update check: at start, then every 12 hours, and on request. Each check runs
// on its own "qc-updates" thread; results come back through queued signals.

#include "core/updates/update_check_result.h"
#include "core/updates/update_checker.h"

#include <QMutex>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class QThread;

namespace quarlo {

class ConfigManager;
class FetchAbort;

struct UpdateManagerOptions {
    QString current_version = QString::fromLatin1(APP_VERSION);
    /// Default: default_update_url().
    std::optional<QString> update_url;
    /// Held to at least 100.
    int interval_ms = DEFAULT_UPDATE_INTERVAL_MS;
    /// Held to at least 0.
    int initial_delay_ms = DEFAULT_INITIAL_DELAY_MS;
    std::chrono::milliseconds timeout{10000};
    /// Default: cfg().
    ConfigManager* settings = nullptr;
};

class UpdateManager : public QObject {
    Q_OBJECT

public:
    explicit UpdateManager(UpdateManagerOptions options = {}, QObject* parent = nullptr);
    /// Ends a running check (see shutdown).
    ~UpdateManager() override;

    /// The first check on the next turn of the event loop (after the initial delay), then one
    /// per interval. Nothing while started already.
    void start();
    /// Stops the repeating checks; a running check still finishes and reports.
    void stop();
    /// Starts one check in the background; false, starting nothing, while one runs.
    bool check_now(bool manual = false);
    /// Stores a non-empty version as the one the user skips.
    void skip_version(const QString& version);
    /// Stops for good: a running check is cut off and its thread joined; no signal comes after.
    void shutdown();

    /// The latest finished check's result; none before the first.
    std::optional<UpdateCheckResult> last_result() const;
    QString current_version() const { return current_version_; }
    /// Whether there is a feed to check: false for a build without a web host, whose every
    /// check can only fail.
    bool has_feed() const;

Q_SIGNALS:
    /// After every check, on the checking thread.
    void check_finished(const quarlo::UpdateCheckResult& result, bool manual);
    /// After a check that found an update the user has not skipped, on the checking thread.
    void update_available(const quarlo::UpdateCheckResult& result, bool manual);

private:
    void run_check(bool manual);
    void join_finished_check();

    const QString current_version_;
    const std::optional<QString> update_url_;
    const int interval_ms_;
    const int initial_delay_ms_;
    const std::chrono::milliseconds timeout_;
    ConfigManager& settings_;
    std::unique_ptr<QTimer> timer_;
    std::unique_ptr<QThread> thread_;
    std::shared_ptr<FetchAbort> abort_;
    std::atomic<bool> running_{false};
    std::atomic<bool> shut_down_{false};
    mutable QMutex result_mutex_;
    std::optional<UpdateCheckResult> last_result_;
};

}  // namespace quarlo
