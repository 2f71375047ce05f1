#pragma once
// How long the interface thread stops: a timer on it beats every few milliseconds, and the
// longest silence between two beats is kept. When it stays silent past `frozen_ms`, a thread
// of its own ends the process with the reason, since the thread is not coming back and
// nothing else could report it.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace quarlo::test {

class BeatWatch {
public:
    explicit BeatWatch(int beat_ms = 5, qint64 frozen_ms = 15000) {
        clock_.start();
        QObject::connect(&beat_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_beat_.load());
            last_beat_ = now;
        });
        beat_.start(beat_ms);
        watcher_ = std::thread([this, frozen_ms] {
            while (!stop_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const qint64 gap = clock_.elapsed() - last_beat_;
                if (gap > frozen_ms) {
                    std::fprintf(stderr, "FAIL: the interface thread has not answered for %lld ms\n",
                                 static_cast<long long>(gap));
                    std::_Exit(3);
                }
            }
        });
    }
    ~BeatWatch() {
        stop_ = true;
        watcher_.join();
    }
    BeatWatch(const BeatWatch&) = delete;
    BeatWatch& operator=(const BeatWatch&) = delete;

    /// The longest silence so far, in milliseconds.
    qint64 longest_gap() const { return longest_; }

private:
    QElapsedTimer clock_;
    QTimer beat_;
    std::atomic<qint64> last_beat_{0};
    qint64 longest_ = 0;
    std::atomic<bool> stop_{false};
    std::thread watcher_;
};

}  // namespace quarlo::test
