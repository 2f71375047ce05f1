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

void ClipboardAccess::set_keep_handler(KeepHandler handler) {
    const bool present = bool(handler);
    {
        std::lock_guard lock(keep_mutex_);
        keep_handler_ = present ? std::make_shared<const KeepHandler>(std::move(handler)) : nullptr;
    }
    keep_handler_changed(present);
}

bool ClipboardAccess::ask_to_keep(quint64 sequence) {
    std::shared_ptr<const KeepHandler> handler;
    {
        std::lock_guard lock(keep_mutex_);
        handler = keep_handler_;
    }
    // Outside the lock: the handler waits for capture, which may replace it meanwhile.
    return handler && (*handler)(sequence);
}

}  // namespace quarlo
