#pragma once
// Observes mouse button presses anywhere on the screen without taking them from the
// window they land on.

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace quarlo {

class PointerWatch {
public:
    struct Start {
        /// 0 when watching; else the system's error code, or TIMED_OUT.
        int error = 0;
        /// What the system calls the watch, for the log.
        QString id;
    };
    static constexpr int TIMED_OUT = -1;
    /// Called with the press's time stamp, the one the toolkit's input event for the same
    /// press carries (the window system's time in milliseconds); 0 when unknown.
    using PressCallback = std::function<void(quint64 press_time)>;

    virtual ~PointerWatch() = default;
    /// Starts a thread named `thread_name` that calls `on_press` for every press of the
    /// left, middle or right button (never for the wheel, moves or releases); `on_press`
    /// must return quickly and not throw. Returns once the watch is in place or has
    /// failed, or after `wait`.
    virtual Start start(const QString& thread_name, PressCallback on_press,
                        std::chrono::milliseconds wait) = 0;
    /// Ends the watch and its thread; returns at once when none runs.
    virtual void stop() = 0;
    /// Whether the watch's thread is alive.
    virtual bool is_running() const = 0;
};

/// The pointer of the display the application runs on; without a supported display every
/// start fails.
std::unique_ptr<PointerWatch> create_pointer_watch();

}  // namespace quarlo
