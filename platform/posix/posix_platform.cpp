// Start-up of the terminal back end: the controlling terminal, its modes, the
// signals, and the devices the core talks to.
#include "platform/posix/posix_platform.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/process.hpp"
#include "platform/posix/raw_mode.hpp"
#include "platform/posix/signals.hpp"
#include "platform/posix/terminal_device.hpp"
#include "platform/posix/terminfo.hpp"
#include "platform/posix/write_all.hpp"

namespace platform::posix {

namespace {

RawModeGuard gGuard;
std::optional<TerminalDevice> gDevice;

[[noreturn]] void needATerminal(const char* why) {
    std::fprintf(stderr, "sectiii: needs a terminal to show the tutorial on (%s)\n", why);
    std::exit(1);
}

[[noreturn]] void cannotShowTheScreen(const char* term) {
    if (term == nullptr || *term == '\0') {
        std::fputs(
            "sectiii: cannot show the tutorial: the terminal's type is unknown (TERM is empty "
            "or not set)\n",
            stderr);
    } else {
        // The type as text only: no byte of it may act on the terminal.
        std::string type;
        for (const char* at = term; *at != '\0' && type.size() < 64; ++at) {
            type += *at >= ' ' && *at <= '~' ? *at : '?';
        }
        std::fprintf(stderr,
                     "sectiii: cannot show the tutorial: this terminal (TERM=%s) cannot place "
                     "the cursor\n",
                     type.c_str());
    }
    std::exit(1);
}

// A program in the background that ignores (or blocks) SIGTTOU is not stopped when
// it takes the terminal, and would draw over the shell and leave the terminal raw.
bool mayNotTakeTheTerminal(int tty) {
    pid_t foreground = tcgetpgrp(tty);
    if (foreground < 0 || foreground == getpgrp()) return false;
    struct sigaction stop {};
    sigset_t blocked;
    sigemptyset(&blocked);
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    return (sigaction(SIGTTOU, nullptr, &stop) == 0 && stop.sa_handler == SIG_IGN) ||
           sigismember(&blocked, SIGTTOU) == 1;
}

// Out of memory: the terminal back as found, one line, and exit code 1. Nothing
// here may ask for memory.
void outOfMemory() {
    gGuard.restore();
    signals::uninstall();
    constexpr std::string_view kMessage = "sectiii: out of memory\n";
    writeAll(STDERR_FILENO, kMessage.data(), kMessage.size());
    _exit(1);
}

}  // namespace

InputCodeset inputCodesetOfLocale() {
    static_assert(__STDC_ISO_10646__, "wide characters are Unicode code points");
    if (MB_CUR_MAX > 1) return {};
    std::array<char32_t, 128> unicode{};
    bool any = false;
    for (int byte = 128; byte < 256; ++byte) {
        wint_t wide = btowc(byte);
        unicode[static_cast<std::size_t>(byte - 128)] =
            wide == WEOF ? InputCodeset::kNoCharacter : static_cast<char32_t>(wide);
        any = any || wide != WEOF;
    }
    // A set with nothing above 127 (ASCII, under the C locale) is most often a
    // terminal that sends UTF-8 all the same.
    if (!any) return {};
    return InputCodeset::singleByte(unicode);
}

bool terminalTypeShowsTheScreen(const char* term) {
    std::string_view type = term == nullptr ? "" : term;
    return !type.empty() && type != "unknown" && type != "dumb" && !type.starts_with("dumb-");
}

Charset charsetOfLocale() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    bool utf8 = codeset != nullptr &&
                (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
    return utf8 ? Charset::Utf8 : Charset::Ascii;
}

void start(int, char**) {
    std::set_new_handler(outOfMemory);
    openClosedStandardHandles();
    // The screen and keys are the controlling terminal's, whatever standard input
    // and output are.
    // Non-blocking, so that a read cut short by a stop (SIGTTIN in the background)
    // comes back to the wait loop when continued instead of sleeping in read().
    int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (tty < 0) {
        needATerminal(errno == ENXIO ? "there is no controlling terminal" : std::strerror(errno));
    }
    if (!isatty(tty)) needATerminal("/dev/tty is not a terminal");
    if (mayNotTakeTheTerminal(tty)) {
        std::fputs(
            "sectiii: started in the background, where it may not take the terminal: start it "
            "in the foreground\n",
            stderr);
        std::exit(1);
    }
    // Before anything is sent to it: such a terminal would show the sequences as text.
    const char* term = std::getenv("TERM");
    if (!terminalTypeShowsTheScreen(term)) cannotShowTheScreen(term);

    Charset charset = charsetOfLocale();
    // Handlers first, so that no signal can find the terminal raw and unguarded.
    if (!signals::install(gGuard)) needATerminal(std::strerror(errno));
    CursorDialect cursorDialect = cursorDialectOf(term);
    gGuard.setCursorReset(cursorResetSequence(cursorDialect));
    // As full-screen programs do: the keypad in transmit mode while we run, where
    // the terminal has it (its cursor and editing keys then send one form).
    std::optional<std::string> entry =
        terminfo::entryOf(term, terminfo::directoriesOfEnvironment());
    terminfo::KeypadModes keypad =
        entry ? terminfo::keypadModesOf(*entry) : terminfo::KeypadModes{};
    if (keypad.transmit.size() <= RawModeGuard::kLongestSequence &&
        keypad.local.size() <= RawModeGuard::kLongestSequence) {
        gGuard.setKeypadModes(keypad.transmit, keypad.local);
    }
    if (!gGuard.enter(tty)) {
        int error = errno;
        signals::uninstall();
        needATerminal(std::strerror(error));
    }

    DeviceHooks hooks;
    hooks.wakeFd = signals::wakeFd();
    hooks.takeEvents = [] { return signals::take(); };
    hooks.restoreSignals = [] { signals::uninstall(); };
    hooks.holdStops = [](bool hold) { signals::holdStops(hold); };
    hooks.stop = [] { signals::stop(); };
    TerminalTraits traits;
    traits.charset = charset;
    traits.depth =
        colourDepthOf(term, std::getenv("COLORTERM"),
                      entry ? terminfo::numberOf(*entry, terminfo::kMaxColours) : std::nullopt);
    traits.cursorDialect = cursorDialect;
    traits.erasesInColour = erasesInColourFor(term, std::getenv("STY"), std::getenv("TMUX"));
    gDevice.emplace(tty, traits, gGuard, std::move(hooks));
    gDevice->setInputCodeset(inputCodesetOfLocale());
    gDevice->startProbe();
    platform::setConsoleDevice(&*gDevice);
    setConsoleForClosedHandles(tty);
    platform::setProcess(&processServices());
    setTerminalOutputObserver([](std::string_view text) { gDevice->plainOutput(text); });
    // A way out that forgot the restore still leaves a usable terminal.
    std::atexit([] {
        if (gDevice) gDevice->restore();
    });
}

}  // namespace platform::posix
