#pragma once
// Keeps what is typed while one of our windows is on its way to the screen: a window opened by
// a global hotkey takes a moment to map and get the focus, and the keys typed meanwhile would
// otherwise go to the program in front.

#include <functional>
#include <memory>

class QWindow;

namespace quarlo {

class KeyboardHold {
public:
    virtual ~KeyboardHold() = default;
    /// Takes the keyboard from every other program and keeps the keys pressed from now on;
    /// false when the system refused, and nothing is held then. While it is held, `focused`
    /// runs from the event loop with each of our windows the system gives the keyboard focus
    /// to, whether or not the toolkit reports that window focused. Interface thread.
    virtual bool hold(std::function<void(QWindow*)> focused) = 0;
    /// Gives the keyboard back; the keys kept go to `window` in the order they were typed, or
    /// are dropped with a null window. Nothing while nothing is held. Interface thread.
    virtual void release(QWindow* window) = 0;
    virtual bool holding() const = 0;
};

/// The keyboard of the display the application runs on; without a supported display nothing
/// is ever held.
std::unique_ptr<KeyboardHold> create_keyboard_hold();

}  // namespace quarlo
