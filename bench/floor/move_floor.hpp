// The floor of the moves: for each run of changed glyphs, the shortest way in from
// anywhere but itself; for each stop inside a run, the way back; then the way to
// where the cursor shows. With REP, also each run's way back to the cell after its
// glyph's stretch, which a REP that ran on from it left wrong (least_bytes.hpp has
// the argument). And the same with each run's end leading on to one way only.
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

// A run of changed glyphs on a row (0-based cells).
struct MoveRun {
    int row = 0, first = 0, last = 0;
    // With REP: the first cell after the stretch of its glyph (-1: the stretch reaches
    // the row's end), which a REP running on from the run over other cells leaves to
    // be put right later.
    int landing = -1;
    // A REP that ended changed glyphs in it may run on past `landing`, up to `reach`:
    // the first cell after it that is no changed glyph and neither shows nor is to
    // show its glyph, which it may not write over (or the row's last).
    bool runsOn = false;
    int reach = -1;
    // How many runs on the next run of the same glyph on the row is (0: none), which
    // a REP running on from this one may reach if it lies within `reach`.
    int alike = 0;
    bool operator==(const MoveRun&) const = default;
};

// What the moves see of a change: the runs, row by row and left to right, and
// what writing each cell again in passing costs.
struct MoveCells {
    std::vector<MoveRun> runs;
    std::vector<std::uint8_t> overCost;
};

// What the moves found for one run: the way in counted for it; and where a REP
// from it runs on into the next run of its glyph, the least way back to its landing
// that the REP leaves to be made (not reckoning a carriage return's, which depends
// on where the group begins): `back` where the REP ends beyond that run's changed
// cells, backInside[k] where it ends at that run's cell first + k (before its
// last).
struct RunWays {
    std::size_t in = 0, back = 0;
    // The least way in from anything but the end of another run: from where the
    // cursor stood, by CUP, or from a stop or a REP's running on (each of which
    // may be followed by as many ways as there are such print runs).
    std::size_t alone = 0;
    std::vector<std::uint8_t> backInside;
    // For a group that begins at the run's cell last - k (not its first): no way
    // back comes from the run's own stops before it for less than fromBefore[k]
    // (those cells may be printed after the REP, from where a way must get over
    // the group's).
    std::vector<std::uint8_t> fromBefore;
};

class MoveFloor {
public:
    // The ways between cells of a terminal of this size are reckoned once.
    MoveFloor(int rows, int columns);

    // The least bytes of moves for `cells`, the cursor standing at `from` (not
    // known: -1) and shown at `to` when it is shown; `perRun`, if given, gets what
    // was found for each run.
    std::size_t least(const MoveCells& cells, Position from, std::optional<Position> to,
                      std::vector<RunWays>* perRun = nullptr);
    // The same, but each run's end leads on to one way only: the least over every
    // way of giving the ways in, and the way to the cursor, each an end of its own
    // (least_bytes.hpp has the argument). Called after least() for the same cells,
    // whose stops and runnings on it charges alike; `perRun`'s `alone` gets each
    // run's way in from anything but an end.
    std::size_t leastWithEndsOnce(const MoveCells& cells, Position from, std::optional<Position> to,
                                  std::vector<RunWays>* perRun);

private:
    // Where a way is known to come from: the end of a run (its index), or anywhere
    // (by CUP, or from where the cursor stood), which no run's way in leaves out.
    static constexpr int kAnywhere = -1;
    static constexpr int kAnyLabel = -2;  // the way to the cursor leaves out nothing

    struct Jump {
        int to;  // a column or a row
        std::uint8_t bytes;
    };
    struct Item {
        int cell, label;
    };
    // The best ways to a cell from up to eight different labels, cheapest first
    // (`kept` of them: one more than the labels a way may have to leave out, which
    // is one without REP and three with; with the ends apart as many as there are
    // room for, the more to give out); one from anywhere makes any other useless.
    struct Ways {
        static constexpr std::uint8_t kMost = 8;
        std::uint8_t count = 0;
        std::array<std::uint8_t, kMost> bytes{};
        std::array<int, kMost> label{};
        bool has(int l) const {
            for (std::uint8_t k = 0; k < count; ++k) {
                if (label[k] == l) return true;
            }
            return false;
        }
        bool full(std::uint8_t kept) const { return count == kept || has(kAnywhere); }
        bool takes(int l, std::uint8_t kept) const { return !full(kept) && !has(l); }
        // As ways still to be settled: whether one of `bytes` from `l` is among the
        // best `kept`, kept if so.
        bool improvedBy(std::size_t bytes, int l, std::uint8_t kept);
    };

    // `endsApart`: a run's stops and runnings on labelled apart from its end (as
    // run + the number of runs).
    void solve(const MoveCells& cells, Position from, bool endsApart = false);
    bool chargeStops();
    bool chargeRunningOn();
    void waysBack(std::vector<RunWays>& perRun) const;
    // Shown by the ways: the least from anything but the runs `except`.
    std::size_t wayTo(int cell, int except, int alsoExcept = kAnyLabel,
                      int andExcept = kAnyLabel) const;
    // No way from `from` to `to` on `row` is shorter without writing over the cells
    // between again: left of it (a group's cells from `over` on standing between it
    // and the row's start, or -1: not reckoning a carriage return's way), or right
    // of it.
    std::size_t leftward(int row, int from, int to, int over) const;
    std::size_t rightward(int row, int from, int to) const;
    // Through a row next to `row` and back: a line down and one up (3), and along
    // that row.
    std::size_t throughNextRow(int row, int from, int to) const;
    // The run that starts at `k`'s landing, if any (else kAnyLabel).
    int startsAtLanding(std::size_t k) const;
    // A way back to run `k`'s landing, from anything but `k` and the run that starts
    // there (none of whose print runs can have ended since the REP ran on over them):
    // the least of the ways to it or to a cell of the glyph's stretch before it, also
    // leaving out `alsoExcept`; `over` as for leftward.
    std::size_t wayBack(std::size_t k, int alsoExcept, int over) const;
    void push(std::size_t bytes, int cell, int label);
    void relax(const MoveCells& cells, int cell, int label, std::size_t bytes);

    int rows_, columns_, cells_;
    std::size_t mostBytes_ = 0;                // the dearest CUP: no way costs more
    std::vector<std::uint8_t> cup_;            // by cell
    std::vector<std::uint8_t> cha_, vpa_;      // by column, by row
    std::vector<std::vector<Jump>> across_;    // CUF/CUB worth it, by column
    std::vector<std::vector<Jump>> upDown_;    // CUU/CUD worth it, by row
    std::vector<std::vector<Jump>> toStarts_;  // CNL/CPL worth it, by row

    std::vector<MoveRun> runs_;
    std::uint8_t kept_ = 2;                // labels kept for each cell's ways
    std::vector<std::uint8_t> stopCost_;   // by the cell a stop comes after
    std::vector<std::uint8_t> runOnCost_;  // by run: a REP's running on from it, at least
    std::vector<std::size_t> passed_;      // by row and column: passing the cells before it
    std::vector<Ways> ways_;
    std::vector<Ways> pending_;               // the best ways pushed, by cell
    std::vector<Ways> rowHubs_, columnHubs_;  // the labels that sent CHA, VPA along
    std::vector<std::vector<Item>> buckets_;  // by bytes
};

}  // namespace least
