// The 256-colour palette as terminals define it, for reading back what a terminal
// shows: entries 16 to 231 a 6x6x6 cube, 232 to 255 a ramp of greys; and the VGA
// colours. Worked out here, apart from the renderer's own table of what it sends.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

namespace testing_support {

// The colour of palette entry 16 to 255 as 0xRRGGBB.
inline std::uint32_t paletteRgb(int index) {
    if (index >= 232) {
        auto grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
        return grey << 16 | grey << 8 | grey;
    }
    static constexpr std::array<std::uint32_t, 6> kLevels = {0, 95, 135, 175, 215, 255};
    int cube = index - 16;
    return kLevels[static_cast<std::size_t>(cube / 36)] << 16 |
           kLevels[static_cast<std::size_t>(cube / 6 % 6)] << 8 |
           kLevels[static_cast<std::size_t>(cube % 6)];
}

// The VGA colour of a PC colour: the tests' own table, apart from the program's.
inline std::uint32_t vgaRgb(int pc) {
    static constexpr std::array<std::uint32_t, 16> kVga = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    return kVga[static_cast<std::size_t>(pc & 15)];
}

inline int channel(std::uint32_t rgb, int shift) {
    return static_cast<int>((rgb >> shift) & 0xFF);
}

// Whether two colours are within one step of the palette's cube of each other:
// each channel no further apart than its levels from 95 up (40).
inline bool withinOneStep(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(channel(a, shift) - channel(b, shift)) > 40) return false;
    }
    return true;
}

inline long squaredDistance(std::uint32_t a, std::uint32_t b) {
    long sum = 0;
    for (int shift : {0, 8, 16}) {
        long d = channel(a, shift) - channel(b, shift);
        sum += d * d;
    }
    return sum;
}

// The entry of 16 to 255 nearest `rgb` by squared distance, the lower on a tie.
inline int nearestPaletteEntry(std::uint32_t rgb) {
    int best = 16;
    for (int index = 17; index < 256; ++index) {
        if (squaredDistance(paletteRgb(index), rgb) < squaredDistance(paletteRgb(best), rgb)) {
            best = index;
        }
    }
    return best;
}

// The entry of 16 to 255 nearest PC colour `pc`'s VGA colour, worked out once.
inline int paletteEntryOfPc(int pc) {
    static const std::array<int, 16> kEntries = [] {
        std::array<int, 16> entries{};
        for (int c = 0; c < 16; ++c)
            entries[static_cast<std::size_t>(c)] = nearestPaletteEntry(vgaRgb(c));
        return entries;
    }();
    return kEntries[static_cast<std::size_t>(pc & 15)];
}

// The PC colour (0 to 15) whose VGA colour is nearest `rgb`, by squared distance.
inline int nearestPcColour(std::uint32_t rgb) {
    int best = 0;
    for (int pc = 1; pc < 16; ++pc) {
        if (squaredDistance(vgaRgb(pc), rgb) < squaredDistance(vgaRgb(best), rgb)) best = pc;
    }
    return best;
}

}  // namespace testing_support
