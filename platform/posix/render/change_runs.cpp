/*
 * Cuts the rows of the terminal into runs of cells to be written in one go. changeRuns() walks the
 * rows and finds where each run starts, runEnd() stretches it over gaps that are cheaper to write
 * than to jump, and runOf() describes the result: the colours at both ends and where the cursor is
 * left. The cells are only read here; nothing is sent or marked as shown.
 */
#include "platform/posix/render/change_runs.hpp"

#include <algorithm>

#include "platform/posix/render/erase_plan.hpp"
#include "platform/posix/render/sequences.hpp"

namespace platform::posix::render {

namespace {

// Where the run of changes from `column` ends (one past it), up to `stop`: on over
// each gap that costs less to write again, in the colours standing at its start,
// than to jump over.
int runEnd(const Cells& cells, int row, int column, int stop) {
    int end = std::min(cells.endOfChange(row, column), stop);
    for (;;) {
        int next = cells.nextChanged(row, end);
        if (next >= stop) return end;
        TermCell before = cells.wantAt(row, end - 1), after = cells.wantAt(row, next);
        bool sameColours = cells.isBlank(before.ch) || cells.isBlank(after.ch)
                               ? before.pen.bg == after.pen.bg
                               : before.pen == after.pen;
        std::size_t jump = csiSize(next - end);
        // The jump is also the limit of the gap's price, and a tie goes to writing: three one-byte
        // cells cost 3 against the 4 bytes of ESC [ 3 C and are written over, five are not.
        if (!sameColours || cells.rewriteCost(row, end, next, jump, before.pen) > jump) return end;
        end = std::min(cells.endOfChange(row, next), stop);
    }
}

ChangeRun runOf(const Cells& cells, bool erasesInColour, int row, int column, int end) {
    int columns = cells.size().columns;
    TermCell first = cells.wantAt(row, column);
    ChangeRun run{
        .row = row,
        .first = runStart(cells, erasesInColour, row, column),
        .last = end - 1,
        .in = first.pen,
        .inBlank = cells.isBlank(first.ch),
        .out = cells.wantAt(row, end - 1).pen,
        .exit = end < columns ? std::optional<int>(end) : std::nullopt,
    };
    int blanks = 0;
    for (int c = end - 1;
         c >= column && cells.isBlank(cells.wantAt(row, c).ch) && cells.changed(row, c); --c) {
        ++blanks;
    }
    if (blanks > 0) {
        // Ends blank: in the colours of its last glyph, on the blanks' background.
        for (int c = end - 1 - blanks; c >= column; --c) {
            if (!cells.isBlank(cells.wantAt(row, c).ch)) {
                run.out = cells.wantAt(row, c).pen;
                break;
            }
        }
        run.out.bg = cells.wantAt(row, end - 1).pen.bg;
        // Erasing leaves the cursor where the blanks begin, so the exit is known even at the row's
        // end: with 80 columns, a run up to column 79 that ends in 6 erased blanks exits at 74.
        if (erasesTail(erasesInColour, blanks)) run.exit = end - blanks;
    }
    if (erasesInColour && run.first == 0 && run.inBlank) {
        if (std::optional<int> glyph = erasesLeftUpTo(cells, row, end)) {
            // EL 1 erases from the row's start up to the cursor, so the run is entered at the
            // glyph, in the glyph's colours, and not at column 0.
            run.first = *glyph;
            run.in = cells.wantAt(row, *glyph).pen;
            run.inBlank = false;
            run.erasesLeft = true;
        }
    }
    return run;
}

}  // namespace

std::vector<ChangeRun> changeRuns(const Cells& cells, bool erasesInColour,
                                  std::optional<CursorCell> shownCursor) {
    std::vector<ChangeRun> runs;
    int columns = cells.size().columns;
    for (int row = 0; row < cells.size().rows; ++row) {
        // Outside the screen's area a row is a single border side, so one comparison settles it.
        if (!cells.rowHasScreen(row) && !cells.borderRowChanged(row)) continue;
        int firstChange = cells.nextChanged(row, 0);
        if (firstChange < columns && erasesInColour && erasesWholeRow(cells, row)) {
            Pen pen = cells.wantAt(row, 0).pen;
            runs.push_back(ChangeRun{.row = row,
                                     .first = 0,
                                     .last = columns - 1,
                                     .in = pen,
                                     .inBlank = true,
                                     .out = pen,
                                     .exit = std::nullopt,
                                     .wholeRow = true});
            continue;
        }
        for (int column = firstChange; column < columns;) {
            // A cursor at the run's own start needs no split. Changes in 10 to 19 with the cursor
            // at 15 become runs 10 to 14 and 15 to 19, as the search goes on from `end`.
            bool splits = shownCursor && shownCursor->row == row && shownCursor->column > column;
            int end = runEnd(cells, row, column, splits ? shownCursor->column : columns);
            runs.push_back(runOf(cells, erasesInColour, row, column, end));
            column = cells.nextChanged(row, end);
        }
    }
    return runs;
}

}  // namespace platform::posix::render
