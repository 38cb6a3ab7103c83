/*
 * Works out the lengths of cursor moves and colour changes by arithmetic, without building a
 * sequence. The other functions rest on digits for their parameters' lengths, and sgr adds up
 * colourBytes over what a pen needs.
 */
#include "bench/floor/costs.hpp"

#include <algorithm>

namespace least {

std::size_t digits(int value) {
    std::size_t n = 1;
    for (; value >= 10; value /= 10) ++n;
    return n;
}

std::size_t csi(int count) {
    return count == 1 ? 3 : 3 + digits(count);
}

std::size_t cup(int row, int column) {
    // The separator is counted with the column, so cup(0, 4) is 3 + 0 + 2 = 5 bytes.
    return 3 + (row > 0 ? digits(row + 1) : 0) + (column > 0 ? 1 + digits(column + 1) : 0);
}

std::size_t colourBytes(ColourDepth depth, int pc, bool foreground) {
    if (pc < 0) return 2;  // 39, 49
    switch (depth) {
        case ColourDepth::Ansi16:
            // 30-37 and 90-97; 40-47 and 100-107.
            return !foreground && pc >= 8 ? 3 : 2;
        case ColourDepth::Palette256:
            return 5 + digits(paletteIndex(pc));  // 38;5;N
        case ColourDepth::TrueColour: {
            std::uint32_t rgb = kVga[pc & 15];
            return 7 + digits(static_cast<int>(rgb >> 16)) +  // 38;2;r;g;b
                   digits(static_cast<int>(rgb >> 8 & 0xFF)) + digits(static_cast<int>(rgb & 0xFF));
        }
    }
    return 2;
}

std::size_t sgr(ColourDepth depth, const Pen* from, const Pen& to) {
    // Each parameter is its bytes and a separator: ESC [, the parameters joined by
    // ';', and m come to 2 + the sum of (bytes + 1); a reset's empty parameter
    // adds one more.
    std::size_t full = 3;
    if (!to.anyFg && to.blink) full += 2;  // 5
    if (!to.anyFg && to.fg >= 0) full += 1 + colourBytes(depth, to.fg, true);
    if (to.bg >= 0) full += 1 + colourBytes(depth, to.bg, false);
    if (from == nullptr) return full;
    std::size_t change = 2;
    bool any = false;
    auto add = [&](std::size_t bytes) {
        change += bytes + 1;
        any = true;
    };
    // A foreground that either pen leaves open is not charged, which keeps the result a floor.
    bool foregrounds = !to.anyFg && !from->anyFg;
    if (foregrounds && from->blink != to.blink) add(to.blink ? 1 : 2);  // 5, 25
    if (foregrounds && from->fg != to.fg) add(colourBytes(depth, to.fg, true));
    if (from->bg != to.bg) add(colourBytes(depth, to.bg, false));
    // Equal pens cost 0. Otherwise a reset can win: from blinking, coloured text on a coloured
    // background to the defaults, change is 2 + 3 + 3 + 3 = 11 but full is 3.
    return any ? std::min(change, full) : 0;
}

}  // namespace least
