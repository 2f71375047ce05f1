#pragma once
// Qt's X11 plugin calls exit() when the connection to the X server breaks (a logout, a crash
// or restart of X): the static destructors would then run while the program's threads still
// work. The guard's exit handler, armed once the running program is built, runs before every
// destructor registered earlier: it stops what the running program asks and ends the
// process at once, so nothing is destroyed under a thread that still uses it.

#include <functional>

namespace quarlo {

/// From now on an exit() runs `stop`, then ends the process with status 1.
void arm_sudden_exit_guard(std::function<void()> stop);
/// An orderly shutdown has begun: an exit() from now on runs the usual destructors.
void disarm_sudden_exit_guard();

}  // namespace quarlo
