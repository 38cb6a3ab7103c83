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
    bool stopAsked = false;  // SIGTSTP while stops were held: stop() it now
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

// While held, a SIGTSTP from outside does not stop the process at once but is
// news for take(), and the main loop stops with stop() when it is ready: so that the
// terminal's answer still owed to a question of ours is read first, and not by the
// shell that has the terminal while we are stopped.
void holdStops(bool hold) noexcept;
// The stop a SIGTSTP asked for: the terminal put back, the process stopped, and on
// SIGCONT raw mode again (its handler runs before this returns).
void stop() noexcept;

// The end for a terminal that has hung up, as a SIGHUP would end the process.
[[noreturn]] void endAsHangUp() noexcept;

}  // namespace platform::posix::signals
