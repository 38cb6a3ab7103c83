#include "platform/posix/render/run_order.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "platform/posix/render/cursor_moves.hpp"
#include "platform/posix/render/erase_plan.hpp"

namespace platform::posix::render {

namespace {

// Past this many runs an order is not improved on: the reckoning would take more
// time (and memory) than it saves bytes.
constexpr std::size_t kMostRunsToImprove = 128;
// Past a few hundred runs (no screen of the tutorial has that many) the orders
// would cost more time than they save bytes.
constexpr std::size_t kMostRunsToOrder = 400;
// What setting the colours from unknown ones costs, about.
constexpr std::size_t kUnknownColours = 10;

// Where each row's runs begin among `runs` (one past the end for rows without).
std::vector<std::size_t> rowStarts(const std::vector<ChangeRun>& runs, int rows) {
    std::vector<std::size_t> starts(static_cast<std::size_t>(rows) + 1, runs.size());
    for (std::size_t k = runs.size(); k-- > 0;) starts[static_cast<std::size_t>(runs[k].row)] = k;
    for (std::size_t r = starts.size() - 1; r-- > 0;)
        starts[r] = std::min(starts[r], starts[r + 1]);
    return starts;
}

// The runs starting from `row - before` up to `row + after`, as [first, last).
std::pair<std::size_t, std::size_t> nearby(const std::vector<std::size_t>& starts, int rows,
                                           int row, int before, int after) {
    return {starts[static_cast<std::size_t>(std::max(row - before, 0))],
            starts[static_cast<std::size_t>(std::min(row + after + 1, rows))]};
}

// Each next the run that is cheapest to go on with from where the last left off,
// among those a few rows up or down and the first one left in reading order.
std::vector<std::size_t> nearestOrder(const std::vector<ChangeRun>& runs, const RunCosts& costs,
                                      At at) {
    int rows = costs.cells().size().rows;
    std::vector<std::size_t> order;
    std::vector<bool> done(runs.size(), false);
    std::vector<std::size_t> starts = rowStarts(runs, rows);
    std::size_t firstLeft = 0;
    for (std::size_t n = 0; n < runs.size(); ++n) {
        while (done[firstLeft]) ++firstLeft;
        std::size_t best = firstLeft;
        std::size_t bestCost = costs.goingOn(at, runs[firstLeft]);
        if (at.cursor.row) {
            auto [from, to] = nearby(starts, rows, *at.cursor.row, 3, 3);
            for (std::size_t k = std::max(from, firstLeft); k < to; ++k) {
                if (done[k]) continue;
                // No move to another row is cheaper than LF for each row down, or RI.
                int down = runs[k].row - *at.cursor.row;
                std::size_t least = down > 0   ? static_cast<std::size_t>(std::min(down, 3))
                                    : down < 0 ? 2
                                               : 0;
                if (least >= bestCost) continue;
                std::size_t going = costs.goingOn(at, runs[k]);
                if (going < bestCost) {
                    best = k;
                    bestCost = going;
                }
            }
        }
        done[best] = true;
        order.push_back(best);
        at = RunCosts::after(at, runs[best]);
    }
    return order;
}

// Links from the end of one run to the start of another a few rows away, cheapest
// first, each taken where neither end has one yet and no loop closes; the chains
// so made in reading order, or each next the one whose head is cheapest to go on
// with.
std::array<std::vector<std::size_t>, 2> linkedOrders(const std::vector<ChangeRun>& runs, int rows,
                                                     Links& links) {
    // A longer link is no better than going there from anywhere by CUP.
    constexpr std::uint8_t kWorthLinking = 6;
    std::vector<std::size_t> starts = rowStarts(runs, rows);
    // The cost of each link to a run a few rows away, one byte each, in one stretch
    // of `to`s per `from`.
    std::vector<std::uint8_t> costs;
    std::vector<std::size_t> firstTo(runs.size()), costAt(runs.size() + 1);
    for (std::size_t from = 0; from < runs.size(); ++from) {
        auto [first, last] = nearby(starts, rows, runs[from].row, 2, 2);
        firstTo[from] = first;
        costAt[from] = costs.size();
        for (std::size_t to = first; to < last; ++to) {
            std::size_t cost = to == from ? kWorthLinking + 1 : links.cost(from, to);
            costs.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(cost, 255)));
        }
    }
    costAt[runs.size()] = costs.size();
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> next(runs.size(), kNone), previous(runs.size(), kNone);
    std::vector<std::size_t> chain(runs.size());  // towards the head of each run's chain
    for (std::size_t k = 0; k < runs.size(); ++k) chain[k] = k;
    auto headOf = [&](std::size_t k) {
        while (chain[k] != k) k = chain[k] = chain[chain[k]];
        return k;
    };
    for (std::uint8_t cost = 0; cost <= kWorthLinking; ++cost) {
        for (std::size_t from = 0; from < runs.size(); ++from) {
            for (std::size_t i = costAt[from]; i < costAt[from + 1] && next[from] == kNone; ++i) {
                std::size_t to = firstTo[from] + (i - costAt[from]);
                if (costs[i] != cost || previous[to] != kNone || headOf(from) == headOf(to)) {
                    continue;
                }
                next[from] = to;
                previous[to] = from;
                chain[headOf(to)] = headOf(from);
            }
        }
    }
    std::array<std::vector<std::size_t>, 2> orders;
    std::vector<std::size_t> heads;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        if (previous[k] != kNone) continue;
        heads.push_back(k);
        for (std::size_t at = k; at != kNone; at = next[at]) orders[0].push_back(at);
    }
    std::size_t from = runs.size();
    while (!heads.empty()) {
        auto pick = std::min_element(heads.begin(), heads.end(), [&](std::size_t a, std::size_t b) {
            return links.cost(from, a) < links.cost(from, b);
        });
        for (std::size_t at = *pick; at != kNone; at = next[at]) {
            orders[1].push_back(at);
            from = at;
        }
        heads.erase(pick);
    }
    return orders;
}

}  // namespace

