#include "platform/posix/render/cursor_moves.hpp"

namespace platform::posix::render {

// Reckoned thousands of times a frame: its helpers are inlined (flatten), which
// halves a frame's time.
__attribute__((flatten)) Way planMove(CursorPlace from, int row, int column,
                                      std::optional<Rewriting> rewriting) {
    using Kind = Step::Kind;
    if (from.row == row && from.column == column) return Way{{}, std::nullopt, 0};
    Way best;
    best.steps[0] = Step{Kind::CursorPosition, row, column};
    best.cost = best.steps[0].size();
    // `first` takes `firstBytes`, reckoned once for all that follow it.
    auto consider = [&](Step first, std::size_t firstBytes, Step second,
                        std::optional<int> rewriteFrom) {
        std::size_t cost = firstBytes + second.size();
        if (cost >= best.cost) return;
        if (rewriteFrom) {
            // Each cell written again takes a byte at least.
            if (static_cast<std::size_t>(column - *rewriteFrom) >= best.cost - cost) return;
            std::size_t again = rewriting
                                    ? rewriting->cells.rewriteCost(row, *rewriteFrom, column,
                                                                   best.cost - cost, rewriting->pen)
                                    : kNever;
            if (again >= kNever) return;
            cost += again;
        }
        if (cost < best.cost) best = Way{{first, second}, rewriteFrom, cost};
    };
    // Along the target row from column `along` (not known: somewhere), after `head`.
    auto alongRow = [&](Step head, std::optional<int> along) {
        std::size_t bytes = head.size();
        // Already there.
        if (along == column) return consider(head, bytes, {}, std::nullopt);
        // To the column by CR or CHA.
        consider(head, bytes,
                 column == 0 ? Step{Kind::CarriageReturn, 1} : Step{Kind::CursorColumn, column + 1},
                 std::nullopt);
        // From the row's start, writing its cells again.
        if (column > 0) consider(head, bytes, Step{Kind::CarriageReturn, 1}, 0);
        if (!along) return;
        if (column > *along) {
            // Forward by CUF, or writing the cells between again.
            consider(head, bytes, Step{Kind::CursorForward, column - *along}, std::nullopt);
            consider(head, bytes, {}, *along);
        } else {
            // Back by BS, or CUB.
            int back = *along - column;
            if (back <= 3) consider(head, bytes, Step{Kind::Backspaces, back}, std::nullopt);
            consider(head, bytes, Step{Kind::CursorBack, back}, std::nullopt);
        }
    };
    if (!from.row) return best;
    // Each way to the row, save those never shorter than one tried before it (CUD,
    // CNL and VPA against up to three line feeds, CUU, CPL and VPA against one RI).
    int down = row - *from.row;
    if (down == 0) {
        alongRow({}, from.column);
    } else if (down > 0) {
        // A line feed never scrolls here: the row below exists. Output processing is
        // off, so it keeps the column.
        if (down <= 3) {
            alongRow(Step{Kind::LineFeeds, down}, from.column);
            alongRow(Step{Kind::ReturnAndLineFeeds, down}, 0);
        } else {
            alongRow(Step{Kind::CursorDown, down}, from.column);
            alongRow(Step{Kind::CursorNextLine, down}, 0);
            alongRow(Step{Kind::CursorRow, row + 1}, from.column);
        }
    } else {
        int up = -down;
        if (up <= 2) alongRow(Step{Kind::ReverseIndexes, up}, from.column);
        if (up >= 3) alongRow(Step{Kind::CursorUp, up}, from.column);
        if (up >= 2) {
            alongRow(Step{Kind::CursorPrecedingLine, up}, 0);
            alongRow(Step{Kind::CursorRow, row + 1}, from.column);
        }
    }
    return best;
}

void appendSteps(std::string& out, const Way& way) {
    for (const Step& step : way.steps) step.appendTo(out);
}

}  // namespace platform::posix::render
