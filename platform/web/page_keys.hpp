// Keys as the page hands them to the module, and the PC keystrokes they stand for.
#pragma once

#include <cstdint>

#include "platform/platform.hpp"

namespace platform::web {

// A key as the page hands it over: -1 for none, else its kind in the top byte and
// its value below.
namespace key {
inline constexpr std::int32_t kNone = -1;
inline constexpr std::int32_t kKindShift = 24;
inline constexpr std::int32_t kCharacter = 1;  // value: a Unicode code point (controls below 32)
inline constexpr std::int32_t kExtended = 2;   // value: a PC scan code
inline constexpr std::int32_t kBreak = 3;      // Ctrl-Break
}  // namespace key

// The PC keystroke of a key from the page. A character the code page lacks is the
// unknown key, which has a task nowhere (at the prompt it rings, as in a terminal).
KeyEvent keyFromPage(std::int32_t key);

}  // namespace platform::web
