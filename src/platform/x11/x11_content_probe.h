#pragma once
// Some owners keep the clipboard while what they offer changes (Tk takes CLIPBOARD once and
// only changes its content), so the server says nothing. While another program owns the
// clipboard, this asks it now and then, on a thread of its own, for its targets and its text,
// and reports when they differ from what was last seen: soon after a change, less often while
// nothing changes, and a large text only as often as its size allows.

#include "platform/x11/x11_selection_reader.h"

#include <QByteArrayView>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace quarlo {

class X11ContentProbe {
public:
    /// Called on the probe's thread when the content seen at `sequence` has changed; true when
    /// the change was taken (false: the clipboard has moved on meanwhile).
    using ChangeCallback = std::function<bool(quint64 sequence)>;

    /// Asks over `reader`, which the reads of the content share: an owner that serves one
    /// transfer at a time would drop a request made during another. `settle` returns once the
    /// server's notices sent so far have been handled: an answer that differs may come from a
    /// new owner whose notice is still on its way.
    X11ContentProbe(X11SelectionReader& reader, ChangeCallback on_change,
                    std::function<void()> settle);
    ~X11ContentProbe();
    /// Ends the probe's thread; the rest may still be called, and asks nothing.
    void stop();
    X11ContentProbe(const X11ContentProbe&) = delete;
    X11ContentProbe& operator=(const X11ContentProbe&) = delete;

    /// Another program owns the clipboard; its content is the one of change `sequence`. What
    /// is asked meanwhile of the owner before is dropped once it comes.
    void watch(quint64 sequence);
    /// This program or nobody owns the clipboard: nothing is asked.
    void unwatch();
    /// A read of the content of change `sequence` found these targets and this text form
    /// (read with the same limit as the probe's): it need not be read again to be known.
    void saw(quint64 sequence, const QStringList& targets, QByteArrayView text);
    /// While a read of the content runs, the probe asks nothing: an owner that serves one
    /// transfer at a time would make that read wait.
    void read_started();
    void read_ended();
    /// Ends what the probe is asking now, as a read that is cancelled ends.
    void cancel_asking();

private:
    struct Seen {
        QStringList targets;
        qsizetype text_size = -1;  // -1: no text form
        size_t text_hash = 0;
        bool operator==(const Seen&) const = default;
    };
    void run();
    /// What the owner offers now; nullopt when it did not answer in time.
    std::optional<Seen> ask();
    void learn(const Seen& seen);
    void interrupt_locked();

    ChangeCallback on_change_;
    std::function<void()> settle_;
    X11SelectionReader& reader_;
    std::atomic<bool> cancelled_{false};

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::optional<quint64> sequence_;  // the change being watched; nullopt: none
    std::optional<Seen> seen_;
    std::chrono::milliseconds interval_{0};
    std::chrono::steady_clock::time_point due_;
    int reads_ = 0;
    std::thread thread_;
};

}  // namespace quarlo
