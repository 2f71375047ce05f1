/*
 * Wraps each job so that it runs on the pool and its outcome returns as a queued call on the
 * runner's thread. The shutdown flag is tested both when a job is submitted and when its report is
 * delivered.
 */
#include "core/tasks/background_task_runner.h"

namespace quarlo {

BackgroundTaskRunner::BackgroundTaskRunner(QObject* parent)
    : QObject(parent), pool_(QStringLiteral("qc-tasks"), 2) {}

BackgroundTaskRunner::~BackgroundTaskRunner() {
    shutdown();
}

bool BackgroundTaskRunner::submit(Job job, OnFinished on_finished, OnFailed on_failed) {
    if (shutting_down_)
        return false;
    return pool_.submit([this, job = std::move(job), on_finished = std::move(on_finished),
                         on_failed = std::move(on_failed)] {
        // Delivered through the event loop of the runner's thread (the runner outlives its
        // jobs: its destructor joins them), and dropped once shutdown has begun.
        const auto deliver = [this](std::function<void()> report) {
            QMetaObject::invokeMethod(
                this,
                [this, report = std::move(report)] {
                    // Tested at delivery, because a report may already be queued when shutdown
                    // begins.
                    if (!shutting_down_)
                        report();
                },
                Qt::QueuedConnection);
        };
        // Covers the job alone: callbacks run later from the event loop, so an exception thrown by
        // on_finished never reaches on_failed.
        try {
            const QVariant result = job();
            deliver([on_finished, result] {
                if (on_finished)
                    on_finished(result);
            });
        } catch (const std::exception& e) {
            const QString error = QString::fromUtf8(e.what());
            deliver([on_failed, error] {
                if (on_failed)
                    on_failed(error);
            });
        } catch (...) {
            deliver([on_failed] {
                if (on_failed)
                    on_failed(QStringLiteral("unknown error"));
            });
        }
    });
}

void BackgroundTaskRunner::shutdown() {
    // Set before the pool is joined, so that jobs ending during the wait have their reports
    // dropped.
    shutting_down_ = true;
    pool_.shutdown();
}

}  // namespace quarlo
