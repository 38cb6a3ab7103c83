// The floors of the parts other than the moves: glyphs, colours, the cursor.
#pragma once

#include <cstddef>
#include <vector>

#include "bench/floor/costs.hpp"
#include "bench/floor/least_bytes.hpp"
#include "bench/floor/move_floor.hpp"

namespace least {

// A changed glyph on a row: its column, its look (cells alike share one), its
// bytes, and (with REP) its run's index among the row's runs.
struct RowGlyph {
    int column;
    int look;
    std::size_t bytes;
    int run;
};

// A row's changed glyphs as printed (without REP: a print each).
std::size_t printedGlyphs(const std::vector<RowGlyph>& row);

// With REP, the glyphs printed and repeated in groups; `backs`, the ways back to
// cells the groups' REPs ran over, and `saved`, the ways into runs that a REP
// reached from another run (so they need no way of their own), belong to the moves.
struct RepeatedGlyphs {
    std::size_t glyphs = 0, backs = 0, saved = 0;
};
// The least of glyphs + backs - saved over every way of splitting each look's
// changed glyphs on the row into glyphs printed on their own and groups (a print
// and one REP from the group's first to its last, running on from one run into the
// next only where `runs` allow it), given what the moves found for the row's runs;
// `ways` null: the least glyphs, reckoning no way back or saved.
RepeatedGlyphs repeatedGlyphs(const std::vector<RowGlyph>& row, const std::vector<MoveRun>& runs,
                              const std::vector<RunWays>* ways);

// The bytes of SGRs that set each of `pens` (the pens changed glyphs show) and
// each of `backgrounds` (those changed blanks show) at least once; `known`: some
// pen may be standing already.
std::size_t colourFloor(ColourDepth depth, std::vector<Pen> pens,
                        const std::vector<int>& backgrounds, bool known);

// The bytes that show, hide or shape the cursor.
std::size_t cursorFloor(const Cursor& before, const Cursor& after);

}  // namespace least
