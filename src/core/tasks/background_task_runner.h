#pragma once
// Runs short jobs off the interface thread and reports each result or error text back on the
// thread that submitted it.

#include "core/tasks/worker_pool.h"

#include <QObject>
#include <QVariant>

#include <atomic>
#include <functional>

namespace quarlo {

class BackgroundTaskRunner : public QObject {
    Q_OBJECT

public:
    using Job = std::function<QVariant()>;
    using OnFinished = std::function<void(const QVariant&)>;
    using OnFailed = std::function<void(const QString&)>;

    explicit BackgroundTaskRunner(QObject* parent = nullptr);
    ~BackgroundTaskRunner() override;

    /// Call on the thread the runner lives on. False (nothing runs) once shutdown has begun.
    bool submit(Job job, OnFinished on_finished = {}, OnFailed on_failed = {});
    /// Drops queued jobs and waits without limit for running ones; later results are dropped.
    void shutdown();

private:
    WorkerPool pool_;
    std::atomic<bool> shutting_down_{false};
};

}  // namespace quarlo
