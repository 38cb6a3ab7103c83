// The runs of changes: the changed cells of a row written in one go, with the gaps
// between them that writing again costs less than jumping over, in one set of
// colours.
#pragma once

#include <optional>
#include <vector>

#include "platform/posix/render/cells.hpp"

namespace platform::posix::render {

struct ChangeRun {
    int row = 0, first = 0, last = 0;
    Pen in{};                 // the colours it starts in (only the background, if blank)
    bool inBlank = false;     // it starts with a blank
    Pen out{};                // the colours it ends in
    std::optional<int> exit;  // where it leaves the cursor, where that is known
    // A whole row of blanks (erase_plan.hpp).
    bool wholeRow = false;
    // Starts at a glyph, with the blanks left of it (all of the row's cells there)
    // erased by EL 1 from it.
    bool erasesLeft = false;
};

// Every run of changes, row by row. Split where the cursor is to be shown, so that
// a run can end there.
std::vector<ChangeRun> changeRuns(const Cells& cells, bool erasesInColour,
                                  std::optional<CursorCell> shownCursor);

}  // namespace platform::posix::render
