// What the tutorial needs of the machine it runs on: the console device (show the
// screen, deliver keys, ring the bell, tell the time) and the process services.
//
// The core calls only these; platform/posix/ gives them for Linux terminals and a
// DOS build can give them from the BIOS and DOS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/screen.hpp"

namespace platform {

// One keystroke as the PC keyboard gives it.
struct KeyEvent {
    enum class Kind : std::uint8_t {
        None,      // nothing waiting
        Char,      // a character key: `code` is its code page 437 byte (Ctrl-C is 3)
        Extended,  // a function or cursor key: `code` is its PC scan code (F1 is 59)
        Break,     // Ctrl-Break (on a terminal: SIGINT from outside)
        Unknown,   // a key the PC keyboard has no code for (on a terminal, a typed
                   // character code page 437 lacks): it has no task anywhere
    };
    Kind kind = Kind::None;
    std::uint8_t code = 0;

    static constexpr KeyEvent none() { return {}; }
    static constexpr KeyEvent character(std::uint8_t c) { return {Kind::Char, c}; }
    static constexpr KeyEvent extended(std::uint8_t scan) { return {Kind::Extended, scan}; }
    static constexpr KeyEvent breakKey() { return {Kind::Break, 0}; }
    static constexpr KeyEvent unknown() { return {Kind::Unknown, 0}; }
    constexpr bool operator==(const KeyEvent&) const = default;
};

// PC scan codes of the extended keys.
namespace scan {
inline constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65,
                              F8 = 66, F9 = 67, F10 = 68, F11 = 133, F12 = 134;
inline constexpr std::uint8_t ShiftTab = 15;
inline constexpr std::uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79,
                              Down = 80, PgDn = 81, Ins = 82, Del = 83;
}  // namespace scan

struct ClockReading {
    int year = 1980, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class ConsoleDevice {
public:
    // Makes the device show the model. Called before every wait for a key, before
    // the bell and before the process ends or is replaced; an unchanged model sends
    // nothing.
    virtual void present(const console::Screen& screen) = 0;
    // The next keystroke, in the order typed. With `wait` false it returns at once
    // (Kind::None when nothing waits); with `wait` true it blocks without using the
    // processor until a key comes.
    virtual KeyEvent nextKey(bool wait) = 0;
    // Throws away every keystroke that is waiting.
    virtual void discardKeys() = 0;
    virtual void bell() = 0;
    virtual ClockReading clock() = 0;
    // From now on the display holds output the model does not (a report written
    // as plain text): nothing more is drawn from the model, not even after a resize.
    virtual void releaseScreen() {}
    // Puts the terminal (or display) back as it was found: modes, cursor visible in
    // its own shape, attributes. Idempotent; the screen keeps its contents.
    virtual void restore() = 0;

protected:
    ~ConsoleDevice() = default;
};

// The device the console operations use; main() installs the real one, tests a fake.
void setConsoleDevice(ConsoleDevice* device);
ConsoleDevice& consoleDevice();

}  // namespace platform
