// What each thing a renderer sends costs in bytes: the sequences' lengths, and the
// colours as each depth spells them, from the one table of the PC's colours.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "bench/floor/least_bytes.hpp"

namespace least {

// Decimal digits of a number that is not negative.
std::size_t digits(int value);
// CSI with a count (1 left out) and a final byte: CUF, CUD, CHA, VPA, REP...
std::size_t csi(int count);
// CUP to a 0-based cell, row or column left out where it is the first.
std::size_t cup(int row, int column);

// The sixteen PC colours as the VGA shows them, 0xRRGGBB: every colour spelling
// below comes from this table or from the PC colour's own bits.
inline constexpr std::array<std::uint32_t, 16> kVga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The sixteen ANSI colours' index for a PC colour: the PC holds blue, green, red
// and intensity in its bits, ANSI red, green, blue and brightness.
constexpr int ansiIndex(int pc) {
    return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8);
}

// An entry of the 256-colour palette beyond the sixteen: the 6x6x6 cube, then 24 greys.
constexpr std::uint32_t paletteRgb(int index) {
    if (index >= 232) {
        auto grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
        return grey << 16 | grey << 8 | grey;
    }
    auto level = [](int step) {
        return static_cast<std::uint32_t>(step == 0 ? 0 : 55 + 40 * step);
    };
    int cube = index - 16;
    return level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6);
}

// The entry of 16-255 nearest a colour (squared distance of red, green and blue;
// a tie to the lower index).
constexpr int nearestEntry(std::uint32_t rgb) {
    auto channel = [](std::uint32_t colour, int shift) {
        return static_cast<long>((colour >> shift) & 0xFF);
    };
    int best = 16;
    long bestDistance = -1;
    for (int index = 16; index < 256; ++index) {
        long distance = 0;
        for (int shift : {16, 8, 0}) {
            long d = channel(paletteRgb(index), shift) - channel(rgb, shift);
            distance += d * d;
        }
        if (bestDistance < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

// The palette entry that shows each PC colour on a 256-colour terminal.
inline constexpr std::array<int, 16> kPaletteEntries = [] {
    std::array<int, 16> entries{};
    for (std::size_t pc = 0; pc < entries.size(); ++pc) entries[pc] = nearestEntry(kVga[pc]);
    return entries;
}();

constexpr int paletteIndex(int pc) {
    return kPaletteEntries[static_cast<std::size_t>(pc & 15)];
}

// Bytes of the SGR parameters that set PC colour `pc` (-1: the terminal's own,
// 39 or 49) as the foreground or the background.
std::size_t colourBytes(ColourDepth depth, int pc, bool foreground);

// A pen: colours and blink; a background-only pen is what blanks or a clear need.
struct Pen {
    int fg = -1, bg = -1;
    bool blink = false;
    bool anyFg = false;  // only the background matters
    bool operator==(const Pen&) const = default;
};

// The cheapest SGR from `from` to `to`; `from` null: from nothing known (a reset
// first, since another program may have left any attribute on).
std::size_t sgr(ColourDepth depth, const Pen* from, const Pen& to);

}  // namespace least
