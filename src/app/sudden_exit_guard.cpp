#include "app/sudden_exit_guard.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include <unistd.h>

namespace quarlo {
namespace {

// Never freed: it must outlive every static destructor.
std::atomic<std::function<void()>*> armed_stop{nullptr};

void run_sudden_exit_guard() {
    std::function<void()>* stop = armed_stop.exchange(nullptr);
    if (!stop)
        return;
    (*stop)();
    ::_exit(1);
}

}  // namespace

void arm_sudden_exit_guard(std::function<void()> stop) {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(run_sudden_exit_guard); });
    delete armed_stop.exchange(new std::function<void()>(std::move(stop)));
}

void disarm_sudden_exit_guard() {
    delete armed_stop.exchange(nullptr);
}

}  // namespace quarlo
