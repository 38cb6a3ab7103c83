// The order the runs of changes are written in: what going on from one to another
// costs in moves and colour changes, as reckoned beforehand; orders made by
// linking the cheapest steps, and improved by moving short stretches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/posix/render/cells.hpp"
#include "platform/posix/render/change_runs.hpp"
#include "platform/posix/render/cursor_moves.hpp"
#include "platform/posix/render/sgr.hpp"

namespace platform::posix::render {

// Where the cursor and colours stand, for reckoning the cost of what comes next.
struct At {
    CursorPlace cursor;
    Pen pen{};
    bool penKnown = false;
    // A clear is yet to be sent, in any colours of background `pen.bg`.
    bool penFree = false;
};

// What going on costs, as reckoned: the way there (cursor_moves.hpp) and the
// colours; at the end, the way to where the cursor is shown and the colours left
// standing for a key's echo (`leave`).
class RunCosts {
public:
    RunCosts(const Cells& cells, const SgrCoder& sgr, Pen leave,
             std::optional<CursorCell> shownCursor)
        : cells_(cells), sgr_(sgr), leave_(leave), shownCursor_(shownCursor) {}

    std::size_t goingOn(const At& at, const ChangeRun& run) const;
    std::size_t ending(const At& at) const;
    // Where the cursor and colours stand after `run`, come to from `at`.
    static At after(const At& at, const ChangeRun& run);
    // All of an order, from `start`.
    std::size_t orderCost(const std::vector<ChangeRun>& runs, const std::vector<std::size_t>& order,
                          At start) const;

    const Cells& cells() const { return cells_; }
    std::optional<CursorCell> shownCursor() const { return shownCursor_; }

private:
    // Cells passed over by writing them again in the colours standing at `at`.
    std::optional<Rewriting> rewritingFrom(const At& at) const;

    const Cells& cells_;
    const SgrCoder& sgr_;
    Pen leave_;
    std::optional<CursorCell> shownCursor_;
};

// What going on from the end of one run to the start of another costs, each asked
// for once: from the frame's start when `from` is the number of runs, to the end
// (where the cursor is shown) when `to` is.
class Links {
public:
    Links(const RunCosts& costs, const std::vector<ChangeRun>& runs, At start);
    std::size_t cost(std::size_t from, std::size_t to);
    // An order's cost as the links reckon it.
    std::size_t pathCost(const std::vector<std::size_t>& order);

private:
    const RunCosts& costs_;
    const std::vector<ChangeRun>& runs_;
    At start_;
    std::vector<std::uint8_t> known_;  // each cost plus one; 0 not reckoned yet
};

// Moves short stretches of an order to where they cost less as the links reckon
// it, while that pays.
void improveOrder(const std::vector<ChangeRun>& runs, int rows, std::vector<std::size_t>& order,
                  Links& links);

// Row by row, or another order where that comes out shorter as reckoned.
std::vector<std::size_t> bestOrder(const std::vector<ChangeRun>& runs, const RunCosts& costs,
                                   At start);

}  // namespace platform::posix::render
