#pragma once
// Holds both threads of a panel pool until release(), so a test can change what it asks for
// while a query is still waiting to run.

#include "core/tasks/worker_pool.h"

#include <future>

namespace quarlo::test {

class PoolGate {
public:
    explicit PoolGate(WorkerPool& pool) {
        const std::shared_future<void> released = released_.get_future().share();
        for (int i = 0; i < 2; ++i)
            pool.submit([released] { released.wait(); });
    }
    ~PoolGate() { release(); }
    PoolGate(const PoolGate&) = delete;
    PoolGate& operator=(const PoolGate&) = delete;
    void release() {
        if (!done_)
            released_.set_value();
        done_ = true;
    }

private:
    std::promise<void> released_;
    bool done_ = false;
};

}  // namespace quarlo::test
