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

// What a way in, or the way to the cursor, may come from: any of the things that
// can lead on to as many ways as there are (`alone` bytes at least), or the end of
// another run, `ends` (the run, the bytes), each of which leads on to one way only.
struct Wanting {
    std::size_t alone = kFar;
    std::vector<std::pair<int, std::size_t>> ends;
};

// The least sum of the ways, each end given to one way at most: a shortest
// augmenting path at a time (costs are small, and most ways share no end with any
// other, so each group that does is solved on its own).
std::size_t leastAssignment(const std::vector<Wanting>& ways, int endCount) {
    std::size_t total = 0;
    const int n = static_cast<int>(ways.size());
    // Groups of ways linked by the ends they share.
    std::vector<int> parent(static_cast<std::size_t>(n + endCount));
    for (std::size_t k = 0; k < parent.size(); ++k) parent[k] = static_cast<int>(k);
    auto root = [&](int k) {
        while (parent[static_cast<std::size_t>(k)] != k) {
            k = parent[static_cast<std::size_t>(k)] =
                parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(k)])];
        }
        return k;
    };
    for (int u = 0; u < n; ++u) {
        for (const auto& [end, bytes] : ways[static_cast<std::size_t>(u)].ends) {
            parent[static_cast<std::size_t>(root(n + end))] = root(u);
        }
    }
    std::vector<std::vector<int>> groups(static_cast<std::size_t>(n));
    for (int u = 0; u < n; ++u) {
        if (ways[static_cast<std::size_t>(u)].ends.empty()) {
            total += ways[static_cast<std::size_t>(u)].alone;
        } else {
            groups[static_cast<std::size_t>(root(u))].push_back(u);
        }
    }
    struct Edge {
        int to, capacity;
        long cost;
        std::size_t reverse;
    };
    std::vector<std::vector<Edge>> graph;
    std::vector<int> endNode(static_cast<std::size_t>(endCount), -1);
    for (const std::vector<int>& group : groups) {
        if (group.empty()) continue;
        // Nodes: the ways, the ends they may take, the sink.
        graph.assign(group.size(), {});
        std::vector<int> ends;
        auto add = [&](int from, int to, long cost) {
            graph[static_cast<std::size_t>(from)].push_back(
                {to, 1, cost, graph[static_cast<std::size_t>(to)].size()});
            graph[static_cast<std::size_t>(to)].push_back(
                {from, 0, -cost, graph[static_cast<std::size_t>(from)].size() - 1});
        };
        for (const int u : group) {
            for (const auto& [end, bytes] : ways[static_cast<std::size_t>(u)].ends) {
                if (endNode[static_cast<std::size_t>(end)] < 0) {
                    endNode[static_cast<std::size_t>(end)] = static_cast<int>(graph.size());
                    graph.emplace_back();
                    ends.push_back(end);
                }
            }
        }
        const int sink = static_cast<int>(graph.size());
        graph.emplace_back();
        for (std::size_t i = 0; i < group.size(); ++i) {
            const Wanting& way = ways[static_cast<std::size_t>(group[i])];
            int node = static_cast<int>(i);
            add(node, sink, static_cast<long>(way.alone));
            for (const auto& [end, bytes] : way.ends) {
                add(node, endNode[static_cast<std::size_t>(end)], static_cast<long>(bytes));
            }
        }
        for (int end : ends) add(endNode[static_cast<std::size_t>(end)], sink, 0);
        // The ways one at a time, each along the cheapest path from it to the sink
        // that what the ways before it took leaves (Bellman-Ford by a queue: a path
        // back along an end taken costs less), which keeps the sum the least.
        const std::size_t nodes = graph.size();
        std::vector<long> distance(nodes);
        std::vector<std::pair<int, std::size_t>> via(nodes);
        std::vector<bool> queued(nodes);
        for (std::size_t unit = 0; unit < group.size(); ++unit) {
            constexpr long kUnreached = std::numeric_limits<long>::max() / 4;
            std::fill(distance.begin(), distance.end(), kUnreached);
            std::fill(queued.begin(), queued.end(), false);
            const int start = static_cast<int>(unit);
            std::vector<int> queue{start};
            distance[unit] = 0;
            for (std::size_t head = 0; head < queue.size(); ++head) {
                int at = queue[head];
                queued[static_cast<std::size_t>(at)] = false;
                const std::vector<Edge>& out = graph[static_cast<std::size_t>(at)];
                for (std::size_t e = 0; e < out.size(); ++e) {
                    const Edge& edge = out[e];
                    auto to = static_cast<std::size_t>(edge.to);
                    long d = distance[static_cast<std::size_t>(at)] + edge.cost;
                    if (edge.capacity == 0 || d >= distance[to]) continue;
                    distance[to] = d;
                    via[to] = {at, e};
                    if (!queued[to]) {
                        queued[to] = true;
                        queue.push_back(edge.to);
                    }
                }
            }
            total += static_cast<std::size_t>(distance[static_cast<std::size_t>(sink)]);
            for (int at = sink; at != start;) {
                auto [from, e] = via[static_cast<std::size_t>(at)];
                Edge& edge = graph[static_cast<std::size_t>(from)][e];
                --edge.capacity;
                ++graph[static_cast<std::size_t>(at)][edge.reverse].capacity;
                at = from;
            }
        }
        for (int end : ends) endNode[static_cast<std::size_t>(end)] = -1;
    }
    return total;
}

}  // namespace

