#pragma once
// Reports every left, right or middle button press anywhere on the screen while started;
// the main panel uses it to close on a click outside itself.

#include <QtGlobal>

#include <functional>
#include <memory>

namespace quarlo {

class PointerWatch;

class WinMouseHook {
public:
    /// `callback` runs on the hook's own thread for each press, with the press's time stamp
    /// (see PointerWatch); it must return quickly and only queue work for the interface
    /// thread. Errors it raises are ignored.
    WinMouseHook(std::function<void(quint64)> callback, std::unique_ptr<PointerWatch> watch);
    ~WinMouseHook();
    WinMouseHook(const WinMouseHook&) = delete;
    WinMouseHook& operator=(const WinMouseHook&) = delete;

    /// Installs the hook unless it runs; a failure shows in the log only.
    void start();
    /// Removes the hook; returns at once when none runs.
    void stop();

private:
    std::function<void(quint64)> callback_;
    std::unique_ptr<PointerWatch> watch_;
};

}  // namespace quarlo
