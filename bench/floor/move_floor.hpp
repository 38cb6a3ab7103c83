// The floor of the moves: for each run of changed glyphs, the shortest way in from
// anywhere but itself; for each stop inside a run, the way back; then the way to
// where the cursor shows (least_bytes.hpp has the argument).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace least {

struct Position {
    int row = -1, column = -1;  // 0-based; -1 not known
};

// What the moves see of a change, row by row: the cells in runs, and what writing
// each cell again in passing costs.
struct MoveCells {
    std::vector<std::uint8_t> inRun;
    std::vector<std::uint8_t> overCost;
};

class MoveFloor {
public:
    // The ways between cells of a terminal of this size are reckoned once.
    MoveFloor(int rows, int columns);

    // The least bytes of moves for `cells`, the cursor standing at `from` (not
    // known: -1) and shown at `to` when it is shown.
    std::size_t least(const MoveCells& cells, Position from, std::optional<Position> to);

private:
    // Where a way is known to come from: the end of a run (its index), or anywhere
    // (by CUP, or from where the cursor stood), which no run's way in leaves out.
    static constexpr int kAnywhere = -1;
    static constexpr int kAnyLabel = -2;  // the way to the cursor leaves out nothing

    struct Jump {
        int to;  // a column or a row
        std::uint8_t bytes;
    };
    struct Run {
        int row, first, last;
    };
    struct Item {
        int cell, label;
    };
    // The best ways to a cell from two different labels, cheapest first; one from
    // anywhere makes any other useless.
    struct Ways {
        std::uint8_t count = 0;
        std::array<std::uint8_t, 2> bytes{};
        std::array<int, 2> label{};
        bool full() const { return count == 2 || (count == 1 && label[0] == kAnywhere); }
        bool takes(int l) const { return !full() && !(count == 1 && label[0] == l); }
        // As ways still to be settled: whether one of `bytes` from `l` is among the
        // best two, kept if so.
        bool improvedBy(std::size_t bytes, int l);
    };

    void findRuns(const MoveCells& cells);
    void solve(const MoveCells& cells, Position from);
    bool chargeStops();
    std::size_t wayTo(int cell, int except) const;
    void push(std::size_t bytes, int cell, int label);
    void relax(const MoveCells& cells, int cell, int label, std::size_t bytes);

    int rows_, columns_, cells_;
    std::size_t mostBytes_ = 0;                // the dearest CUP: no way costs more
    std::vector<std::uint8_t> cup_;            // by cell
    std::vector<std::uint8_t> cha_, vpa_;      // by column, by row
    std::vector<std::vector<Jump>> across_;    // CUF/CUB worth it, by column
    std::vector<std::vector<Jump>> upDown_;    // CUU/CUD worth it, by row
    std::vector<std::vector<Jump>> toStarts_;  // CNL/CPL worth it, by row

    std::vector<Run> runs_;
    std::vector<std::uint8_t> stopCost_;  // by the cell a stop comes after
    std::vector<Ways> ways_;
    std::vector<Ways> pending_;               // the best ways pushed, by cell
    std::vector<Ways> rowHubs_, columnHubs_;  // the labels that sent CHA, VPA along
    std::vector<std::vector<Item>> buckets_;  // by bytes
};

}  // namespace least
