#include "platform/posix/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace platform::posix::signals {

namespace {

std::atomic<RawModeGuard*> gGuard{nullptr};
int gPipe[2] = {-1, -1};
std::atomic<int> gBreaks{0};
std::atomic<bool> gResized{false};
std::atomic<bool> gContinued{false};
std::atomic<bool> gHoldStops{false};
std::atomic<bool> gStopAsked{false};
bool gInstalled = false;

// What the handlers do for each signal.
enum class Role : std::uint8_t {
    None,      // left as it is: cannot be caught, stops at the terminal's word, or does nothing
    Break,     // SIGINT: Ctrl-Break
    Resize,    // SIGWINCH
    Continue,  // SIGCONT
    Stop,      // SIGTSTP
    End,       // the default ends the process: the terminal back first, then that end
    Crash,     // a fault of our own (or one sent as if it were)
};

// Taken from the default actions, not from a list of the signals that end: only
// these do not end the process, so every other number, the real-time signals
// included, does.
Role roleOf(int signal) {
    switch (signal) {
        case SIGINT:
            return Role::Break;
        case SIGWINCH:
            return Role::Resize;
        case SIGCONT:
            return Role::Continue;
        case SIGTSTP:
            return Role::Stop;
        case SIGSEGV:
        case SIGBUS:
        case SIGFPE:
        case SIGILL:
        case SIGABRT:
            return Role::Crash;
        case SIGKILL:
        case SIGSTOP:
        // Reading or setting the terminal from the background stops us until `fg`,
        // as it stops any full-screen program.
        case SIGTTIN:
        case SIGTTOU:
        case SIGCHLD:
        case SIGURG:
            return Role::None;
        default:
            return Role::End;
    }
}

struct Watched {
    Role role = Role::None;
    struct sigaction old {};
    bool installed = false;
};

void onBreak(int, siginfo_t*, void*);
void onResize(int, siginfo_t*, void*);
void onContinue(int, siginfo_t*, void*);
void onStop(int, siginfo_t*, void*);
void onEnd(int, siginfo_t*, void*);
void onFatal(int, siginfo_t*, void*);

// Indexed by signal number.
std::array<Watched, NSIG> gWatched{};

Watched* watched(int signal) {
    if (signal <= 0 || signal >= NSIG) return nullptr;
    return &gWatched[static_cast<std::size_t>(signal)];
}

void wake() noexcept {
    int saved = errno;
    char byte = 1;
    ssize_t ignored = ::write(gPipe[1], &byte, 1);  // a full pipe already wakes
    (void)ignored;
    errno = saved;
}

void restoreTerminal() noexcept {
    if (RawModeGuard* guard = gGuard.load()) guard->restore();
}

void setDisposition(int signal, void (*handler)(int)) noexcept {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void unblock(int signal) noexcept {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// The conventional end: the default disposition and the same signal again.
[[noreturn]] void dieOf(int signal) noexcept {
    setDisposition(signal, SIG_DFL);
    unblock(signal);
    raise(signal);
    _exit(128 + signal);
}

void (*handlerOf(Role role))(int, siginfo_t*, void*) {
    switch (role) {
        case Role::Break:
            return onBreak;
        case Role::Resize:
            return onResize;
        case Role::Continue:
            return onContinue;
        case Role::Stop:
            return onStop;
        case Role::End:
            return onEnd;
        case Role::Crash:
        case Role::None:  // never installed
            break;
    }
    return onFatal;
}

void install(int signal, const Watched& w) {
    struct sigaction action {};
    action.sa_sigaction = handlerOf(w.role);
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    // Nothing else of ours runs in the middle of a handler.
    sigfillset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void onBreak(int, siginfo_t*, void*) {
    gBreaks.fetch_add(1);
    wake();
}

void onResize(int, siginfo_t*, void*) {
    gResized.store(true);
    wake();
}

void onContinue(int, siginfo_t*, void*) {
    int saved = errno;
    if (RawModeGuard* guard = gGuard.load()) guard->resume();
    gContinued.store(true);
    wake();
    errno = saved;
}

// The stop itself, with every signal blocked (as in a handler of ours): the
// terminal put back for the shell, then the stop; raw mode returns with SIGCONT.
void stopBlocked(int signal) noexcept {
    if (RawModeGuard* guard = gGuard.load()) guard->suspend();
    setDisposition(signal, SIG_DFL);
    unblock(signal);
    raise(signal);
    // A process group with no parent in the session (a session leader, say) is
    // orphaned, and the kernel ignores the terminal stop signals for it: then
    // SIGSTOP, which always stops. Stopped and continued, SIGCONT waits blocked.
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) == 0 && !sigismember(&pending, SIGCONT)) raise(SIGSTOP);
    // Continued: SIGCONT's handler runs once signals are unblocked again.
    if (Watched* w = watched(signal)) install(signal, *w);
}

// A stop from outside (Ctrl-Z reaches us as a byte), at once or, while stops are
// held, when the main loop gets to it.
void onStop(int signal, siginfo_t*, void*) {
    int saved = errno;
    if (gHoldStops.load()) {
        gStopAsked.store(true);
        wake();
    } else {
        stopBlocked(signal);
    }
    errno = saved;
}

// Every other signal that ends the process (TERM, HUP, QUIT, PIPE, ALRM, USR1, the
// real-time ones...): the terminal back, then that same end, so that the parent
// learns the true cause.
void onEnd(int signal, siginfo_t*, void*) {
    restoreTerminal();
    dieOf(signal);
}

// A crash: the terminal back, the handler that was there before back, and the
// signal again. A fault returns to the faulting instruction, which then meets the
// old handler with its own details; a sent signal is sent again.
void onFatal(int signal, siginfo_t* info, void*) {
    restoreTerminal();
    if (Watched* w = watched(signal)) sigaction(signal, &w->old, nullptr);
    if (info == nullptr || info->si_code <= 0) {
        unblock(signal);
        raise(signal);
    }
}

// Room for the fatal handlers when the crash is a stack overflow.
alignas(16) char gAltStack[64 * 1024];

void ensureAltStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t ours{};
    ours.ss_sp = gAltStack;
    ours.ss_size = sizeof gAltStack;
    sigaltstack(&ours, nullptr);
}

}  // namespace

