#pragma once
// The panel's three worker pools: the task pool (queries, revision polls, counts,
// compaction and the other tabs' reads), the pin-write queue and the history-write queue
// (promotions, deletes, restores). Each is taken away when it is shut down, so a caller
// finds nullptr from then on. Created and used on the interface thread.

#include "core/tasks/worker_pool.h"

#include <memory>

namespace quarlo {

class PanelWorkers {
public:
    static constexpr int TASK_THREADS = 2;

    PanelWorkers();
    /// Shuts down whatever is still running.
    ~PanelWorkers();
    PanelWorkers(const PanelWorkers&) = delete;
    PanelWorkers& operator=(const PanelWorkers&) = delete;

    WorkerPool* tasks() const { return tasks_.get(); }
    WorkerPool* pin_writes() const { return pin_writes_.get(); }
    WorkerPool* history_writes() const { return history_writes_.get(); }

    /// Queued work is cancelled, running work awaited.
    void shutdown_tasks();
    void shutdown_pin_writes();
    void shutdown_history_writes();
    void shutdown_all();

private:
    static void stop(std::unique_ptr<WorkerPool>& pool);

    std::unique_ptr<WorkerPool> tasks_;
    std::unique_ptr<WorkerPool> pin_writes_;
    std::unique_ptr<WorkerPool> history_writes_;
};

}  // namespace quarlo
