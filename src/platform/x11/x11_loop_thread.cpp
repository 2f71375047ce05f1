/*
 * Runs a loop on a thread and ends it through an eventfd: start blocks until the loop has
 * reported, and stop writes to the descriptor and joins.
 */
#include "platform/x11/x11_loop_thread.h"

#include <cstdint>
#include <memory>

#include <sys/eventfd.h>
#include <unistd.h>

namespace quarlo {

X11LoopThread::X11LoopThread() : wake_fd_(::eventfd(0, EFD_CLOEXEC)) {}

X11LoopThread::~X11LoopThread() {
    stop();
    if (wake_fd_ >= 0)
        ::close(wake_fd_);
}

void X11LoopThread::start(Loop loop) {
    if (wake_fd_ < 0 || thread_.joinable())
        return;
    // Shared: the thread may still be inside set_value when the wait below ends.
    auto ready = std::make_shared<std::promise<bool>>();
    std::future<bool> started = ready->get_future();
    thread_ = std::thread([loop = std::move(loop), ready] { loop(*ready); });
    // The loop has to set the promise on every path: the share held here keeps it alive, so get
    // would otherwise block for good.
    if (!started.get())
        thread_.join();
}

void X11LoopThread::stop() {
    if (!thread_.joinable())
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
    thread_.join();
}

}  // namespace quarlo
