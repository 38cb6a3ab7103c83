// The 256-colour palette as terminals define it, for reading back what a terminal
// shows, and the VGA colours: the floor's table (bench/floor/costs.hpp, itself checked
// against the entries worked out by hand), apart from the renderer's own table of
// what it sends.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "bench/floor/costs.hpp"

namespace testing_support {

// The colour of palette entry 16 to 255 as 0xRRGGBB.
using least::paletteRgb;

// The VGA colour of a PC colour.
inline std::uint32_t vgaRgb(int pc) {
    return least::kVga[static_cast<std::size_t>(pc & 15)];
}

// The entry of 16 to 255 nearest `rgb` by squared distance, the lower on a tie.
inline int nearestPaletteEntry(std::uint32_t rgb) {
    return least::nearestEntry(rgb);
}

// The entry of 16 to 255 nearest PC colour `pc`'s VGA colour.
inline int paletteEntryOfPc(int pc) {
    return least::paletteIndex(pc);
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

// The PC colour (0 to 15) whose VGA colour is nearest `rgb`, by squared distance.
inline int nearestPcColour(std::uint32_t rgb) {
    auto distance = [&](int pc) {
        long sum = 0;
        for (int shift : {0, 8, 16}) {
            long d = channel(vgaRgb(pc), shift) - channel(rgb, shift);
            sum += d * d;
        }
        return sum;
    };
    int best = 0;
    for (int pc = 1; pc < 16; ++pc) {
        if (distance(pc) < distance(best)) best = pc;
    }
    return best;
}

}  // namespace testing_support
