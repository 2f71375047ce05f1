/*
 * Creates the pools named in the constructor and shuts each down at most once, through its own
 * call or from the destructor; the two write pools have one thread each, so no two jobs of the
 * same pool overlap.
 */
#include "ui/panel/panel_workers.h"

namespace quarlo {

PanelWorkers::PanelWorkers()
    : tasks_(std::make_unique<WorkerPool>(QStringLiteral("qc-panel"), TASK_THREADS)),
      pin_writes_(std::make_unique<WorkerPool>(QStringLiteral("qc-pins"), 1)),
      history_writes_(std::make_unique<WorkerPool>(QStringLiteral("qc-history"), 1)) {}

PanelWorkers::~PanelWorkers() {
    shutdown_all();
}

void PanelWorkers::stop(std::unique_ptr<WorkerPool>& pool) {
    // Taken away first, so nothing submits to a pool that is stopping.
    std::unique_ptr<WorkerPool> stopping = std::move(pool);
    // Null when the pool was shut down before, which lets the destructor run after explicit
    // shutdowns.
    if (stopping)
        stopping->shutdown();
}

void PanelWorkers::shutdown_tasks() {
    stop(tasks_);
}

void PanelWorkers::shutdown_pin_writes() {
    stop(pin_writes_);
}

void PanelWorkers::shutdown_history_writes() {
    stop(history_writes_);
}

void PanelWorkers::shutdown_all() {
    shutdown_tasks();
    shutdown_pin_writes();
    shutdown_history_writes();
}

}  // namespace quarlo
