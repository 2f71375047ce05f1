#pragma once

#include "platform/pointer_watch.h"

namespace quarlo {

/// Clicks on demand, on the calling thread, while started.
class FakePointerWatch : public PointerWatch {
public:
    /// A press of a watched button at `press_time`; nothing when not started.
    void click(quint64 press_time = 0);
    /// The next start fails with this error.
    void fail_next_start(int error) { next_error_ = error; }
    int starts() const { return starts_; }
    QString thread_name() const { return thread_name_; }

    Start start(const QString& thread_name, PressCallback on_press,
                std::chrono::milliseconds wait) override;
    void stop() override { on_press_ = nullptr; }
    bool is_running() const override { return bool(on_press_); }

private:
    PressCallback on_press_;
    QString thread_name_;
    int next_error_ = 0;
    int starts_ = 0;
};

}  // namespace quarlo
