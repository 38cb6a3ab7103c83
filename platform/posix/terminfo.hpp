// The few things this program asks of the terminal's entry in the terminfo
// database, read from the compiled entry where the curses library would find it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::posix::terminfo {

// String capabilities by their number in the compiled format.
inline constexpr int kKeypadLocal = 88;  // rmkx: the keypad back in its own mode
inline constexpr int kKeypadXmit = 89;   // smkx: the keypad in transmit mode

// The compiled entry of the terminal type `term`, looked for in $TERMINFO,
// ~/.terminfo, each of $TERMINFO_DIRS and the system's directories, in that order;
// nothing when there is none (or `term` is no plain name).
std::optional<std::string> entryOf(const char* term);

// String capability `index` of a compiled entry, its padding ($<...>) left out;
// nothing when the entry lacks it or is not one.
std::optional<std::string> stringOf(std::string_view entry, int index);

struct KeypadModes {
    std::string transmit, local;
};
// The keypad-transmit sequence and its reset, where the entry has both.
KeypadModes keypadModesOf(const char* term);

}  // namespace platform::posix::terminfo
