// Sends a whole buffer to a descriptor. Only async-signal-safe calls, so the
// restore that runs in a signal handler can use it too.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform::posix {

// True when every byte went out. A short write sends the rest; EINTR tries again;
// a descriptor that would block is waited on.
inline bool writeAll(int fd, const char* data, std::size_t size) noexcept {
    while (size > 0) {
        ssize_t sent = ::write(fd, data, size);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd writable{fd, POLLOUT, 0};
                ::poll(&writable, 1, -1);
                continue;
            }
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace platform::posix
