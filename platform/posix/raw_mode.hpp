// The one guard of the terminal's modes: raw mode in, and always back out as the
// terminal was found, from any way out including a signal handler.
#pragma once

#include <termios.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <string_view>

namespace platform::posix {

class RawModeGuard {
public:
    // The longest cursor-reset or keypad sequence kept.
    static constexpr std::size_t kLongestSequence = 16;

    // Snapshots the terminal's modes (once: never from a terminal that is raw
    // already), enters raw mode, hides the cursor, turns autowrap off and puts what
    // the screen relies on into a known state (see kKnownState in the source). False
    // when `fd` is not a terminal.
    bool enter(int fd);

    // Modes back as found, then the cursor shown in the terminal's own shape at the
    // leave row, attributes reset, autowrap on, the keypad back in its own mode; the
    // screen keeps its contents. The modes come first and the bytes are given a
    // second at most, so that output stopped at the terminal holds up no way out.
    // Idempotent and async-signal-safe. Final: resume() does nothing after it.
    void restore() noexcept;
    // The same for a stop (SIGTSTP); resume() undoes it.
    void suspend() noexcept;
    // After a stop (SIGCONT): raw mode again, if still wanted and the terminal is
    // ours (we are its foreground). Async-signal-safe.
    bool resume() noexcept;

    // Where restore() leaves the cursor, so that the last screen stays whole and
    // the shell goes on below it: column 1 of terminal row `row` (1-based), or with
    // row 0 where the terminal has it (after plain output); then, with `lineFeed`, a
    // carriage return and line feed, for the row below the last one (the terminal
    // scrolls) or below plain output that has not ended its line.
    void setLeaveRow(int row, bool lineFeed) noexcept;
    // The sequence (at most 16 bytes) that gives the cursor the terminal's own shape
    // again; set before enter().
    void setCursorReset(std::string_view sequence) noexcept;
    // The terminal's keypad-transmit sequence and its reset (at most 16 bytes each),
    // sent on entering raw mode and on leaving it, where the terminal has them (both
    // empty otherwise); set before enter().
    void setKeypadModes(std::string_view transmit, std::string_view local) noexcept;

    bool raw() const { return raw_.load(); }
    // Raw mode is wanted (entered and not given up), though a stop may have left it.
    bool wanted() const { return wanted_.load(); }
    int fd() const { return fd_; }
    const termios& savedModes() const { return saved_; }

private:
    void leaveRaw() noexcept;
    bool applyRaw() noexcept;

    struct Text {
        std::array<char, 96> bytes{};
        std::size_t size = 0;
    };
    struct Sequence {
        std::array<char, kLongestSequence> bytes{};
        std::size_t size = 0;
        void set(std::string_view text) noexcept;
        std::string_view view() const noexcept { return {bytes.data(), size}; }
    };

    int fd_ = -1;
    termios saved_{};
    termios rawModes_{};
    std::atomic<bool> wanted_{false};
    std::atomic<bool> raw_{false};
    // Two copies, so a signal handler always reads a whole one while the other is
    // being written.
    std::array<Text, 2> leave_{};
    std::atomic<int> activeLeave_{0};
    Sequence cursorReset_{{'\033', '[', '0', ' ', 'q'}, 5};
    Sequence keypadTransmit_, keypadLocal_;
    Text enter_;
};

}  // namespace platform::posix