bool install(RawModeGuard& guard) {
    if (gInstalled) return true;
    if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    gGuard.store(&guard);
    ensureAltStack();
    for (int signal = 1; signal < NSIG; ++signal) {
        Watched& w = gWatched[static_cast<std::size_t>(signal)];
        w.role = roleOf(signal);
        // The C library keeps a few numbers below the real-time ones for itself
        // and refuses them here.
        if (w.role == Role::None || sigaction(signal, nullptr, &w.old) != 0) continue;
        // A signal inherited as ignored (INT, QUIT under a shell's `&`, HUP under
        // nohup, PIPE) stays ignored; a fault cannot be. One that ends the process
        // but already has a handler (a profiler's SIGPROF, set before main) is
        // left to it.
        bool ignored = w.old.sa_handler == SIG_IGN;
        if ((w.role == Role::Break || w.role == Role::Stop) && ignored) continue;
        if (w.role == Role::End && w.old.sa_handler != SIG_DFL) continue;
        install(signal, w);
        w.installed = true;
    }
    gInstalled = true;
    return true;
}

void uninstall() noexcept {
    if (!gInstalled) return;
    for (int signal = 1; signal < NSIG; ++signal) {
        Watched& w = gWatched[static_cast<std::size_t>(signal)];
        if (w.installed) sigaction(signal, &w.old, nullptr);
        w.installed = false;
    }
    gInstalled = false;
}

int wakeFd() noexcept {
    return gPipe[0];
}

Events take() noexcept {
    char drain[64];
    while (gPipe[0] >= 0 && ::read(gPipe[0], drain, sizeof drain) > 0) {
    }
    Events events;
    events.breaks = gBreaks.exchange(0);
    events.resized = gResized.exchange(false);
    events.continued = gContinued.exchange(false);
    events.stopAsked = gStopAsked.exchange(false);
    return events;
}

void holdStops(bool hold) noexcept {
    gHoldStops.store(hold);
}

void stop() noexcept {
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &before);
    stopBlocked(SIGTSTP);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void endAsHangUp() noexcept {
    restoreTerminal();
    uninstall();
    dieOf(SIGHUP);
}

}  // namespace platform::posix::signals
