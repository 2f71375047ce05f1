#include "platform/clipboard_access.h"

namespace quarlo {

int ClipboardAccess::add_change_listener(std::function<void()> listener) {
    std::lock_guard lock(listeners_mutex_);
    listeners_.emplace(++next_listener_, std::move(listener));
    return next_listener_;
}

void ClipboardAccess::remove_change_listener(int id) {
    std::lock_guard lock(listeners_mutex_);
    listeners_.erase(id);
}

void ClipboardAccess::notify_change_listeners() {
    // Called under the lock, so a listener removed is never called afterwards.
    std::lock_guard lock(listeners_mutex_);
    for (const auto& [id, listener] : listeners_)
        listener();
}

}  // namespace quarlo
