#pragma once

namespace quarlo {

/// Waits until `fd` (or `also`, when given) has something to read. False when `wake_fd` was
/// written to (the thread is asked to end) or `fd` failed: the caller's loop ends.
bool poll_until_woken(int fd, int wake_fd, int also = -1);

}  // namespace quarlo