std::optional<Rewriting> RunCosts::rewritingFrom(const At& at) const {
    if (!at.penKnown) return std::nullopt;
    return Rewriting{cells_, at.pen};
}

std::size_t RunCosts::goingOn(const At& at, const ChangeRun& run) const {
    int column = run.wholeRow ? wholeRowEntry(at.cursor, run.row) : run.first;
    Way way = planMove(at.cursor, run.row, column, rewritingFrom(at));
    if (run.wholeRow && column > 0) ++way.cost;  // EL 2
    std::size_t colours = 0;
    if (!at.penKnown) {
        colours = kUnknownColours;
    } else if (at.penFree && at.pen.bg == run.in.bg) {
        colours = 0;  // the clear's own colours
    } else if (run.inBlank ? at.pen.bg != run.in.bg : !(at.pen == run.in)) {
        Pen to = run.in;
        if (run.inBlank) {
            to.fg = at.pen.fg;
            to.blink = at.pen.blink;
        }
        colours = sgr_.size(at.pen, to);
    }
    return way.cost + colours;
}

std::size_t RunCosts::ending(const At& at) const {
    std::size_t cost = 0;
    if (shownCursor_) {
        auto [row, column] = *shownCursor_;
        cost += planMove(at.cursor, row, column, rewritingFrom(at)).cost;
    }
    if (at.penKnown) cost += sgr_.size(at.pen, leave_);
    return cost;
}

At RunCosts::after(const At& at, const ChangeRun& run) {
    std::optional<int> column = run.wholeRow ? wholeRowEntry(at.cursor, run.row) : run.exit;
    return At{CursorPlace{run.row, column}, run.out, true};
}

std::size_t RunCosts::orderCost(const std::vector<ChangeRun>& runs,
                                const std::vector<std::size_t>& order, At at) const {
    std::size_t cost = 0;
    for (std::size_t k : order) {
        cost += goingOn(at, runs[k]);
        at = after(at, runs[k]);
    }
    return cost + ending(at);
}

Links::Links(const RunCosts& costs, const std::vector<ChangeRun>& runs, At start)
    : costs_(costs), runs_(runs), start_(start) {
    std::size_t ends = runs.size() + 1;
    if (runs.size() <= kMostRunsToImprove) known_.assign(ends * ends, 0);
}

std::size_t Links::cost(std::size_t from, std::size_t to) {
    std::size_t n = runs_.size();
    std::uint8_t* known = known_.empty() ? nullptr : &known_[from * (n + 1) + to];
    if (known != nullptr && *known > 0) return *known - 1u;
    // The end of a whole row's erase reckoned at its first column.
    At at = start_;
    if (from < n) {
        const ChangeRun& run = runs_[from];
        at = At{CursorPlace{run.row, run.wholeRow ? std::optional<int>(0) : run.exit}, run.out,
                true};
    }
    std::size_t cost = to < n ? costs_.goingOn(at, runs_[to]) : costs_.ending(at);
    if (known != nullptr) *known = static_cast<std::uint8_t>(std::min<std::size_t>(cost, 254) + 1);
    return cost;
}

std::size_t Links::pathCost(const std::vector<std::size_t>& order) {
    std::size_t from = runs_.size(), cost = 0;
    for (std::size_t k : order) {
        cost += this->cost(from, k);
        from = k;
    }
    return cost + this->cost(from, runs_.size());
}

