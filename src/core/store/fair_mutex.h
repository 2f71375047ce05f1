#pragma once
// A non-recursive lock granted in the order it was asked for. A thread that unlocks and locks
// again at once (the batches of the age clean-up) cannot overtake a thread already waiting,
// as it can with std::mutex, so other writers really do get through between two batches.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace quarlo {

class FairMutex {
public:
    void lock();
    void unlock();

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t serving_ = 0;
};

}  // namespace quarlo
