/*
 * Schedules update checks and runs them one at a time, each on a fresh worker thread. The timer
 * and outside callers both go through check_now, which claims running_, joins the previous worker
 * and starts run_check. That stores the result under the mutex, frees the flag and then emits the
 * signals. Shutting down is final, whereas start() may follow stop().
 */
#include "core/updates/update_manager.h"

#include "core/updates/fetch_abort.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcUpdateChecker)

namespace quarlo {

UpdateManager::UpdateManager(UpdateManagerOptions options, QObject* parent)
    : QObject(parent),
      current_version_(std::move(options.current_version)),
      update_url_(std::move(options.update_url)),
      interval_ms_(std::max(100, options.interval_ms)),
      initial_delay_ms_(std::max(0, options.initial_delay_ms)),
      timeout_(options.timeout),
      settings_(options.settings ? *options.settings : cfg()) {
    // Queued connections copy their arguments through the meta-type system.
    qRegisterMetaType<UpdateCheckResult>();
}

UpdateManager::~UpdateManager() {
    shutdown();
}

bool UpdateManager::has_feed() const {
    return !(update_url_ ? *update_url_ : default_update_url()).isEmpty();
}

void UpdateManager::start() {
    if (timer_ || shut_down_)
        return;
    timer_ = std::make_unique<QTimer>();
    connect(timer_.get(), &QTimer::timeout, this, [this] { check_now(false); });
    timer_->start(interval_ms_);
    QTimer::singleShot(initial_delay_ms_, timer_.get(), [this] { check_now(false); });
    qCInfo(lcUpdateChecker, "Update manager started: url=%s startup_check=true interval_ms=%d",
           qUtf8Printable(update_url_ ? *update_url_ : default_update_url()), interval_ms_);
}

void UpdateManager::stop() {
    // The pending first check goes with the timer it was scheduled on.
    timer_.reset();
}

bool UpdateManager::check_now(bool manual) {
    // The exchange tests and claims the flag in one step, so of two simultaneous callers only one
    // goes on.
    if (shut_down_ || running_.exchange(true))
        return false;
    // The previous worker may still be emitting its signals; its thread object must not be
    // replaced before it has ended.
    join_finished_check();
    abort_ = std::make_shared<FetchAbort>();
    thread_.reset(QThread::create([this, manual] { run_check(manual); }));
    thread_->setObjectName(QStringLiteral("qc-updates"));
    thread_->start();
    return true;
}

void UpdateManager::run_check(bool manual) {
    UpdateFetchOptions options;
    options.current_version = current_version_;
    options.update_url = update_url_;
    options.timeout = timeout_;
    options.manual = manual;
    options.settings = &settings_;
    options.abort = abort_.get();
    const UpdateCheckResult result = fetch_latest_update(options);
    if (abort_->aborted())
        return;  // cut off at shutdown: nobody waits for it any more
    {
        QMutexLocker lock(&result_mutex_);
        last_result_ = result;
    }
    // Cleared after the result is stored and before the signals, so whoever receives them finds
    // this result in last_result() and can start another check.
    running_ = false;
    Q_EMIT check_finished(result, manual);
    if (result.update_available)
        Q_EMIT update_available(result, manual);
}

void UpdateManager::join_finished_check() {
    // The flag is cleared just before the last signals go out, so this waits for no network.
    if (thread_)
        thread_->wait();
    thread_.reset();
}

void UpdateManager::skip_version(const QString& version) {
    if (version.isEmpty())
        return;
    settings_.set(keys::SKIP_UPDATE_VERSION, version);
}

void UpdateManager::shutdown() {
    // Only the first call does the work; the destructor's call after an explicit shutdown returns
    // here.
    if (shut_down_.exchange(true))
        return;
    timer_.reset();
    // Aborting before the join keeps the wait from lasting the whole request.
    if (abort_)
        abort_->abort();
    join_finished_check();
}

std::optional<UpdateCheckResult> UpdateManager::last_result() const {
    QMutexLocker lock(&result_mutex_);
    return last_result_;
}

}  // namespace quarlo
