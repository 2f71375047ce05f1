#include "platform/fake/fake_pointer_watch.h"

namespace quarlo {

void FakePointerWatch::click() {
    if (const std::function<void()> on_press = on_press_)
        on_press();
}

PointerWatch::Start FakePointerWatch::start(const QString& thread_name,
                                            std::function<void()> on_press,
                                            std::chrono::milliseconds) {
    ++starts_;
    thread_name_ = thread_name;
    if (const int error = std::exchange(next_error_, 0))
        return {error, {}};
    on_press_ = std::move(on_press);
    return {0, QStringLiteral("fake")};
}

}  // namespace quarlo
