/*
 * Turns the cells that differ from the model into bytes appended to `out_`. writeFrame records the
 * clear in the cells, plans the runs and their order on the result, and only then writes the clear
 * and the runs. Moves and colours go through moveTo and setPen, which write nothing when the
 * terminal already stands as asked. Both go by `shown_`, the cells' own record of the terminal, so
 * output that moves the cursor or changes cells must be matched by an update there, or later steps
 * start from a wrong place.
 */
#include "platform/posix/render/frame_writer.hpp"

#include <algorithm>

#include "platform/posix/render/cursor_moves.hpp"
#include "platform/posix/render/run_order.hpp"
#include "platform/posix/render/sequences.hpp"

namespace platform::posix::render {

void FrameWriter::writeFrame(std::optional<Clear> clear, std::optional<CursorCell> shownCursor,
                             Pen leave) {
    // Taken before the clear is recorded, as the pen for the clear is built on the one standing
    // now.
    At before{shown_.cursor, shown_.pen, shown_.penKnown};
    At start = before;
    if (clear) {
        // Recorded before the runs are looked for, so that they hold just what still differs once
        // the terminal is cleared.
        cells_.markCleared(clear->bg, clear->stopRow);
        firstRow_ = 0;
        lastRow_ = std::max(lastRow_, clear->stopRow.value_or(cells_.size().rows) - 1);
        // The runs come after the clear, in its colours, whatever they are.
        if (clear->stopRow) start.cursor = CursorPlace{clear->stopRow, 0};
        start.pen.bg = clear->bg;
        start.penKnown = true;
        // The colours besides the background are still open: the clear's pen is picked below, once
        // the first run is known.
        start.penFree = true;
    }
    std::vector<ChangeRun> runs = changeRuns(cells_, traits_.erasesInColour, shownCursor);
    RunCosts costs(cells_, sgr_, leave, shownCursor);
    std::vector<std::size_t> order = bestOrder(runs, costs, start);
    if (clear) {
        // In the colours of the first run, where it is on the clear's background, so
        // that it needs none of its own.
        Pen pen = before.penKnown ? before.pen : Pen{};
        pen.bg = clear->bg;
        if (!order.empty() && runs[order.front()].in.bg == clear->bg) pen = runs[order.front()].in;
        // From the top left corner writeClear picks ED 0 by itself, so there is nothing to weigh.
        if (!clear->stopRow && !(shown_.cursor == CursorPlace{0, 0})) {
            At home = start;
            home.cursor = CursorPlace{0, 0};
            // With no runs to write, the way on is whatever ending the frame costs.
            auto onFrom = [&](const At& at) {
                return order.empty() ? costs.ending(at) : costs.goingOn(at, runs[order.front()]);
            };
            if (clearsFromHome(planMove(shown_.cursor, 0, 0).cost, onFrom(home), onFrom(start))) {
                moveTo(0, 0);
            }
        }
        writeClear(*clear, pen);
    }
    for (std::size_t k : order) writeRun(runs[k]);
}

void FrameWriter::writeClear(const Clear& clear, Pen pen) {
    if (clear.stopRow) {
        // ED 1 erases up to and including the cursor's cell, so the cursor has to be there first;
        // the pen is set before erasing because the erase fills with its background.
        moveTo(*clear.stopRow, 0);
        setPen(pen);
        out_ += kEraseAbove;
        return;
    }
    setPen(pen);
    // ED 0 from the top left corner is one byte shorter than ED 2.
    out_ += shown_.cursor == CursorPlace{0, 0} ? kEraseBelow : kEraseScreen;
}

void FrameWriter::writeRun(const ChangeRun& run) {
    int row = run.row;
    int columns = cells_.size().columns;
    if (run.wholeRow) {
        moveTo(row, wholeRowEntry(shown_.cursor, row));
        touch(row);
        setPen(penForBlanks(run.in.bg, row, columns));
        // Chosen by where the cursor really came in. Neither erase moves it, so `shown_.cursor`
        // stays as it is.
        out_ += shown_.cursor.column == 0 ? kEraseToRowEnd : kEraseRow;
        cells_.markBlanks(row, 0, columns, shown_.pen);
        return;
    }
    if (run.erasesLeft) {
        moveTo(row, run.first);
        touch(row);
        setPen(run.in);
        out_ += kEraseToRowStart;
        // The glyph's own cell is erased too and so marked blank; the loop below starts by writing
        // it.
        cells_.markBlanks(row, 0, run.first + 1, shown_.pen);
    }
    // The writers return the cell after what they dealt with, and nextChanged skips from there to
    // the next cell still differing.
    for (int column = run.first; column <= run.last;
         column = cells_.nextChanged(row, column, run.last)) {
        moveTo(row, column);
        touch(row);
        // The first cell is written from, changed or not.
        column = cells_.isBlank(cells_.wantAt(row, column).ch) ? writeBlanks(row, column, run.last)
                                                               : writeGlyphs(row, column, run.last);
    }
}

// Needs a known cursor column, and the pen set beforehand, since the cell is recorded in the
// standing pen. It is recorded before advance, which moves the column on.
void FrameWriter::put(int row, char ch) {
    out_ += cells_.glyph(ch);
    cells_.markGlyph(row, *shown_.cursor.column, TermCell{ch, shown_.pen, true});
    advance(1);
}

void FrameWriter::advance(int by) {
    // Autowrap is off, so the last column holds the cursor; some terminals disagree
    // about where it then stands, so it counts as unknown.
    int column = *shown_.cursor.column + by;
    shown_.cursor.column =
        column < cells_.size().columns ? std::optional<int>(column) : std::nullopt;
}

int FrameWriter::writeGlyphs(int row, int column, int limit) {
    TermCell want = cells_.wantAt(row, column);
    setPen(want.pen);
    put(row, want.ch);
    // After the last column the cursor's place is unknown, and there is nothing to its right to
    // repeat into.
    if (!mayRepeatGlyph(want.ch) || !shown_.cursor.column) return column + 1;
    int columns = cells_.size().columns;
    int last = column, end = columns;
    for (int c = column + 1; c < columns; ++c) {
        TermCell next = cells_.wantAt(row, c);
        if (next.ch != want.ch || next.pen != want.pen) {
            end = c;
            break;
        }
        // Unchanged cells within the stretch are simply written over with what they show; those
        // after its last changed cell are left alone.
        if (cells_.changed(row, c)) last = c;
    }
    std::size_t bytes = cells_.glyph(want.ch).size();
    std::optional<int> over = repeatOver(row, column, last, end, limit);
    int reach = over.value_or(last);
    int count = reach - column;
    // The glyph is already out, so `count` leaves it out and the reckoning adds it back. Where a
    // REP does not pay, the caller's loop comes back for the next changed cell.
    if (!glyphRun(count + 1, bytes, true).repeated) return column + 1;
    appendCsi(out_, count, kRepeat);
    // Glyphs run over are recorded as the repeated one, which makes them differ from the model, so
    // they are found and written again.
    for (int c = column + 1; c <= reach; ++c) cells_.markGlyph(row, c, want);
    advance(count);
    // The other glyphs the REP ran over are written next, come back to.
    return over ? end : last + 1;
}

std::optional<int> FrameWriter::repeatOver(int row, int column, int last, int end,
                                           int limit) const {
    TermCell want = cells_.wantAt(row, column);
    int columns = cells_.size().columns;
    // Other glyphs to be printed, then the glyph again, changed, ending the run.
    int again = end;
    for (; again <= limit && again < columns; ++again) {
        TermCell next = cells_.wantAt(row, again);
        if (next.ch == want.ch && next.pen == want.pen) break;
        // A glyph run over must be one that is printed anyway; an unchanged one would be an extra
        // cost that the sums below do not hold.
        if (cells_.isBlank(next.ch) || !cells_.changed(row, again)) return std::nullopt;
    }
    if (again > limit || again >= columns || again == end) return std::nullopt;
    int reach = -1;
    for (int c = again; c <= limit; ++c) {
        TermCell next = cells_.wantAt(row, c);
        if (next.ch != want.ch || next.pen != want.pen) break;
        if (cells_.changed(row, c)) reach = c;
    }
    // Nothing changed may follow, because the cursor goes back to the glyphs run over and would
    // have to cross the second stretch again.
    if (reach < 0 || cells_.nextChanged(row, reach + 1, limit) <= limit) return std::nullopt;
    // Against the glyph's two stretches each printed (and repeated) where they
    // stand: one REP on to the end, and the way back to the first glyph run over.
    std::size_t bytes = cells_.glyph(want.ch).size();
    std::size_t apart = glyphRun(last - column + 1, bytes, true).bytes +
                        glyphRun(reach - again + 1, bytes, true).bytes;
    CursorPlace leftAt{row, reach + 1 < columns ? std::optional<int>(reach + 1) : std::nullopt};
    // Two stretches of 20 one-byte glyphs with 2 others between take 6 + 6 = 12 bytes apart; one
    // glyph with a REP of 41 takes 6, and with a 5-byte way back 11, so running over wins.
    std::size_t over = bytes + csiSize(reach - column) + planMove(leftAt, row, end).cost;
    return over < apart ? std::optional<int>(reach) : std::nullopt;
}

Pen FrameWriter::penForBlanks(std::uint8_t bg, int row, int next) const {
    // Blanks show only their background, so a pen that has it will do, whatever its other colours.
    if (shown_.penKnown && shown_.pen.bg == bg) return shown_.pen;
    Pen pen = shown_.penKnown ? shown_.pen : Pen{};
    pen.bg = bg;
    if (next < cells_.size().columns) {
        TermCell after = cells_.wantAt(row, next);
        if (!cells_.isBlank(after.ch) && after.pen.bg == bg) pen = after.pen;
    }
    return pen;
}

int FrameWriter::writeBlanks(int row, int column, int limit) {
    int columns = cells_.size().columns;
    std::uint8_t bg = cells_.wantAt(row, column).pen.bg;
    int last = column;
    int end = column;
    for (; end < columns; ++end) {
        TermCell want = cells_.wantAt(row, end);
        if (!cells_.isBlank(want.ch) || want.pen.bg != bg) break;
        // `last` bounds what has to be made and `end` what may be: only when the blanks go on to
        // the row's end can EL be used.
        if (cells_.changed(row, end)) last = end;
    }
    int count = last - column + 1;
    int next = cells_.nextChanged(row, last + 1);
    if (next > limit) next = columns;  // what comes next is elsewhere
    setPen(penForBlanks(bg, row, next));

    // From where each way leaves the cursor to the next change on the row.
    BlankRun run{.count = count,
                 .reachesRowEnd = end == columns,
                 .between = 0,
                 .overErased = 0,
                 .repeatsSpace = mayRepeatGlyph(' '),
                 .erasesInColour = traits_.erasesInColour};
    if (next < columns) {
        std::size_t absolute = csiSize(next + 1);
        std::size_t rewrite = cells_.rewriteCost(row, last + 1, next, absolute);
        run.between =
            next == last + 1 ? 0 : std::min({csiSize(next - last - 1), absolute, rewrite});
        // An erase leaves the cursor at `column`, so rewriting has to pass the blanks as well,
        // hence `count` more; kNever is kept out of the sum. For blanks at 10 to 13 and a change
        // at 20, moving right is by 6 after spaces, but by 10 after an erase.
        run.overErased = std::min(
            {csiSize(next - column), absolute, rewrite == kNever ? kNever : rewrite + count});
    }
    switch (blankingFor(run)) {
        case Blanking::Spaces:
            out_.append(static_cast<std::size_t>(count), ' ');
            cells_.markBlanks(row, column, last + 1, shown_.pen);
            advance(count);
            break;
        case Blanking::RepeatedSpace:
            out_ += ' ';
            // One space is already printed, so REP makes the other `count - 1`.
            appendCsi(out_, count - 1, kRepeat);
            cells_.markBlanks(row, column, last + 1, shown_.pen);
            advance(count);
            break;
        case Blanking::Ech:
            appendCsi(out_, count, kEraseCharacters);
            cells_.markBlanks(row, column, last + 1, shown_.pen);
            break;
        case Blanking::El:
            out_ += kEraseToRowEnd;
            // EL reaches past `last`, so the whole rest of the row is recorded.
            cells_.markBlanks(row, column, columns, shown_.pen);
            break;
    }
    return last + 1;
}

void FrameWriter::moveTo(int row, int column) {
    if (shown_.cursor == CursorPlace{row, column}) return;
    std::optional<Rewriting> rewriting;
    // Cells passed over by rewriting come out in the standing pen, so this is allowed only when
    // that is known. They show the same afterwards, which is why nothing is marked or touched.
    if (shown_.penKnown) rewriting.emplace(Rewriting{cells_, shown_.pen});
    Way way = planMove(shown_.cursor, row, column, rewriting);
    appendSteps(out_, way);
    if (way.rewriteFrom) {
        for (int c = *way.rewriteFrom; c < column; ++c)
            out_ += cells_.glyph(cells_.wantAt(row, c).ch);
    }
    shown_.cursor = CursorPlace{row, column};
}

void FrameWriter::setPen(Pen pen) {
    if (shown_.penKnown && pen == shown_.pen) return;
    // Goes before the update, as the coder works from the old pen and whether it is known.
    sgr_.appendTo(out_, shown_.pen, shown_.penKnown, pen);
    shown_.pen = pen;
    shown_.penKnown = true;
}

}  // namespace platform::posix::render