// The ways are shortest paths over the cells. Only the relative moves that beat
// both the absolute one to the same cell and a row of single steps are kept:
// dropping a move that another way always matches changes no shortest way. CHA
// and VPA reach every cell of a row or column alike, so they are sent along from
// the first labels that reach the row or column, as many as each cell keeps (any
// later one is beaten by those everywhere), and CUP is where every cell's ways
// begin.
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

std::size_t MoveFloor::least(const MoveCells& cells, Position from, std::optional<Position> to,
                             std::vector<RunWays>* perRun) {
    runs_ = cells.runs;
    // Without REP a way leaves out its own run at most; with REP a way back leaves
    // out three.
    kept_ = perRun ? 4 : 2;
    static_assert(Ways::kMost >= 4);
    stopCost_.assign(static_cast<std::size_t>(cells_), 1);
    // Any way back costs a byte at least: the cursor stands right of the landing.
    runOnCost_.assign(runs_.size(), 1);
    passed_.assign(static_cast<std::size_t>(rows_ * (columns_ + 1)), 0);
    for (int row = 0; row < rows_; ++row) {
        for (int c = 0; c < columns_; ++c) {
            auto at = static_cast<std::size_t>(row * (columns_ + 1) + c);
            passed_[at + 1] =
                passed_[at] + cells.overCost[static_cast<std::size_t>(row * columns_ + c)];
        }
    }
    // What a stop and a REP's running on cost come out of the ways: one more pass
    // with them so charged can only make ways dearer, never past what they stand
    // for.
    solve(cells, from);
    bool rose = chargeStops();
    if (chargeRunningOn() || rose) solve(cells, from);
    std::size_t total = 0;
    if (perRun) perRun->assign(runs_.size(), RunWays{});
    for (std::size_t k = 0; k < runs_.size(); ++k) {
        const MoveRun& run = runs_[k];
        std::size_t in = kFar;
        for (int c = run.first; c <= run.last; ++c) {
            in = std::min(in, wayTo(run.row * columns_ + c, static_cast<int>(k)));
        }
        total += in;
        if (perRun) (*perRun)[k].in = in;
    }
    if (to) total += wayTo(to->row * columns_ + to->column, kAnyLabel);
    if (perRun) waysBack(*perRun);
    return total;
}

std::size_t MoveFloor::leastWithEndsOnce(const MoveCells& cells, Position from,
                                         std::optional<Position> to, std::vector<RunWays>* perRun) {
    // The stops' and runnings on's charges stand as least() left them. Each cell
    // keeps the ways from as many labels as it can: a run's own two among them.
    kept_ = Ways::kMost;
    solve(cells, from, true);
    const int n = static_cast<int>(runs_.size());
    // What a way to any of the cells from `first` to `last` on `row` may come from,
    // but the run `own` (kAnyLabel: none).
    auto wanting = [&](int own, int row, int first, int last) {
        Wanting want;
        for (int c = first; c <= last; ++c) {
            auto cell = static_cast<std::size_t>(row * columns_ + c);
            const Ways& w = ways_[cell];
            for (std::uint8_t q = 0; q < w.count; ++q) {
                int l = w.label[q];
                std::size_t bytes = w.bytes[q];
                if (own >= 0 && (l == own || l == own + n)) continue;
                if (l == kAnywhere || l >= n) {
                    want.alone = std::min(want.alone, bytes);
                    continue;
                }
                auto known = std::find_if(want.ends.begin(), want.ends.end(),
                                          [&](const auto& e) { return e.first == l; });
                if (known == want.ends.end()) {
                    want.ends.emplace_back(l, bytes);
                } else {
                    known->second = std::min(known->second, bytes);
                }
            }
            // What the cell's ways leave out costs no less than the last they keep,
            // and no more than CUP.
            std::size_t unlisted =
                w.full(kept_) && w.count > 0 ? w.bytes[w.count - 1u] : cup_[cell];
            want.alone = std::min(want.alone, unlisted);
        }
        std::erase_if(want.ends, [&](const auto& e) { return e.second >= want.alone; });
        return want;
    };
    std::vector<Wanting> ways;
    for (int k = 0; k < n; ++k) {
        const MoveRun& run = runs_[static_cast<std::size_t>(k)];
        ways.push_back(wanting(k, run.row, run.first, run.last));
        if (perRun) (*perRun)[static_cast<std::size_t>(k)].alone = ways.back().alone;
    }
    if (to) ways.push_back(wanting(kAnyLabel, to->row, to->column, to->column));
    return leastAssignment(ways, n);
}

