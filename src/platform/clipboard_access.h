#pragma once
// The system clipboard as the rest of the program sees it: a change counter, reads from any
// thread that never hang on another program, and writes on the interface thread.

#include "platform/clipboard_reader.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class QMimeData;

namespace quarlo {

class ClipboardAccess : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// Raised exactly once per change of the clipboard, our own writes included, before
    /// `changed` is emitted for it; nullopt when the platform cannot tell.
    virtual std::optional<quint64> sequence_number() const = 0;
    /// Starts a read of the current content; callable from any thread. Null when the
    /// clipboard cannot be read at all right now (try again later).
    virtual std::unique_ptr<ClipboardReader> open() = 0;
    /// Like `open`, for a reader on a thread that may wait: an owner slow to answer (a busy
    /// program, a large selection rendered on request, a program over a slow link) is waited
    /// for some seconds rather than given up on; the wait ends once the clipboard changes.
    virtual std::unique_ptr<ClipboardReader> open_patient() { return open(); }
    /// Replaces the clipboard's content. Interface thread only.
    virtual bool write(std::unique_ptr<QMimeData> data) = 0;
    /// Replaces the content of the primary selection (what X11 programs paste on a middle
    /// click or Shift+Insert), which is neither counted nor watched: no `changed` follows.
    /// Interface thread only; false where the platform has no primary selection.
    virtual bool write_primary(std::unique_ptr<QMimeData> data) = 0;
    /// Whether the clipboard now offers an image. Interface thread only.
    virtual bool has_image() const = 0;

    /// Calls `listener` at each change, right after the counter was raised, on the thread that
    /// noticed the change: for another program's copy that is none of the interface thread's
    /// business, so it comes however busy that thread is. It must only wake someone. Returns
    /// the id to remove it with; once `remove_change_listener` returns it is not called again.
    int add_change_listener(std::function<void()> listener);
    void remove_change_listener(int id);

    /// Answers a program that is about to exit and asks the desktop's clipboard manager to
    /// keep what it owns: called on a thread of the layer with the counter of that content,
    /// it returns whether the content will be served once its owner has gone. The owner waits
    /// for the answer, so it must come within a few seconds. An empty handler refuses.
    using KeepHandler = std::function<bool(quint64 sequence)>;
    void set_keep_handler(KeepHandler handler);

Q_SIGNALS:
    /// The clipboard changed; emitted on the interface thread.
    void changed();
    /// The program that owned the clipboard went away (it exited or its window closed) and
    /// the clipboard went empty with it. `left` is the counter of the content it held,
    /// `emptied` that of the empty clipboard; emitted on the interface thread after `changed`.
    /// A clear made on purpose (an owner that gives the clipboard up, or a write of nothing)
    /// is no such change.
    void owner_left(quint64 left, quint64 emptied);

protected:
    void notify_change_listeners();
    /// Asks the keep handler; false without one.
    bool ask_to_keep(quint64 sequence);
    /// A keep handler was set (`present`) or removed: a backend offers the handover only while
    /// someone answers it. Called on the thread that set it.
    virtual void keep_handler_changed(bool present) { Q_UNUSED(present); }

private:
    std::mutex listeners_mutex_;
    std::map<int, std::function<void()>> listeners_;
    int next_listener_ = 0;
    std::mutex keep_mutex_;
    std::shared_ptr<const KeepHandler> keep_handler_;
};

/// The clipboard of this platform for the running application (X11 when the application
/// runs on an X display, else the application's own process-local clipboard).
std::unique_ptr<ClipboardAccess> create_clipboard_access();

}  // namespace quarlo
