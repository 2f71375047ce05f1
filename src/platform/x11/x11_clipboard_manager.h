#pragma once
// Holds the CLIPBOARD_MANAGER selection, when nobody else does, so that GTK and Qt programs
// ask this program to keep their clipboard before they exit: they wait for the answer, and
// meanwhile their content can still be read.

#include "platform/x11/x11_loop_thread.h"

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <future>

namespace quarlo {

class X11ClipboardManager {
public:
    /// Called on the manager's thread when a program asks to have the clipboard kept before
    /// it exits; returns whether it will be. The asking program waits for the answer.
    using SaveCallback = std::function<bool()>;

    /// Starts at once on a connection and a thread of its own; takes the selection now if it
    /// is free, else whenever its holder lets it go.
    explicit X11ClipboardManager(SaveCallback on_save);
    /// Gives the selection up before the connection closes, so a program asking right after
    /// finds no manager rather than one that never answers.
    ~X11ClipboardManager();
    X11ClipboardManager(const X11ClipboardManager&) = delete;
    X11ClipboardManager& operator=(const X11ClipboardManager&) = delete;

    bool is_running() const { return thread_.is_running(); }
    /// Whether this program holds the selection right now.
    bool holds_selection() const { return holding_.load(); }

private:
    void run(std::promise<bool>& ready);

    SaveCallback on_save_;
    std::atomic<bool> holding_{false};
    X11LoopThread thread_;
};

}  // namespace quarlo