void MoveFloor::solve(const MoveCells& cells, Position from, bool endsApart) {
    ways_.assign(static_cast<std::size_t>(cells_), Ways{});
    pending_.assign(static_cast<std::size_t>(cells_), Ways{});
    rowHubs_.assign(static_cast<std::size_t>(rows_), Ways{});
    columnHubs_.assign(static_cast<std::size_t>(columns_), Ways{});
    buckets_.resize(mostBytes_ + 1);
    for (auto& bucket : buckets_) bucket.clear();
    // Every print run may end after any cell of a run: at the run's end for
    // nothing, inside it for its stop's charge. With REP it may end further on: a
    // REP that ended changed glyphs of the run may run on over anything, for the
    // way back it leaves to be made.
    for (int k = 0; k < static_cast<int>(runs_.size()); ++k) {
        const MoveRun& run = runs_[static_cast<std::size_t>(k)];
        int apart = endsApart ? k + static_cast<int>(runs_.size()) : k;
        for (int c = run.first; c <= run.last; ++c) {
            int cell = run.row * columns_ + c;
            bool inside = c < run.last;
            push(inside ? stopCost_[static_cast<std::size_t>(cell)] : 0,
                 run.row * columns_ + std::min(c + 1, columns_ - 1), inside ? apart : k);
        }
        if (run.runsOn && run.landing >= 0) {
            std::size_t base = runOnCost_[static_cast<std::size_t>(k)];
            for (int c = run.landing + 1; c <= run.reach; ++c) {
                // From where the REP leaves the cursor, back to the landing.
                std::size_t back = base;
                for (int s = run.last + 1; s <= run.landing; ++s)
                    back = std::min(back, leftward(run.row, c, s, run.last));
                push(std::max<std::size_t>(1, back), run.row * columns_ + c, apart);
            }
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
            if (!w.takes(item.label, kept_)) continue;
            w.bytes[w.count] = static_cast<std::uint8_t>(bytes);
            w.label[w.count] = item.label;
            ++w.count;
            relax(cells, item.cell, item.label, bytes);
        }
    }
}

bool MoveFloor::Ways::improvedBy(std::size_t cost, int l, std::uint8_t kept) {
    auto b = static_cast<std::uint8_t>(cost);
    // Cheaper ones first: an entry that became cheaper moves up in its place.
    auto settle = [&](std::uint8_t k) {
        for (; k > 0 && bytes[k] < bytes[k - 1]; --k) {
            std::swap(bytes[k], bytes[k - 1]);
            std::swap(label[k], label[k - 1]);
        }
        return true;
    };
    for (std::uint8_t k = 0; k < count; ++k) {
        if (label[k] != l) continue;
        if (b >= bytes[k]) return false;
        bytes[k] = b;
        return settle(k);
    }
    for (std::uint8_t k = 0; k < count; ++k) {
        if (label[k] == kAnywhere && b >= bytes[k]) return false;
    }
    if (count == kept && b >= bytes[kept - 1]) return false;
    std::uint8_t k = count == kept ? static_cast<std::uint8_t>(kept - 1) : count++;
    bytes[k] = b;
    label[k] = l;
    return settle(k);
}

