// The least number of bytes that any renderer must send a terminal to take it from
// the cells it shows to the cells wanted: a floor to measure the renderer against,
// worked out from the two screens alone, sharing nothing with the renderer.
//
// The rules of the game: the terminal as the program keeps it, and only what every
// terminal the program meets takes alike.
// - Autowrap is off (the bottom-right cell must never scroll the screen), and no
//   bold, reverse or underline is left on a cell (each changes what it shows).
// - Cells change where they stand: printed, erased (ED, EL, ECH), or repeated by
//   REP where the terminal has it, only straight after the glyph it repeats
//   (ECMA-48 leaves anything else undefined), into the cells after it, in the
//   colours set. Nothing is shifted or scrolled (no insert or delete, no scrolling
//   or margins), no other character set chosen.
// - But for the clears, a cell is only written with what it shows or is to show,
//   save a glyph still to be printed, which may be written with anything first (a
//   REP may run over it). Writing over a cell that shows right, or is to be blank,
//   only to put it right again later is a trick not counted.
// - Nothing set up before is relied on: not tab stops (another program may have
//   moved them), not a saved cursor (DECSC, DECRC, with which a cell the cursor
//   stood at is two bytes away). Nothing only some terminals have is used (DECFI,
//   DECBI, rectangles, a palette changed).
// - Colours are spelt at the depth the terminal is taken to have: the sixteen
//   (30-37, 90-97, 40-47, 100-107), the 256-colour palette's entries nearest the
//   VGA's (38;5;N, 48;5;N), or 24-bit (38;2;r;g;b); blink is SGR 5, off 25.
// Every byte a renderer sends is then a printed glyph, an SGR, a move (a control,
// or a cell written again to pass over it), an erase, a REP, or something for the
// cursor or the bell. Each part below is the least its own bytes can take, and no
// byte is in two parts, so their sum is a floor (with REP the glyphs and the moves
// are reckoned together, the least of their sum holding):
//
// - Glyphs (parts.hpp): every changed cell that is not blank must be printed, its
//   bytes. With REP a glyph's changed cells on a row (one glyph and colours) are
//   printed one by one or in groups: a REP with changed cells among those it fills,
//   and the print straight before it, take at least a print and a REP of as many as
//   there are cells from the group's first to its last (the print may stand further
//   left, the REP fill further on). Whatever a group fills between its cells is of
//   its glyph, or glyphs still to be printed, printed after it (the rules).
// - Colours (parts.hpp, costs.hpp): each pen (colours and blink) a changed glyph
//   shows, and each background that changed blanks need and no such pen has, must
//   be set at least once. The pens a renderer passes through between two needed
//   ones only add bytes (an SGR straight from one to the other is never longer), so
//   each is set at no less than the cheapest SGR from any other needed pen: only
//   what differs (from a background-only pen, which may have shown any foreground,
//   only the background), or a reset (an empty first parameter) and all of it. One
//   may be standing already; where nothing is known, one SGR holds a reset.
// - Moves (move_floor.hpp): a print run (changed glyphs printed one after another,
//   each the last time it is printed) begins by the cursor coming to its first cell
//   from where the print run before it ended, or from where the cursor stood. For
//   each run of changed glyphs on a row, the first print in it comes from outside
//   it: it costs at least the shortest way (CR, LF, BS, RI, NEL, CUU/CUD/CUF/CUB,
//   CHA, VPA, CNL/CPL, CUP, or writing cells again: a blank or a changed glyph one
//   byte, any other glyph its bytes) from the end of another run, or from where the
//   cursor stood, to any of its cells. A print run that stopped inside a run leaves
//   the rest of that run to a print run of its own, come to from elsewhere: the
//   stop costs at least the shortest way to the cell after it from anything but
//   that run's own stops and end (whose print runs cannot be the one before it),
//   and no more than a loop back to where it stopped (two bytes; one at the last
//   column, where a print leaves the cursor where it is). Each stop is followed by
//   one way in only, so no cost is counted twice. Then the way to where the cursor
//   shows. And so each print run's end is followed by one way only: the ways in
//   and the way to the cursor each come from an end of their own. A run's end
//   (after the last print of its last cell, for nothing) leads on to one of them
//   at most; where the cursor stood, a stop and a REP's running on (and CUP, from
//   anything) are taken to lead on to any number, which can only lower the sum.
//   The least sum over every way of giving out the ends holds, where it is more
//   than each way's least on its own (mostly where runs stand close, as a glyph's
//   runs with REP do: one end cannot lead both along its row and down a column).
//   With REP a run is one glyph's changed cells on a row and the cells of that
//   glyph between them, and passing over a cell that shows right in a stretch of one
//   glyph with changed cells costs nothing (a REP filling the stretch puts it right
//   again). Any other REP is a move no shorter than CUF over as many cells, but one
//   of blanks that makes a tail, counted with the blanks. A REP that filled changed
//   cells of a run may run on over glyphs still to be printed and cells that show
//   its glyph already, to any cell before the first it may not write over; a group
//   may so run from one run into the next of its glyph, which then needs no way in
//   of its own. Either leaves the first cell after the run's stretch (its landing)
//   to be put right after the REP, and the cursor, which the REP left past it, must
//   be brought back to it or to a cell of the stretch before it, never over the
//   group's cells, which are done: from anything but the run and the run starting
//   at the landing (neither can have ended a print run since the REP, but the
//   latter after its second cell, from where a way left along the row is reckoned)
//   and the run the group reached; from that run's end, or where the REP ended among
//   its cells after a stop (a byte at least), a way left along the row or through
//   the next row is reckoned instead, and a carriage return and a CSI over the
//   group's cells too. Where a group began inside its run, the run's earlier cells
//   may have been printed after it, and a way from their end over the group's takes
//   a CSI at least. No other part counts this way back: what follows it is counted
//   from the end of the run, where the cursor could have stood for nothing. With
//   the ends given out once, a way in that a group saves is taken off at its least
//   from anything but an end: with one way fewer to give ends to, the least sum
//   falls by no more than that.
// - Blanks (clears.hpp), counted two ways, of which the larger holds:
//   1. as nothing: one erase can make them all;
//   2. by the clears (ED) a renderer may use. On a row no clear reaches, the
//      changed blanks right of its last changed glyph (its tail) must be written
//      or erased, by ECH or EL on that row: at least the fewer of their number and
//      three bytes; passing over them then costs nothing more. Every glyph on a row
//      a clear reached must be printed after it. A clear of every row takes three
//      bytes (ED from the top left corner); of rows from the top but not all, ED 1,
//      four; of rows at both ends but not all between, ED 1 and ED 0, seven. Every
//      choice of rows cleared from the top and from the bottom counts (the row
//      where a clear stops may have been reached in part: its tail is left out),
//      and the least holds.
// - The cursor: shown (6 bytes) when hidden, its shape set (5 bytes) when not
//   known; the bell one byte each. Hiding the cursor while drawing is not needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace least {

