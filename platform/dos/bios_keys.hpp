// PC keys as the BIOS keyboard services (INT 16h) give them: one word, the scan
// code above the character.
#pragma once

#include <cstdint>

#include "platform/platform.hpp"

namespace platform::dos {

// Ctrl-Break leaves the word 0000h; a function or cursor key has no character
// (00h), or E0h for the grey keys of an enhanced keyboard; Alt and a keypad number
// types E0h as a character, with no scan code.
constexpr KeyEvent keyOfBiosWord(std::uint16_t word) {
    auto character = static_cast<std::uint8_t>(word & 0xFF);
    auto scanCode = static_cast<std::uint8_t>(word >> 8);
    if (word == 0) return KeyEvent::breakKey();
    if (character == 0 || (character == 0xE0 && scanCode != 0)) return KeyEvent::extended(scanCode);
    return KeyEvent::character(character);
}

}  // namespace platform::dos
