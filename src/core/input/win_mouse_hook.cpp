/*
 * Runs a pointer watch and passes each press time to the callback, with the watch itself being
 * asked whether it is running, so no separate flag can fall out of step.
 */
#include "core/input/win_mouse_hook.h"

#include "platform/pointer_watch.h"

#include <QLoggingCategory>

#include <chrono>

Q_LOGGING_CATEGORY(lcMouseHook, "mouse_hook")

namespace quarlo {
namespace {

constexpr std::chrono::seconds INSTALL_WAIT{3};

}  // namespace

WinMouseHook::WinMouseHook(std::function<void(quint64)> callback,
                           std::unique_ptr<PointerWatch> watch)
    : callback_(std::move(callback)), watch_(std::move(watch)) {}

WinMouseHook::~WinMouseHook() {
    stop();
}

void WinMouseHook::start() {
    if (watch_->is_running())
        return;
    // The handler holds its own copy of the callback and not `this`, so a press handled on the
    // other thread never reads this object's members.
    const auto on_press = [callback = callback_](quint64 press_time) {
        if (!callback)
            return;
        try {
            callback(press_time);
        } catch (...) {
            // A click must never end the hook.
        }
    };
    const PointerWatch::Start started =
        watch_->start(QStringLiteral("qc-mouse-hook"), on_press, INSTALL_WAIT);
    // A failed start throws nothing and returns nothing; the caller learns of it from the log
    // alone.
    if (started.error != 0) {
        qCWarning(lcMouseHook, "WinMouseHook: failed (error %d)", started.error);
        return;
    }
    qCDebug(lcMouseHook, "WinMouseHook: installed (id=%s)", qUtf8Printable(started.id));
}

void WinMouseHook::stop() {
    if (!watch_->is_running())
        return;
    watch_->stop();
    qCDebug(lcMouseHook, "WinMouseHook: uninstalled");
}

}  // namespace quarlo
