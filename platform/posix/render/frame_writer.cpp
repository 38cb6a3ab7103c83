#include "platform/posix/render/frame_writer.hpp"

#include <algorithm>

#include "platform/posix/render/cursor_moves.hpp"
#include "platform/posix/render/run_order.hpp"
#include "platform/posix/render/sequences.hpp"

namespace platform::posix::render {

void FrameWriter::writeFrame(std::optional<Clear> clear, std::optional<CursorCell> shownCursor,
                             Pen leave) {
    At before{shown_.cursor, shown_.pen, shown_.penKnown};
    At start = before;
    if (clear) {
        cells_.markCleared(clear->bg, clear->stopRow);
        firstRow_ = 0;
        lastRow_ = std::max(lastRow_, clear->stopRow.value_or(cells_.size().rows) - 1);
        // The runs come after the clear, in its colours, whatever they are.
        if (clear->stopRow) start.cursor = CursorPlace{clear->stopRow, 0};
        start.pen.bg = clear->bg;
        start.penKnown = true;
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
        if (!clear->stopRow && !(shown_.cursor == CursorPlace{0, 0})) {
            At home = start;
            home.cursor = CursorPlace{0, 0};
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
        out_ += shown_.cursor.column == 0 ? kEraseToRowEnd : kEraseRow;
        cells_.markBlanks(row, 0, columns, shown_.pen);
        return;
    }
    if (run.erasesLeft) {
        moveTo(row, run.first);
        touch(row);
        setPen(run.in);
        out_ += kEraseToRowStart;
        cells_.markBlanks(row, 0, run.first + 1, shown_.pen);
    }
    for (int column = run.first; column <= run.last;
         column = cells_.nextChanged(row, column, run.last)) {
        moveTo(row, column);
        touch(row);
        // The first cell is written from, changed or not.
        column = cells_.isBlank(cells_.wantAt(row, column).ch) ? writeBlanks(row, column, run.last)
                                                               : writeGlyphs(row, column);
    }
}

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

int FrameWriter::writeGlyphs(int row, int column) {
    TermCell want = cells_.wantAt(row, column);
    setPen(want.pen);
    put(row, want.ch);
    if (!mayRepeatGlyph(want.ch) || !shown_.cursor.column) return column + 1;
    int last = column;
    for (int c = column + 1; c < cells_.size().columns; ++c) {
        TermCell next = cells_.wantAt(row, c);
        if (next.ch != want.ch || next.pen != want.pen) break;
        if (cells_.changed(row, c)) last = c;
    }
    int count = last - column;
    if (!glyphRun(count + 1, cells_.glyph(want.ch).size(), true).repeated) return column + 1;
    appendCsi(out_, count, kRepeat);
    for (int c = column + 1; c <= last; ++c) cells_.markGlyph(row, c, want);
    advance(count);
    return last + 1;
}

Pen FrameWriter::penForBlanks(std::uint8_t bg, int row, int next) const {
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
            cells_.markBlanks(row, column, columns, shown_.pen);
            break;
    }
    return last + 1;
}

void FrameWriter::moveTo(int row, int column) {
    if (shown_.cursor == CursorPlace{row, column}) return;
    std::optional<Rewriting> rewriting;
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
    sgr_.appendTo(out_, shown_.pen, shown_.penKnown, pen);
    shown_.pen = pen;
    shown_.penKnown = true;
}

}  // namespace platform::posix::render
