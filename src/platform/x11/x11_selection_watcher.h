#pragma once
// Hears the X server's notices about the CLIPBOARD selection on a display connection and a
// thread of its own, so a copy is noticed however busy the interface thread is.

#include "platform/x11/x11_loop_thread.h"

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>

namespace quarlo {

class X11SelectionWatcher {
public:
    /// Called on the watcher's thread for each notice: `named` is the window the notice names
    /// (the new owner; 0 for none), `owner_gone` tells that the owner's window or connection
    /// went away rather than anyone setting the owner, and `owner_now` asks the server who
    /// owns the selection at this moment (0 for nobody). Only valid during the call.
    using NoticeCallback = std::function<void(quint32 named, bool owner_gone,
                                              const std::function<quint32()>& owner_now)>;

    /// Starts listening at once; `is_running` tells whether it could.
    explicit X11SelectionWatcher(NoticeCallback on_notice);
    ~X11SelectionWatcher();
    X11SelectionWatcher(const X11SelectionWatcher&) = delete;
    X11SelectionWatcher& operator=(const X11SelectionWatcher&) = delete;

    bool is_running() const { return thread_.is_running(); }
    /// Returns once every notice that the server sent before this call has been handled, so
    /// an answer got from the selection's owner on another connection can be told stale.
    /// Another thread than the watcher's; returns at once when the watcher does not run.
    void sync();

private:
    void run(std::promise<bool>& ready);

    NoticeCallback on_notice_;
    int sync_fd_ = -1;
    std::mutex sync_mutex_;
    std::condition_variable synced_;
    quint64 syncs_asked_ = 0;
    quint64 syncs_done_ = 0;
    bool ended_ = false;
    X11LoopThread thread_;
};

}  // namespace quarlo
