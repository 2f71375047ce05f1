/*
 * Turns SIGTERM and SIGINT into an orderly end of the event loop. The handler sets a flag and
 * writes a byte to a pipe; a socket notifier on the read end wakes the loop, which calls
 * end_event_loop in ordinary code.
 */
#include "app/quit_signals.h"

#include <QApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quarlo {
namespace {

int g_quit_signal_pipe[2] = {-1, -1};
std::atomic<bool> g_quit_signalled{false};
std::atomic<bool> g_event_loop_ending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void on_quit_signal(int) {
    // Only async-signal-safe work here: the flag for start-up, the pipe for the event loop.
    const int saved_errno = errno;
    g_quit_signalled.store(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_quit_signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

}  // namespace

void end_event_loop() {
    g_event_loop_ending.store(true);
    QCoreApplication::exit(0);
}

bool quitting() {
    return g_event_loop_ending.load() || g_quit_signalled.load();
}

bool quit_requested() {
    return g_quit_signalled.load();
}

void route_quit_signals(QApplication& app) {
    // Non-blocking on both ends: a full pipe cannot stall the handler, and the draining loop below
    // stops once the pipe is empty.
    if (::pipe2(g_quit_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_quit_signal_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        while (::read(g_quit_signal_pipe[0], &byte, 1) > 0) {
        }
        end_event_loop();
    });
    // Installed last, when the pipe and its notifier exist.
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace quarlo
