#include "platform/x11/x11_content_probe.h"

#include "platform/x11/x11_text_targets.h"
#include "utils/constants.h"

#include <QHashFunctions>

#include <pthread.h>

#include <algorithm>

namespace quarlo {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Soon after a change the owner is asked again soon; while nothing changes, less often.
constexpr auto FIRST_INTERVAL = 100ms;
constexpr auto LONGEST_INTERVAL = 500ms;
// A large text is asked for at most at this rate on average: one of 1 MiB every 16 s.
constexpr qint64 TEXT_BYTES_PER_SECOND = 64 * 1024;
// An owner that does not answer (busy, or hung) is asked again ever more rarely.
constexpr auto SILENT_OWNER_FIRST_INTERVAL = 1s;
constexpr auto SILENT_OWNER_LONGEST_INTERVAL = 30s;

std::chrono::milliseconds text_interval(qsizetype text_size) {
    return std::chrono::milliseconds(std::max<qint64>(0, text_size) * 1000 / TEXT_BYTES_PER_SECOND);
}

}  // namespace

X11ContentProbe::X11ContentProbe(X11SelectionReader& reader, ChangeCallback on_change,
                                 std::function<void()> settle)
    : on_change_(std::move(on_change)), settle_(std::move(settle)), reader_(reader) {
    thread_ = std::thread([this] { run(); });
}

X11ContentProbe::~X11ContentProbe() {
    stop();
}

void X11ContentProbe::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        interrupt_locked();
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void X11ContentProbe::interrupt_locked() {
    cancelled_ = true;
    reader_.interrupt();
}

// Neither watch nor unwatch cuts short a request under way; what it brings is dropped as
// stale. Cut short, its requestor window would go, and an owner that then answers into a
// window that is gone may die of the error (xclip does), taking the new copy with it.
void X11ContentProbe::watch(quint64 sequence) {
    {
        std::lock_guard lock(mutex_);
        sequence_ = sequence;
        seen_.reset();
        interval_ = FIRST_INTERVAL;
        due_ = Clock::now() + interval_;
    }
    wake_.notify_all();
}

void X11ContentProbe::unwatch() {
    std::lock_guard lock(mutex_);
    sequence_.reset();
    seen_.reset();
}

void X11ContentProbe::saw(quint64 sequence, const QStringList& targets, QByteArrayView text) {
    {
        std::lock_guard lock(mutex_);
        if (sequence_ != sequence || seen_)
            return;
        learn({targets, text.size(), qHashBits(text.data(), size_t(text.size()))});
    }
    wake_.notify_all();
}

void X11ContentProbe::read_started() {
    std::lock_guard lock(mutex_);
    ++reads_;
}

void X11ContentProbe::read_ended() {
    {
        std::lock_guard lock(mutex_);
        --reads_;
    }
    wake_.notify_all();
}

void X11ContentProbe::cancel_asking() {
    std::lock_guard lock(mutex_);
    interrupt_locked();
}

void X11ContentProbe::learn(const Seen& seen) {
    seen_ = seen;
    interval_ = std::max<std::chrono::milliseconds>(FIRST_INTERVAL, text_interval(seen.text_size));
    due_ = Clock::now() + interval_;
}

std::optional<X11ContentProbe::Seen> X11ContentProbe::ask() {
    Seen seen;
    // A busy or hung owner is told of once, by the read of its copy.
    constexpr auto quiet = X11SelectionReader::GiveUps::Quiet;
    if (reader_.targets(&seen.targets, cancelled_, quiet).gave_up)
        return std::nullopt;
    for (const QString& target : x11_text_targets()) {
        if (!seen.targets.contains(target))
            continue;
        const SelectionReply text = reader_.read(target, MAX_ITEM_SIZE, cancelled_, quiet);
        if (text.gave_up)
            return std::nullopt;
        if (text.bytes) {
            seen.text_size = text.bytes->size();
            seen.text_hash = qHashBits(text.bytes->constData(), size_t(text.bytes->size()));
        }
        break;
    }
    return seen;
}

void X11ContentProbe::run() {
    pthread_setname_np(pthread_self(), "qc-clip-probe");
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop_)
            return;
        if (!sequence_ || reads_ > 0) {
            wake_.wait(lock);
            continue;
        }
        if (Clock::now() < due_) {
            wake_.wait_until(lock, due_);
            continue;
        }
        const quint64 sequence = *sequence_;
        cancelled_ = false;
        lock.unlock();
        const std::optional<Seen> now_seen = ask();
        lock.lock();
        // A change noticed meanwhile makes what was asked stale.
        if (stop_ || sequence_ != sequence)
            continue;
        if (!now_seen) {
            interval_ = std::clamp<std::chrono::milliseconds>(
                interval_ * 2, SILENT_OWNER_FIRST_INTERVAL, SILENT_OWNER_LONGEST_INTERVAL);
            due_ = Clock::now() + interval_;
            continue;
        }
        if (!seen_) {
            learn(*now_seen);
            continue;
        }
        if (*now_seen == *seen_) {
            interval_ = std::max(std::min<std::chrono::milliseconds>(interval_ * 2, LONGEST_INTERVAL),
                                 text_interval(seen_->text_size));
            due_ = Clock::now() + interval_;
            continue;
        }
        // A notice of a new owner may still be on its way, and the answer may be the new
        // owner's: once it is in, the sequence has moved on and the answer is dropped.
        lock.unlock();
        settle_();
        const bool taken = on_change_(sequence);
        lock.lock();
        if (taken && sequence_ == sequence) {
            sequence_ = sequence + 1;
            learn(*now_seen);
        }
    }
}

}  // namespace quarlo
