/*
 * Keeps the callback given to start() so that click() can run it directly, with no thread or
 * system hook involved.
 */
#include "platform/fake/fake_pointer_watch.h"

namespace quarlo {

void FakePointerWatch::click(quint64 press_time) {
    // Calls a copy, so a callback that calls stop() does not destroy the function being executed.
    if (const PressCallback on_press = on_press_)
        on_press(press_time);
}

PointerWatch::Start FakePointerWatch::start(const QString& thread_name,
                                            PressCallback on_press,
                                            std::chrono::milliseconds) {
    ++starts_;
    thread_name_ = thread_name;
    if (const int error = std::exchange(next_error_, 0))
        return {error, {}};
    on_press_ = std::move(on_press);
    return {0, QStringLiteral("fake")};
}

}  // namespace quarlo
