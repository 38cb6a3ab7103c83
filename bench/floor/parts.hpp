// The floors of the parts that need no moves: glyphs, colours, the cursor.
#pragma once

#include <cstddef>
#include <vector>

#include "bench/floor/costs.hpp"
#include "bench/floor/least_bytes.hpp"

namespace least {

// A changed glyph to be printed: its look (cells alike share one) and its bytes.
struct Printed {
    int look;
    std::size_t bytes;
};

// The bytes one row's changed glyphs take to print.
std::size_t glyphFloor(const std::vector<Printed>& row, bool repeats);

// The bytes of SGRs that set each of `pens` (the pens changed glyphs show) and
// each of `backgrounds` (those changed blanks show) at least once; `known`: some
// pen may be standing already.
std::size_t colourFloor(ColourDepth depth, std::vector<Pen> pens,
                        const std::vector<int>& backgrounds, bool known);

// The bytes that show, hide or shape the cursor.
std::size_t cursorFloor(const Cursor& before, const Cursor& after);

}  // namespace least
