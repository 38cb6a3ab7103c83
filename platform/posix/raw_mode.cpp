#include "platform/posix/raw_mode.hpp"

#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "platform/posix/write_all.hpp"

namespace platform::posix {

namespace {

// Cursor hidden, autowrap off (so the bottom-right cell can never scroll the
// terminal), then kKnownState, then the scroll region the whole screen (so a line
// feed only scrolls at the bottom row, which the renderer never leaves by one; it
// also leaves the cursor in the top left corner).
constexpr std::string_view kHideAndNoWrap = "\033[?25l\033[?7l";
constexpr std::string_view kWholeScreenScrolls = "\033[r";

// What another program may have left on that the screen relies on being off (a
// crashed one, say): ASCII in G0 and G0 in use (not line drawing), replace mode
// (not insert), origin mode off, and no mouse reports: X10's, and each tracking
// mode that some terminals keep apart (click, button, any motion; where highlight
// tracking is had at all, it is one mode with these, and goes with them). One mode
// a sequence: some terminals take only the first of several.
constexpr std::string_view kKnownState =
    "\033(B\017\033[4l\033[?6l\033[?9l\033[?1000l\033[?1002l\033[?1003l";

// How long the restore's bytes may take, in milliseconds.
constexpr int kRestoreWriteDeadline = 1000;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the restore runs in signal handlers");

char* appendNumber(char* at, int value) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 12);
    while (n > 0) *at++ = digits[--n];
    return at;
}

char* appendText(char* at, std::string_view text) {
    for (char ch : text) *at++ = ch;
    return at;
}

}  // namespace

void RawModeGuard::Sequence::set(std::string_view text) noexcept {
    size = std::min(text.size(), bytes.size());
    for (std::size_t i = 0; i < size; ++i) bytes[i] = text[i];
}

bool RawModeGuard::enter(int fd) {
    if (fd_ < 0) {
        if (tcgetattr(fd, &saved_) != 0) return false;
        fd_ = fd;
        rawModes_ = saved_;
        // As cfmakeraw: no echo, no line editing, Ctrl-C and Ctrl-Z arrive as
        // bytes, no output processing, 8 bits clean. Except that Enter still
        // arrives as a line feed: keys typed ahead that the program never reads
        // (on the exit screen, say) are left for the shell, and its line editing
        // does not turn a carriage return waiting in the queue into a line end.
        rawModes_.c_iflag &=
            ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | IXON);
        rawModes_.c_iflag |= ICRNL;
        rawModes_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        rawModes_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        rawModes_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        rawModes_.c_cflag |= CS8;
        rawModes_.c_cc[VMIN] = 1;
        rawModes_.c_cc[VTIME] = 0;
        static_assert(kHideAndNoWrap.size() + kKnownState.size() + kWholeScreenScrolls.size() +
                              kLongestSequence <=
                          std::tuple_size_v<decltype(enter_.bytes)>,
                      "the enter sequence fits its buffer, with a keypad-transmit sequence");
        char* at = enter_.bytes.data();
        at = appendText(at, kHideAndNoWrap);
        at = appendText(at, kKnownState);
        at = appendText(at, kWholeScreenScrolls);
        at = appendText(at, keypadTransmit_.view());
        enter_.size = static_cast<std::size_t>(at - enter_.bytes.data());
        setLeaveRow(0, false);
    }
    wanted_.store(true);
    // Started in the background, this stops on SIGTTOU until brought to the
    // foreground, as any full-screen program does.
    return applyRaw();
}

bool RawModeGuard::applyRaw() noexcept {
    if (tcsetattr(fd_, TCSANOW, &rawModes_) != 0) return false;
    raw_.store(true);
    writeAll(fd_, enter_.bytes.data(), enter_.size);
    return true;
}

bool RawModeGuard::resume() noexcept {
    if (!wanted_.load()) return false;
    // Continued in the background, the terminal is not ours yet (and touching it
    // would stop us again); the SIGCONT of the next `fg` brings us back here.
    if (tcgetpgrp(fd_) != getpgrp()) return false;
    // Applied even when still raw: a stop by SIGSTOP gives us no chance to leave,
    // and the shell may have set its own modes meanwhile.
    return applyRaw();
}

void RawModeGuard::leaveRaw() noexcept {
    if (!raw_.load()) return;
    // The work first and the mark after: a signal landing in between does it all
    // again, which is harmless, rather than finding it marked done and half undone.
    // The modes before the bytes: with output stopped at the terminal the bytes
    // may never go, and the modes must not wait on them.
    const Text& text = leave_[static_cast<std::size_t>(activeLeave_.load())];
    tcsetattr(fd_, TCSANOW, &saved_);
    writeAll(fd_, text.bytes.data(), text.size, kRestoreWriteDeadline);
    raw_.store(false);
}

void RawModeGuard::restore() noexcept {
    wanted_.store(false);
    leaveRaw();
}

void RawModeGuard::suspend() noexcept {
    leaveRaw();
}

void RawModeGuard::setLeaveRow(int row, bool lineFeed) noexcept {
    int next = 1 - activeLeave_.load();
    Text& text = leave_[static_cast<std::size_t>(next)];
    char* at = text.bytes.data();
    at = appendText(at, "\033[0m\033[?7h");
    if (row > 0) {
        at = appendText(at, "\033[");
        at = appendNumber(at, row);
        at = appendText(at, "H");
    }
    // Sent with the modes found: where they turn a line feed into CR LF the
    // carriage return is theirs, else ours.
    bool mapsLineFeed = (saved_.c_oflag & OPOST) != 0 && (saved_.c_oflag & ONLCR) != 0;
    if (lineFeed) at = appendText(at, mapsLineFeed ? "\n" : "\r\n");
    at = appendText(at, keypadLocal_.view());
    at = appendText(at, cursorReset_.view());
    at = appendText(at, "\033[?25h");
    text.size = static_cast<std::size_t>(at - text.bytes.data());
    activeLeave_.store(next);
}

void RawModeGuard::setCursorReset(std::string_view sequence) noexcept {
    cursorReset_.set(sequence);
}

void RawModeGuard::setKeypadModes(std::string_view transmit, std::string_view local) noexcept {
    keypadTransmit_.set(transmit);
    keypadLocal_.set(local);
}

}  // namespace platform::posix
