// Sends a whole buffer to a descriptor. Only async-signal-safe calls, so the
// restore that runs in a signal handler can use it too.
#pragma once

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform::posix {

// True when every byte went out. A short write sends the rest; EINTR tries again;
// a descriptor that would block is waited on, for ever, or with `deadlineMs` not
// negative for at most that many milliseconds in all (output stopped at the
// terminal, by flow control, would otherwise hold the writer for good).
inline bool writeAll(int fd, const char* data, std::size_t size, int deadlineMs = -1) noexcept {
    timespec start{};
    if (deadlineMs >= 0) clock_gettime(CLOCK_MONOTONIC, &start);
    while (size > 0) {
        ssize_t sent = ::write(fd, data, size);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                int wait = -1;
                if (deadlineMs >= 0) {
                    timespec now{};
                    clock_gettime(CLOCK_MONOTONIC, &now);
                    long spent = (now.tv_sec - start.tv_sec) * 1000 +
                                 (now.tv_nsec - start.tv_nsec) / 1'000'000;
                    if (spent >= deadlineMs) return false;
                    wait = deadlineMs - static_cast<int>(spent);
                }
                pollfd writable{fd, POLLOUT, 0};
                ::poll(&writable, 1, wait);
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
