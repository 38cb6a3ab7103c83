#include "bench/floor/move_floor.hpp"

#include <algorithm>
#include <limits>

#include "bench/floor/costs.hpp"

namespace least {

namespace {

constexpr std::size_t kFar = std::numeric_limits<std::size_t>::max() / 4;

std::uint8_t byteCount(std::size_t bytes) {
    return static_cast<std::uint8_t>(std::min<std::size_t>(bytes, 255));
}

}  // namespace

// The ways are shortest paths over the cells. Only the relative moves that beat
// both the absolute one to the same cell and a row of single steps are kept:
// dropping a move that another way always matches changes no shortest way. CHA
// and VPA reach every cell of a row or column alike, so they are sent along from
// the first two labels that reach the row or column (any later one is beaten by
// those two everywhere), and CUP is where every cell's ways begin.
MoveFloor::MoveFloor(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(rows * columns),
      cup_(static_cast<std::size_t>(cells_)),
      cha_(static_cast<std::size_t>(columns)),
      vpa_(static_cast<std::size_t>(rows)),
      across_(static_cast<std::size_t>(columns)),
      upDown_(static_cast<std::size_t>(rows)),
      toStarts_(static_cast<std::size_t>(rows)) {
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            std::size_t bytes = cup(row, column);
            cup_[static_cast<std::size_t>(row * columns + column)] = byteCount(bytes);
            mostBytes_ = std::max(mostBytes_, bytes);
        }
    }
    for (int c = 0; c < columns; ++c) cha_[static_cast<std::size_t>(c)] = byteCount(csi(c + 1));
    for (int r = 0; r < rows; ++r) vpa_[static_cast<std::size_t>(r)] = byteCount(csi(r + 1));
    auto add = [](std::vector<Jump>& jumps, int to, std::size_t bytes) {
        jumps.push_back({to, byteCount(bytes)});
    };
    // A count's CSI costs no less than an absolute move's beyond these.
    std::size_t dearestCha = csi(columns), dearestVpa = csi(rows);
    for (int column = 0; column < columns; ++column) {
        auto& jumps = across_[static_cast<std::size_t>(column)];
        for (int n = 2; n < columns && csi(n) < dearestCha; ++n) {  // CUF; CUF 1 with the cells
            if (column + n < columns && csi(n) < cha_[static_cast<std::size_t>(column + n)]) {
                add(jumps, column + n, csi(n));
            }
        }
        for (int n = 1; n < columns && csi(n) < dearestCha; ++n) {  // CUB, or n BS
            if (column - n >= 0 && csi(n) < static_cast<std::size_t>(n) &&
                csi(n) < cha_[static_cast<std::size_t>(column - n)]) {
                add(jumps, column - n, csi(n));
            }
        }
    }
    for (int row = 0; row < rows; ++row) {
        auto& vertical = upDown_[static_cast<std::size_t>(row)];
        auto& starts = toStarts_[static_cast<std::size_t>(row)];
        for (int n = 1; n < rows; ++n) {
            auto count = static_cast<std::size_t>(n);
            for (int to : {row + n, row - n}) {
                if (to < 0 || to >= rows) continue;
                bool down = to > row;
                std::size_t vpa = vpa_[static_cast<std::size_t>(to)];
                // CUD or n LF; CUU or n RI.
                if (csi(n) < dearestVpa && csi(n) < (down ? count : 2 * count) && csi(n) < vpa) {
                    add(vertical, to, csi(n));
                }
                // CNL or CR and n LF; CPL or CR and n RI; or VPA and CR, or CUP.
                std::size_t other = std::min({1 + (down ? count : 2 * count), 1 + vpa, cup(to, 0)});
                if (csi(n) < other) add(starts, to, csi(n));
            }
        }
    }
    auto cheapestFirst = [](std::vector<std::vector<Jump>>& lists) {
        for (auto& jumps : lists) {
            std::stable_sort(jumps.begin(), jumps.end(),
                             [](const Jump& a, const Jump& b) { return a.bytes < b.bytes; });
        }
    };
    cheapestFirst(across_);
    cheapestFirst(upDown_);
    cheapestFirst(toStarts_);
}

