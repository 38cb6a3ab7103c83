// The PC text colours as the terminal's SGR colour numbers: the sixteen ANSI
// colours, the nearest entries of the 256-colour palette, and 24-bit RGB.
#pragma once

#include <array>
#include <cstdint>

namespace platform::posix {

struct SgrColour {
    std::uint8_t foreground;  // 30-37, or 90-97 for the bright half
    std::uint8_t background;  // 40-47, or 100-107 (only the border uses those)
    // Of entries 16 to 255 of the 256-colour palette (a 6x6x6 cube of the levels 0,
    // 95, 135, 175, 215 and 255, then 24 greys from 8 by 10), the nearest the VGA
    // colour by squared RGB distance, the lower on a tie: the terminal's own first
    // sixteen may be anything (xterm's light grey is #E5E5E5, next to its white).
    std::uint8_t index256;
    std::uint32_t rgb;  // the VGA colour itself, for terminals with 24-bit colour
};

// PC colour order is blue-green-red in the bits, ANSI's red-green-blue, so blue (1)
// and red (4) trade places, as do cyan (3) and brown (6, ANSI yellow).
inline constexpr std::array<SgrColour, 16> kPalette = {{
    {30, 40, 16, 0x000000},    // 0 black
    {34, 44, 19, 0x0000AA},    // 1 blue
    {32, 42, 34, 0x00AA00},    // 2 green
    {36, 46, 37, 0x00AAAA},    // 3 cyan
    {31, 41, 124, 0xAA0000},   // 4 red
    {35, 45, 127, 0xAA00AA},   // 5 magenta
    {33, 43, 130, 0xAA5500},   // 6 brown
    {37, 47, 248, 0xAAAAAA},   // 7 light grey
    {90, 100, 240, 0x555555},  // 8 dark grey
    {94, 104, 63, 0x5555FF},   // 9 light blue
    {92, 102, 83, 0x55FF55},   // 10 light green
    {96, 106, 87, 0x55FFFF},   // 11 light cyan
    {91, 101, 203, 0xFF5555},  // 12 light red
    {95, 105, 207, 0xFF55FF},  // 13 light magenta
    {93, 103, 227, 0xFFFF55},  // 14 yellow
    {97, 107, 231, 0xFFFFFF},  // 15 bright white
}};

inline constexpr std::uint8_t kSgrBlink = 5;
inline constexpr std::uint8_t kSgrBlinkOff = 25;

}  // namespace platform::posix
