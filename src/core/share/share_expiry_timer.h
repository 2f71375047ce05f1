#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace quarlo {

/// Calls its function once when its time is up, unless destroyed before. It may be destroyed
/// on any thread; a call already under way may still finish.
class ShareExpiryTimer {
public:
    virtual ~ShareExpiryTimer() = default;
};

using ShareTimerFactory = std::function<std::unique_ptr<ShareExpiryTimer>(
    std::chrono::milliseconds timeout, std::function<void()> expired)>;

/// A single-shot timer of the calling thread's event loop.
std::unique_ptr<ShareExpiryTimer> start_event_loop_timer(std::chrono::milliseconds timeout,
                                                         std::function<void()> expired);

}  // namespace quarlo
