#include "core/share/share_expiry_timer.h"

#include <QTimer>

namespace quarlo {
namespace {

class EventLoopTimer : public ShareExpiryTimer {
public:
    EventLoopTimer(std::chrono::milliseconds timeout, std::function<void()> expired)
        : timer_(new QTimer) {
        timer_->setSingleShot(true);
        connection_ = QObject::connect(timer_, &QTimer::timeout, timer_, std::move(expired));
        timer_->start(timeout);
    }

    // The timer may be dropped from inside its own call or from another thread: cut the
    // call off first (thread-safe), then let the timer's own thread delete it.
    ~EventLoopTimer() override {
        QObject::disconnect(connection_);
        timer_->deleteLater();
    }

private:
    QTimer* timer_;
    QMetaObject::Connection connection_;
};

}  // namespace

std::unique_ptr<ShareExpiryTimer> start_event_loop_timer(std::chrono::milliseconds timeout,
                                                         std::function<void()> expired) {
    return std::make_unique<EventLoopTimer>(timeout, std::move(expired));
}

}  // namespace quarlo
