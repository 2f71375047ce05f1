#pragma once
// A thread that runs a loop on an X connection of its own until it is woken to end: the loop
// polls its connection together with `wake_fd` (see poll_until_woken).

#include <functional>
#include <future>
#include <thread>

namespace quarlo {

class X11LoopThread {
public:
    /// Sets `ready` once it knows whether it could start its loop.
    using Loop = std::function<void(std::promise<bool>& ready)>;

    X11LoopThread();
    /// Ends the loop and joins it.
    ~X11LoopThread();
    X11LoopThread(const X11LoopThread&) = delete;
    X11LoopThread& operator=(const X11LoopThread&) = delete;

    /// Runs `loop` and returns once it said whether it started; when it did not, the thread
    /// is joined.
    void start(Loop loop);
    /// Wakes the loop to end and joins it; nothing when it does not run.
    void stop();
    bool is_running() const { return thread_.joinable(); }
    int wake_fd() const { return wake_fd_; }

private:
    int wake_fd_ = -1;
    std::thread thread_;
};

}  // namespace quarlo