// How the terminal is taken to spell colours (see the rules above).
enum class ColourDepth : std::uint8_t { Ansi16, Palette256, TrueColour };

struct Cell {
    std::string glyph;     // UTF-8; empty or a space for a blank
    int fg = -1, bg = -1;  // PC colours 0 to 15; -1 the terminal's own
    bool blink = false;
    bool blank() const { return glyph.empty() || glyph == " "; }
    // A blank shows only its background.
    bool looksLike(const Cell& other) const {
        if (blank() || other.blank()) return blank() && other.blank() && bg == other.bg;
        return glyph == other.glyph && fg == other.fg && bg == other.bg && blink == other.blink;
    }
};

struct Cursor {
    int row = -1, column = -1;  // 0-based; -1 not known
    bool visible = false;
    int shape = -1;  // any number that tells shapes apart; -1 not known
};

struct Change {
    int rows = 25, columns = 80;
    std::vector<Cell> before;  // row by row; empty: nothing on the terminal is known
    std::vector<Cell> after;
    Cursor cursorBefore, cursorAfter;
    int bells = 0;
    bool repeats = false;  // the terminal has REP for every glyph
    ColourDepth depth = ColourDepth::Ansi16;
};

struct Bound {
    std::size_t glyphs = 0, colours = 0, moves = 0, blanks = 0, cursor = 0, bells = 0;
    std::size_t total() const { return glyphs + colours + moves + blanks + cursor + bells; }
};

// The floor for `change`, part by part.
Bound leastBytes(const Change& change);

// The PC colour (0 to 15) that a terminal's palette entry shows at some depth: 0-15
// the sixteen, 16-255 the entries nearest the VGA colours; -1 for any other.
int pcColourOfIndex(int index);
// The PC colour whose VGA colour is `rgb` (0xRRGGBB), or -1.
int pcColourOfRgb(std::uint32_t rgb);

}  // namespace least
