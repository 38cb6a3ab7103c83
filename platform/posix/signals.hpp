// The signals the terminal back end answers. Handlers only write a byte to a
// self-pipe and set flags, except where the process ends or stops: there they put
// the terminal back first, with async-signal-safe calls alone.
#pragma once

#include "platform/posix/raw_mode.hpp"

namespace platform::posix::signals {

// What happened since the last take().
struct Events {
    int breaks = 0;          // SIGINT from outside: Ctrl-Break
    bool resized = false;    // SIGWINCH
    bool continued = false;  // SIGCONT: the terminal was another program's meanwhile
};

// Installs the handlers; `guard` is restored on every signal that ends or stops
// the process. A signal the process inherited as ignored (INT, QUIT under a
// shell's `&`, HUP under nohup) stays ignored. False when no self-pipe could be made.
bool install(RawModeGuard& guard);
// Every disposition back as found. Idempotent.
void uninstall() noexcept;
// Readable whenever take() may have news; -1 before install().
int wakeFd() noexcept;
// Empties the self-pipe and returns what happened.
Events take() noexcept;

// The end for a terminal that has hung up, as a SIGHUP would end the process.
[[noreturn]] void endAsHangUp() noexcept;

}  // namespace platform::posix::signals
