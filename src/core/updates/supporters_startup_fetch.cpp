/*
 * Runs a single supporters download on a worker thread and logs how it ended. The worker and its
 * owner share one abort object through the options, and the destructor joins the thread, so the
 * lambda's captured pointer stays valid while it runs.
 */
#include "core/updates/supporters_startup_fetch.h"

#include "core/updates/fetch_abort.h"

#include <QLoggingCategory>
#include <QThread>

Q_DECLARE_LOGGING_CATEGORY(lcSupporters)

namespace quarlo {

SupportersStartupFetch::SupportersStartupFetch(SupportersFetchOptions options)
    : options_(std::move(options)), abort_(std::make_unique<FetchAbort>()) {
    options_.abort = abort_.get();
}

SupportersStartupFetch::~SupportersStartupFetch() {
    stop();
}

void SupportersStartupFetch::start() {
    // Nothing here resets the abort, so a start after stop() does nothing either.
    if (thread_ || abort_->aborted())
        return;
    thread_.reset(QThread::create([this] {
        const SupportersResult result = fetch_supporters(options_);
        if (abort_->aborted())
            return;
        if (result.ok && result.cached)
            qCInfo(lcSupporters, "Supporters cache used after startup fetch failed.");
        else if (result.ok)
            qCInfo(lcSupporters, "Supporters cache refreshed on startup.");
        else
            qCInfo(lcSupporters, "Supporters unavailable on startup and no cache exists.");
    }));
    thread_->setObjectName(QStringLiteral("qc-supporters"));
    thread_->start();
}

void SupportersStartupFetch::stop() {
    // Abort comes first, so the wait is not for a whole download.
    abort_->abort();
    if (thread_)
        thread_->wait();
}

}  // namespace quarlo