// Or-opt: a stretch of one to eight runs taken out where that saves most and put
// in after one of the few runs that are cheapest to come to it from, or at the
// end, where the move pays as reckoned by the links.
void improveOrder(const std::vector<ChangeRun>& runs, int rows, std::vector<std::size_t>& order,
                  Links& links) {
    std::size_t n = order.size();
    if (n < 3 || n > kMostRunsToImprove) return;
    // The few runs cheapest to come from to each run, among those a few rows away.
    constexpr std::size_t kCandidates = 5;
    std::vector<std::array<std::size_t, kCandidates>> from(n);
    std::vector<std::size_t> starts = rowStarts(runs, rows);
    std::vector<std::pair<std::size_t, std::size_t>> near;  // cost, run
    for (std::size_t to = 0; to < n; ++to) {
        near.clear();
        auto [first, last] = nearby(starts, rows, runs[to].row, 2, 2);
        for (std::size_t k = first; k < last; ++k) {
            if (k != to) near.emplace_back(links.cost(k, to), k);
        }
        std::size_t kept = std::min(kCandidates, near.size());
        std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(kept),
                          near.end());
        from[to].fill(n);
        for (std::size_t c = 0; c < kept; ++c) from[to][c] = near[c].second;
    }
    std::vector<std::size_t> position(n);
    auto place = [&] {
        for (std::size_t p = 0; p < n; ++p) position[order[p]] = p;
    };
    place();
    // The run before position p (n: the start), and the one at p (n: the end).
    auto before = [&](std::size_t p) { return p == 0 ? n : order[p - 1]; };
    auto at = [&](std::size_t p) { return p == n ? n : order[p]; };
    for (int pass = 0; pass < 8; ++pass) {
        bool moved = false;
        for (std::size_t length = 1; length <= 8; ++length) {
            for (std::size_t p = 0; p + length <= n; ++p) {
                std::size_t head = order[p], tail = order[p + length - 1];
                std::size_t a = before(p), b = at(p + length);
                auto saved = static_cast<long>(links.cost(a, head) + links.cost(tail, b)) -
                             static_cast<long>(links.cost(a, b));
                if (saved <= 0) continue;
                // Put in between q - 1 and q, q outside the stretch.
                std::optional<std::size_t> bestQ;
                long bestGain = 0;
                auto consider = [&](std::size_t q) {
                    if (q >= p && q <= p + length) return;
                    std::size_t x = before(q), y = at(q);
                    long added = static_cast<long>(links.cost(x, head) + links.cost(tail, y)) -
                                 static_cast<long>(links.cost(x, y));
                    if (saved - added > bestGain) {
                        bestGain = saved - added;
                        bestQ = q;
                    }
                };
                for (std::size_t k : from[head]) {
                    if (k < n) consider(position[k] + 1);
                }
                consider(n);
                if (!bestQ) continue;
                std::vector<std::size_t> stretch(
                    order.begin() + static_cast<std::ptrdiff_t>(p),
                    order.begin() + static_cast<std::ptrdiff_t>(p + length));
                order.erase(order.begin() + static_cast<std::ptrdiff_t>(p),
                            order.begin() + static_cast<std::ptrdiff_t>(p + length));
                std::size_t q = *bestQ > p ? *bestQ - length : *bestQ;
                order.insert(order.begin() + static_cast<std::ptrdiff_t>(q), stretch.begin(),
                             stretch.end());
                place();
                moved = true;
            }
        }
        if (!moved) break;
    }
}

std::vector<std::size_t> bestOrder(const std::vector<ChangeRun>& runs, const RunCosts& costs,
                                   At start) {
    std::vector<std::size_t> best(runs.size());
    for (std::size_t k = 0; k < runs.size(); ++k) best[k] = k;
    if (runs.size() <= 2 || runs.size() > kMostRunsToOrder) return best;
    int rows = costs.cells().size().rows;
    std::optional<CursorCell> cursor = costs.shownCursor();
    Links links(costs, runs, start);
    std::size_t least = costs.orderCost(runs, best, start);
    // An order, and the same ending with the run that ends nearest before the
    // cursor on its row: ending where the cursor is shown saves its move.
    auto consider = [&](std::vector<std::size_t> order) {
        for (int ending = 0; ending < 2; ++ending) {
            if (ending == 1) {
                auto last = order.end();
                for (auto k = order.begin(); k != order.end() && cursor; ++k) {
                    const ChangeRun& run = runs[*k];
                    if (run.row == cursor->row && run.exit && *run.exit <= cursor->column &&
                        (last == order.end() || *run.exit > *runs[*last].exit)) {
                        last = k;
                    }
                }
                if (last == order.end()) return;
                std::rotate(last, last + 1, order.end());
            }
            std::size_t cost = costs.orderCost(runs, order, start);
            if (cost < least) {
                least = cost;
                best = order;
            }
        }
    };
    std::array<std::vector<std::size_t>, 2> linked = linkedOrders(runs, rows, links);
    for (const std::vector<std::size_t>& order :
         {nearestOrder(runs, costs, start), linked[0], linked[1]}) {
        consider(order);
    }
    std::vector<std::size_t> improved = best;
    improveOrder(runs, rows, improved, links);
    consider(improved);
    return best;
}

}  // namespace platform::posix::render
