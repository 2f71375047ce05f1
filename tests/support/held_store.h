#pragma once
// Keeps the store's writer busy, as upkeep, a clean-up's batches or a slow checkpoint do: a
// thread of its own holds the store's lock in one transaction for `duration`, or until
// `release`. The constructor returns once the lock is held; the destructor waits until it is
// free again.

#include "core/store/database.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quarlo::test {

class HeldStore {
public:
    HeldStore(Database& db, std::chrono::milliseconds duration) {
        thread_ = std::thread([this, &db, duration] {
            db.transaction([this, duration](SqliteConnection&) {
                std::unique_lock lock(mutex_);
                held_ = true;
                changed_.notify_all();
                changed_.wait_for(lock, duration, [this] { return released_; });
            });
        });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
    ~HeldStore() {
        if (thread_.joinable())
            thread_.join();
    }
    HeldStore(const HeldStore&) = delete;
    HeldStore& operator=(const HeldStore&) = delete;

    /// Lets the store go now and waits until the lock is free again.
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    std::thread thread_;
};

}  // namespace quarlo::test
