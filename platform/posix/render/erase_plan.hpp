// Which clears and erases are worth making: the screen cleared before a frame, or
// the rows above one; a row all blank; a row's start up to a glyph; the blanks
// before a run and after it; and each run of blanks, as spaces or erased. Only
// where the terminal erases in the colour set (elsewhere blanks are written).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/posix/render/cells.hpp"
#include "platform/posix/terminal_traits.hpp"

namespace platform::posix::render {

// A clear before a frame in background `bg`: of the whole terminal (ED), or of the
// rows above `stopRow` and that row's first cell (ED 1 from there).
struct Clear {
    std::uint8_t bg = 0;
    std::optional<int> stopRow;
};

// The clears worth trying before a frame, each against the shortest frame found
// so far.
class ClearPlan {
public:
    ClearPlan(const TerminalTraits& traits, const Layout& layout, const Wanted& wanted,
              const Shown& shown, const std::array<int, 8>& backgrounds);

    // Whether the frame is worth writing without a clear: not where nothing on the
    // terminal is known and a clear is shorter than writing every cell.
    bool withoutClear() const { return !(nothingKnown_ && traits_.erasesInColour); }
    // The whole terminal cleared in the border's colour and in the screen's
    // commonest background, where that may come out shorter than `shortest`.
    std::vector<Clear> wholeClears(std::optional<std::size_t> shortest) const;
    // The rows down to one cleared (ED 1), where their blanks cost more to write
    // than their glyphs do to print again. Only where the screen fills the terminal
    // from its top left corner, as nearly always.
    std::optional<Clear> clearAbove(std::size_t shortest) const;

private:
    // After a clear every glyph is printed again: no shorter than this.
    std::size_t glyphBytesAfterClear() const;
    // How many screen rows from the top are best cleared in `bg`, as reckoned: 0
    // where that does not pay.
    int rowsWorthClearing(std::uint8_t bg) const;

    const TerminalTraits& traits_;
    const Layout& layout_;
    const Wanted& wanted_;
    const Shown& shown_;
    bool nothingKnown_;
    std::uint8_t commonest_;
};

// A clear of the whole terminal: ED 2 from where the cursor stands, or ED 0 (a byte
// shorter) from the top left corner, gone to first, where that comes out shorter
// with the way on from there to what comes next: `wayHome` the way there,
// `onFromHome` and `onFromHere` the ways on.
bool clearsFromHome(std::size_t wayHome, std::size_t onFromHome, std::size_t onFromHere);

// A row all blanks of one background, erased by EL 2 from wherever the cursor
// comes in, or by EL from its first column.
bool erasesWholeRow(const Cells& cells, int row);
// Where a whole row is erased from, come to from `at`: its first column, where EL
// is a byte shorter than EL 2, or where the cursor comes in.
int wholeRowEntry(CursorPlace at, int row);

// Where a run of changes from `column` starts: blanks at the start of a row are
// erased from its first column, where a CR reaches, when the cells before them are
// unchanged blanks of their colour.
int runStart(const Cells& cells, bool erasesInColour, int row, int column);
// A run that starts blank at the row's first column and reaches a glyph of that
// background by `end`: the glyph's column, where erasing the blanks by EL 1 from it
// is shorter than coming to the first column and writing or erasing them.
std::optional<int> erasesLeftUpTo(const Cells& cells, int row, int end);
// Whether `blanks` changed blanks ending a run are erased (ECH or EL), so that the
// cursor stays where they begin.
bool erasesTail(bool erasesInColour, int blanks);

// A run of `count` blanks of one background to be made.
struct BlankRun {
    int count;
    bool reachesRowEnd;      // nothing but blanks of its background up to the row's end
    std::size_t between;     // the cursor's way on from its end to what comes next
    std::size_t overErased;  // the same from its start, where an erase leaves it
    bool repeatsSpace;       // the terminal repeats a space on REP
    bool erasesInColour;
};
enum class Blanking : std::uint8_t { Spaces, RepeatedSpace, Ech, El };
// Written as spaces (or a space and a REP), or erased (ECH, or EL to the end of
// the row), whichever reaches what comes next cheapest.
Blanking blankingFor(const BlankRun& run);

}  // namespace platform::posix::render