void MoveFloor::push(std::size_t bytes, int cell, int label) {
    auto i = static_cast<std::size_t>(cell);
    // CUP reaches the cell for as much from anywhere; and a way no better than
    // those pushed from as many other labels as are kept can never be among them.
    if (bytes >= cup_[i] || !ways_[i].takes(label, kept_) ||
        !pending_[i].improvedBy(bytes, label, kept_)) {
        return;
    }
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
        if (!hub.takes(label, kept_)) return false;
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
        const MoveRun& run = runs_[k];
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

int MoveFloor::startsAtLanding(std::size_t k) const {
    const MoveRun& run = runs_[k];
    if (k + 1 < runs_.size() && runs_[k + 1].row == run.row && runs_[k + 1].first == run.landing) {
        return static_cast<int>(k + 1);
    }
    return kAnyLabel;
}

std::size_t MoveFloor::wayBack(std::size_t k, int alsoExcept, int over) const {
    const MoveRun& run = runs_[k];
    int there = startsAtLanding(k);
    std::size_t way = kFar;
    for (int s = run.last + 1; s <= run.landing; ++s) {
        way = std::min(way, wayTo(run.row * columns_ + s, static_cast<int>(k), there, alsoExcept));
        // The run that starts at the landing may have ended print runs after its
        // second cell, which need not wait for the landing.
        if (there != kAnyLabel && runs_[static_cast<std::size_t>(there)].last > run.landing) {
            way = std::min(way, leftward(run.row, run.landing + 2, s, over));
        }
    }
    return way;
}

// The least a REP's running on from each run that may run on costs: the way back
// to its landing, or to a cell of the glyph's stretch before it; from where the REP
// ends, or from anything but the run and the run at the landing. (A group may also
// have begun inside the run, its earlier cells printed after it, from where a way
// over the group's cells takes a CSI at least: 3.) A byte at least. True where some
// rose.
bool MoveFloor::chargeRunningOn() {
    bool rose = false;
    for (std::size_t k = 0; k < runs_.size(); ++k) {
        const MoveRun& run = runs_[k];
        if (!run.runsOn || run.landing < 0) continue;
        std::size_t way = wayBack(k, kAnyLabel, run.last);
        if (run.last > run.first) way = std::min<std::size_t>(way, 3);
        auto charge = byteCount(std::max<std::size_t>(1, way));
        if (charge > runOnCost_[k]) {
            runOnCost_[k] = charge;
            rose = true;
        }
    }
    return rose;
}

// For each run whose REP may run on into the next run of its glyph: the way back
// to its landing, from anything but the run, the run at the landing and that next
// run, or from the next run's end, where the REP may have ended; and where it ended
// among the next run's changed cells, from there, after a stop charged a byte at
// least. And for a group that began inside the run, the least way over the group's
// cells in the run from a stop before them.
void MoveFloor::waysBack(std::vector<RunWays>& perRun) const {
    for (std::size_t k = 0; k < runs_.size(); ++k) {
        const MoveRun& run = runs_[k];
        if (run.alike == 0 || run.landing < 0) continue;
        std::size_t next = k + static_cast<std::size_t>(run.alike);
        const MoveRun& to = runs_[next];
        if (to.first > run.reach) continue;
        std::size_t way = wayBack(k, static_cast<int>(next), -1);
        for (int s = run.last + 1; s <= run.landing; ++s) {
            way = std::min(way, leftward(run.row, std::min(to.last + 1, columns_ - 1), s, -1));
        }
        RunWays& ways = perRun[k];
        ways.back = std::max<std::size_t>(1, way);
        for (int end = to.first; end < to.last; ++end) {
            std::size_t inside = way;
            for (int s = run.last + 1; s <= run.landing; ++s) {
                inside = std::min(inside, 1 + leftward(run.row, end + 1, s, -1));
            }
            ways.backInside.push_back(byteCount(std::max<std::size_t>(1, inside)));
        }
        for (int c = run.last; c > run.first; --c) {
            ways.fromBefore.push_back(byteCount(rightward(run.row, c, run.last + 1)));
        }
    }
}

std::size_t MoveFloor::throughNextRow(int row, int from, int to) const {
    std::size_t least = 5;  // through rows further off: more than a line each way
    for (int next : {row - 1, row + 1}) {
        if (next < 0 || next >= rows_) continue;
        auto at = [&](int c) {
            return passed_[static_cast<std::size_t>(next * (columns_ + 1) + c)];
        };
        // Backspaces, a carriage return and the cells before passed over, or any
        // CSI; or passing the cells between.
        std::size_t along = to < from ? std::min({static_cast<std::size_t>(from - to), 1 + at(to)})
                                      : at(to) - at(from);
        least = std::min(least, 3 + std::min<std::size_t>(along, 3));
    }
    return least;
}

// Backspaces, CUB, CHA, CUP, through the next row, or a carriage return and a CSI
// over the group's cells (which cannot be written again).
std::size_t MoveFloor::leftward(int row, int from, int to, int over) const {
    std::size_t least =
        std::min({static_cast<std::size_t>(from - to), csi(from - to), csi(to + 1),
                  static_cast<std::size_t>(cup_[static_cast<std::size_t>(row * columns_ + to)]),
                  throughNextRow(row, from, to)});
    return over < 0 ? least : std::min(least, 1 + csi(to - over));
}

// CUF, CHA, CUP, or through the next row.
std::size_t MoveFloor::rightward(int row, int from, int to) const {
    return std::min({csi(to - from), csi(to + 1),
                     static_cast<std::size_t>(cup_[static_cast<std::size_t>(row * columns_ + to)]),
                     throughNextRow(row, from, to)});
}

std::size_t MoveFloor::wayTo(int cell, int except, int alsoExcept, int andExcept) const {
    const Ways& w = ways_[static_cast<std::size_t>(cell)];
    for (std::uint8_t k = 0; k < w.count; ++k) {
        int l = w.label[k];
        if (l == kAnywhere || (l != except && l != alsoExcept && l != andExcept)) return w.bytes[k];
    }
    return kFar;
}

}  // namespace least
