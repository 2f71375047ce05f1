/*
 * Runs submitted jobs on a fixed set of threads started by the constructor. submit() appends under
 * mutex_ and wakes one worker; run() takes from the front under the same lock and executes the job
 * outside it, so a long job holds up neither submitters nor other workers. shutdown() sets
 * stopping_, which ends each worker at its next look at the queue, and then joins them.
 */
#include "core/tasks/worker_pool.h"

#include <QLoggingCategory>

#include <future>
#include <memory>

#include <pthread.h>

Q_LOGGING_CATEGORY(lcWorkers, "tasks")

namespace quarlo {

WorkerPool::WorkerPool(QString name, int threads) : name_(std::move(name)) {
    for (int i = 0; i < threads; ++i) {
        const QString thread_name = threads == 1 ? name_ : name_ + QLatin1Char('-') + QString::number(i + 1);
        Q_ASSERT_X(thread_name.size() <= 15, "WorkerPool", "the kernel keeps 15 characters of a thread's name");
        threads_.emplace_back([this, thread_name] { run(thread_name); });
    }
}

WorkerPool::~WorkerPool() {
    shutdown();
}

bool WorkerPool::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::shutdown() {
    // Held through the joins, so a second caller, such as the destructor, returns only after the
    // threads have ended and then finds none joinable. mutex_ is released before joining because
    // the workers need it to see stopping_.
    std::lock_guard once(shutdown_mutex_);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable())
            thread.join();
    }
}

bool WorkerPool::is_shut_down() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

bool WorkerPool::drain() {
    // Workers take jobs in order, so once this marker job runs, everything queued earlier has been
    // taken; with several threads, some of it may still be running.
    auto reached = std::make_shared<std::promise<void>>();
    std::future<void> done = reached->get_future();
    if (!submit([reached] { reached->set_value(); }))
        return false;
    done.wait();
    return true;
}

int WorkerPool::pending() const {
    std::lock_guard lock(mutex_);
    return int(queue_.size());
}

void WorkerPool::run(const QString& thread_name) {
    // The kernel keeps 15 characters of a thread's name.
    pthread_setname_np(pthread_self(), thread_name.left(15).toUtf8().constData());
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            job();
        } catch (const std::exception& e) {
            qCCritical(lcWorkers, "Job on %s failed: %s", qUtf8Printable(thread_name), e.what());
        } catch (...) {
            qCCritical(lcWorkers, "Job on %s failed with an unknown error", qUtf8Printable(thread_name));
        }
    }
}

}  // namespace quarlo