std::size_t MoveFloor::least(const MoveCells& cells, Position from, std::optional<Position> to) {
    findRuns(cells);
    stopCost_.assign(static_cast<std::size_t>(cells_), 1);
    // What a stop costs comes out of the ways into the rest of its run: one more
    // pass with the stops so charged can only make ways dearer, never past a loop.
    solve(cells, from);
    if (chargeStops()) solve(cells, from);
    std::size_t total = 0;
    for (std::size_t k = 0; k < runs_.size(); ++k) {
        const Run& run = runs_[k];
        std::size_t in = kFar;
        for (int c = run.first; c <= run.last; ++c) {
            in = std::min(in, wayTo(run.row * columns_ + c, static_cast<int>(k)));
        }
        total += in;
    }
    if (to) total += wayTo(to->row * columns_ + to->column, kAnyLabel);
    return total;
}

void MoveFloor::findRuns(const MoveCells& cells) {
    runs_.clear();
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            auto i = static_cast<std::size_t>(row * columns_ + column);
            if (!cells.inRun[i]) continue;
            if (column == 0 || !cells.inRun[i - 1]) runs_.push_back({row, column, column});
            runs_.back().last = column;
        }
    }
}

void MoveFloor::solve(const MoveCells& cells, Position from) {
    ways_.assign(static_cast<std::size_t>(cells_), Ways{});
    pending_.assign(static_cast<std::size_t>(cells_), Ways{});
    rowHubs_.assign(static_cast<std::size_t>(rows_), Ways{});
    columnHubs_.assign(static_cast<std::size_t>(columns_), Ways{});
    buckets_.resize(mostBytes_ + 1);
    for (auto& bucket : buckets_) bucket.clear();
    // Every print run may end after any cell of a run: at the run's end for
    // nothing, inside it for its stop's charge.
    for (int k = 0; k < static_cast<int>(runs_.size()); ++k) {
        const Run& run = runs_[static_cast<std::size_t>(k)];
        for (int c = run.first; c <= run.last; ++c) {
            int cell = run.row * columns_ + c;
            bool inside = c < run.last;
            push(inside ? stopCost_[static_cast<std::size_t>(cell)] : 0,
                 run.row * columns_ + std::min(c + 1, columns_ - 1), k);
        }
    }
    for (int cell = 0; cell < cells_; ++cell) {
        buckets_[cup_[static_cast<std::size_t>(cell)]].push_back({cell, kAnywhere});
    }
    if (from.row >= 0 && from.column >= 0) {
        buckets_[0].push_back({from.row * columns_ + from.column, kAnywhere});
    }
    for (std::size_t bytes = 0; bytes < buckets_.size(); ++bytes) {
        // Free steps add to the bucket being read.
        for (std::size_t k = 0; k < buckets_[bytes].size(); ++k) {
            Item item = buckets_[bytes][k];
            Ways& w = ways_[static_cast<std::size_t>(item.cell)];
            if (!w.takes(item.label)) continue;
            w.bytes[w.count] = static_cast<std::uint8_t>(bytes);
            w.label[w.count] = item.label;
            ++w.count;
            relax(cells, item.cell, item.label, bytes);
        }
    }
}

bool MoveFloor::Ways::improvedBy(std::size_t cost, int l) {
    auto b = static_cast<std::uint8_t>(cost);
    for (std::uint8_t k = 0; k < count; ++k) {
        if (label[k] != l) continue;
        if (b >= bytes[k]) return false;
        // Cheaper from the same label: it moves up in its place.
        bytes[k] = b;
        if (k == 1 && b < bytes[0]) {
            std::swap(bytes[0], bytes[1]);
            std::swap(label[0], label[1]);
        }
        return true;
    }
    if (count > 0 && label[0] == kAnywhere && b >= bytes[0]) return false;
    if (count == 2 && b >= bytes[1]) return false;
    std::uint8_t k = count == 2 ? 1 : count++;
    bytes[k] = b;
    label[k] = l;
    if (k == 1 && b < bytes[0]) {
        std::swap(bytes[0], bytes[1]);
        std::swap(label[0], label[1]);
    }
    return true;
}

