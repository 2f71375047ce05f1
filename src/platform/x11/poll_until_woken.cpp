#include "platform/x11/poll_until_woken.h"

#include <cerrno>

#include <poll.h>

namespace quarlo {

bool poll_until_woken(int fd, int wake_fd, int also) {
    // A negative descriptor is passed over by poll.
    pollfd fds[3] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}, {also, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0 && errno != EINTR)
        return false;
    return !fds[1].revents && !(fds[0].revents & (POLLERR | POLLHUP));
}

}  // namespace quarlo
