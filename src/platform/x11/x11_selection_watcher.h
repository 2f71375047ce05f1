#pragma once
// Hears the X server's notices about the CLIPBOARD selection on a display connection and a
// thread of its own, so a copy is noticed however busy the interface thread is.

#include <QtGlobal>

#include <functional>
#include <memory>
#include <thread>

namespace quarlo {

class X11SelectionWatcher {
public:
    /// Called on the watcher's thread for each notice: `named` is the window the notice names
    /// (the new owner, or the owner that went away; 0 for none) and `owner_now` asks the server
    /// who owns the selection at this moment (0 for nobody). Only valid during the call.
    using NoticeCallback =
        std::function<void(quint32 named, const std::function<quint32()>& owner_now)>;

    /// Starts listening at once; `is_running` tells whether it could.
    explicit X11SelectionWatcher(NoticeCallback on_notice);
    ~X11SelectionWatcher();
    X11SelectionWatcher(const X11SelectionWatcher&) = delete;
    X11SelectionWatcher& operator=(const X11SelectionWatcher&) = delete;

    bool is_running() const { return thread_.joinable(); }

private:
    int wake_fd_ = -1;
    std::thread thread_;
};

}  // namespace quarlo
