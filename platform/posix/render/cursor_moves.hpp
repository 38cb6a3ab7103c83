// The ways the cursor can go from one cell to another and what each costs: the
// steps (sequences.hpp), and perhaps cells of the target row written again.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/posix/render/cells.hpp"
#include "platform/posix/render/sequences.hpp"

namespace platform::posix::render {

// A way for the cursor: up to two steps, then perhaps the target row's cells
// written again from `rewriteFrom` up to the target.
struct Way {
    std::array<Step, 2> steps{};
    std::optional<int> rewriteFrom;
    std::size_t cost = kNever;
};

// What a move may write again on the target row to pass over its cells: those
// that show as the model has them, in colours `pen` (the pen standing as it goes).
struct Rewriting {
    const Cells& cells;
    Pen pen;
};

// The cheapest way from `from` to a cell, writing cells again only where
// `rewriting` allows.
Way planMove(CursorPlace from, int row, int column, std::optional<Rewriting> rewriting = {});

// Its steps; the cells written again are the writer's.
void appendSteps(std::string& out, const Way& way);

}  // namespace platform::posix::render