void MoveFloor::push(std::size_t bytes, int cell, int label) {
    auto i = static_cast<std::size_t>(cell);
    // CUP reaches the cell for as much from anywhere; and a way no better than
    // two pushed from other labels can never be among the best two.
    if (bytes >= cup_[i] || !ways_[i].takes(label) || !pending_[i].improvedBy(bytes, label)) return;
    buckets_[bytes].push_back({cell, label});
}

void MoveFloor::relax(const MoveCells& cells, int cell, int label, std::size_t bytes) {
    int row = cell / columns_, column = cell % columns_;
    int rowStart = cell - column;
    auto go = [&](int to, std::size_t more) { push(bytes + more, to, label); };
    if (column > 0) {
        go(rowStart, 1);  // CR
        go(cell - 1, 1);  // BS
    }
    if (row + 1 < rows_) go(cell + columns_, 1);  // LF
    if (row > 0) go(cell - columns_, 2);          // RI
    if (column + 1 < columns_) {                  // the cell written again, or CUF
        go(cell + 1, std::min<std::size_t>(cells.overCost[static_cast<std::size_t>(cell)], 3));
    }
    // The jumps, cheapest first, while any can beat CUP.
    auto jump = [&](const std::vector<Jump>& jumps, auto target) {
        for (const Jump& j : jumps) {
            if (bytes + j.bytes >= mostBytes_) break;
            go(target(j.to), j.bytes);
        }
    };
    jump(across_[static_cast<std::size_t>(column)], [&](int c) { return rowStart + c; });
    jump(upDown_[static_cast<std::size_t>(row)], [&](int r) { return r * columns_ + column; });
    jump(toStarts_[static_cast<std::size_t>(row)], [&](int r) { return r * columns_; });
    auto sendAlong = [&](Ways& hub) {
        if (!hub.takes(label)) return false;
        hub.label[hub.count++] = label;
        return true;
    };
    if (sendAlong(rowHubs_[static_cast<std::size_t>(row)])) {  // CHA
        for (int c = 0; c < columns_; ++c) go(rowStart + c, cha_[static_cast<std::size_t>(c)]);
    }
    if (sendAlong(columnHubs_[static_cast<std::size_t>(column)])) {  // VPA
        for (int r = 0; r < rows_; ++r)
            go(r * columns_ + column, vpa_[static_cast<std::size_t>(r)]);
    }
}

// The charge for a stop after each cell that has one: the least way into the rest
// of its run, from anything but that run's own stops and end, or a loop from the
// stop itself (two bytes; one at the last column, where a print stays put). True
// where some charge rose.
bool MoveFloor::chargeStops() {
    bool rose = false;
    for (std::size_t k = 0; k < runs_.size(); ++k) {
        const Run& run = runs_[k];
        for (int c = run.first; c < run.last; ++c) {
            std::size_t loop = c + 1 == columns_ - 1 ? 1 : 2;
            std::size_t way = wayTo(run.row * columns_ + c + 1, static_cast<int>(k));
            auto charge = static_cast<std::uint8_t>(std::max<std::size_t>(1, std::min(loop, way)));
            std::uint8_t& cost = stopCost_[static_cast<std::size_t>(run.row * columns_ + c)];
            if (charge > cost) {
                cost = charge;
                rose = true;
            }
        }
    }
    return rose;
}

std::size_t MoveFloor::wayTo(int cell, int except) const {
    const Ways& w = ways_[static_cast<std::size_t>(cell)];
    for (std::uint8_t k = 0; k < w.count; ++k) {
        if (w.label[k] != except || w.label[k] == kAnywhere) return w.bytes[k];
    }
    return kFar;
}

}  // namespace least
