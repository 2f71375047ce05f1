#pragma once

#include "platform/pointer_watch.h"

#include <QThread>

namespace quarlo {

/// Raw button presses from XInput 2 on the root window, read on a thread with a display
/// connection of its own. Raw events reach every client whatever grabs are active and
/// leave the click to the window under the pointer.
class X11PointerWatch : public PointerWatch {
public:
    X11PointerWatch();
    ~X11PointerWatch() override;
    X11PointerWatch(const X11PointerWatch&) = delete;
    X11PointerWatch& operator=(const X11PointerWatch&) = delete;

    Start start(const QString& thread_name, PressCallback on_press,
                std::chrono::milliseconds wait) override;
    void stop() override;
    bool is_running() const override;

private:
    bool available_ = false;
    std::unique_ptr<QThread> thread_;
    int wake_fd_ = -1;
};

}  // namespace quarlo
