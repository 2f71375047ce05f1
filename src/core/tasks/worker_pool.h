#pragma once
// A fixed set of named worker threads taking jobs in submission order. Jobs still queued at
// shutdown are dropped; running ones are awaited. No exception leaves a worker.

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quarlo {

class WorkerPool {
public:
    /// Threads are named `name` (one thread) or `name-<n>`.
    WorkerPool(QString name, int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Queues a job; false (and the job is dropped) once shutdown has begun.
    bool submit(std::function<void()> job);
    /// Drops queued jobs, waits for running ones and joins the threads. Idempotent; never
    /// call it from one of the pool's own jobs.
    void shutdown();
    bool is_shut_down() const;
    /// Waits until every job queued before the call has started and, on a one-thread pool,
    /// finished. False (nothing waited for) once shutdown has begun. Never call it from one
    /// of the pool's own jobs.
    bool drain();
    /// Jobs queued and not yet started.
    int pending() const;

private:
    void run(const QString& thread_name);

    QString name_;
    std::mutex shutdown_mutex_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

}  // namespace quarlo
