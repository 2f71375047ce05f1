/*
 * Each lock call draws a ticket and sleeps until unlock has advanced the serving number to it.
 */
#include "core/store/fair_mutex.h"

namespace quarlo {

void FairMutex::lock() {
    std::unique_lock guard(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    turn_.wait(guard, [&] { return serving_ == ticket; });
}

void FairMutex::unlock() {
    {
        std::lock_guard guard(mutex_);
        ++serving_;
    }
    // Wakes all waiters, since notify_one might pick a thread whose ticket is not next and leave
    // the right one asleep.
    turn_.notify_all();
}

}  // namespace quarlo
