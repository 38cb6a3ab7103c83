// Writes one frame's changes: the clear first, if one is made, then each run of
// changes in the order found, as glyphs (repeated where that is shorter), blanks
// (written or erased), the moves between them and the pens; and keeps what the
// terminal shows up to date with it. Several writers may try different ways on
// copies of the same state; the shorter output wins.
#pragma once

#include <limits>
#include <optional>
#include <string>

#include "platform/posix/render/cells.hpp"
#include "platform/posix/render/change_runs.hpp"
#include "platform/posix/render/erase_plan.hpp"
#include "platform/posix/render/sgr.hpp"
#include "platform/posix/terminal_traits.hpp"

namespace platform::posix::render {

class FrameWriter {
public:
    FrameWriter(const TerminalTraits& traits, Cells& cells, const SgrCoder& sgr, std::string& out)
        : traits_(traits), cells_(cells), shown_(cells.shown()), sgr_(sgr), out_(out) {}

    // Every cell that differs from the model, after `clear` where one is made.
    // `shownCursor`: where the cursor is shown afterwards, if it is. Ending in
    // colours `leave` (those the model writes in next, a key's echo say) is
    // reckoned a saving.
    void writeFrame(std::optional<Clear> clear, std::optional<CursorCell> shownCursor, Pen leave);
    void moveTo(int row, int column);
    void setPen(Pen pen);

    // The terminal rows this writer changed cells on; none when first > last.
    int firstRowWritten() const { return firstRow_; }
    int lastRowWritten() const { return lastRow_; }

private:
    void writeClear(const Clear& clear, Pen pen);
    void writeRun(const ChangeRun& run);
    // From `column`: the glyph, and with REP the run of the same glyph after it,
    // perhaps on over other glyphs up to `limit`. Returns the next cell to write.
    int writeGlyphs(int row, int column, int limit);
    // Where a REP from the glyph at `column` (its stretch's changed cells ending at
    // `last`, the stretch at `end`) is worth running on to over the other glyphs
    // after it, to be written again after it: to the changed cells of the same
    // glyph after them, where they end the run of changes up to `limit`.
    std::optional<int> repeatOver(int row, int column, int last, int end, int limit) const;
    // A run of blanks in one background from `column`, the next change on the row
    // after `limit` counting as elsewhere.
    int writeBlanks(int row, int column, int limit);
    // The background for a run of blanks, and, where the glyph that comes next on
    // the row has that background, its colours too, so that no change is needed
    // for it.
    Pen penForBlanks(std::uint8_t bg, int row, int next) const;
    void put(int row, char ch);
    void advance(int by);
    void touch(int row) {
        firstRow_ = std::min(firstRow_, row);
        lastRow_ = std::max(lastRow_, row);
    }
    bool mayRepeatGlyph(char ch) const { return mayRepeat(traits_.repeats, cells_.glyph(ch)); }

    const TerminalTraits& traits_;
    Cells& cells_;
    Shown& shown_;
    const SgrCoder& sgr_;
    std::string& out_;
    int firstRow_ = std::numeric_limits<int>::max();
    int lastRow_ = -1;
};

}  // namespace platform::posix::render
