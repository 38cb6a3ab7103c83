// The few things this program asks of the terminal's entry in the terminfo
// database (its colours, its keypad-transmit sequences), read from the compiled
// entry where the curses library would find it, without linking that library.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::posix::terminfo {

// Capabilities by their number in the compiled format.
inline constexpr int kMaxColours = 13;   // number max_colors
inline constexpr int kKeypadLocal = 88;  // string rmkx: the keypad back in its own mode
inline constexpr int kKeypadXmit = 89;   // string smkx: the keypad in transmit mode

// The directories an entry is looked for in, in order, as curses looks: $TERMINFO,
// ~/.terminfo, each of $TERMINFO_DIRS (an empty one standing for the system's),
// the system's.
std::vector<std::string> directories(const char* terminfo, const char* home,
                                     const char* terminfoDirs);
// The same, from this process's environment.
std::vector<std::string> directoriesOfEnvironment();

// The compiled entry of the terminal type `term` in the first of `directories`
// that holds one (under its first letter, or that letter in hexadecimal); nothing
// when none does, or `term` is no plain name.
std::optional<std::string> entryOf(const char* term, const std::vector<std::string>& directories);

// Number capability `index` of a compiled entry (either format); nothing when the
// entry lacks it, cancels it, or is no entry.
std::optional<int> numberOf(std::string_view entry, int index);
// String capability `index` of a compiled entry, its padding ($<...>) left out;
// nothing when the entry lacks it, cancels it, or is no entry.
std::optional<std::string> stringOf(std::string_view entry, int index);

struct KeypadModes {
    std::string transmit, local;
};
// The keypad-transmit sequence and its reset, where the entry has both.
KeypadModes keypadModesOf(std::string_view entry);

}  // namespace platform::posix::terminfo
