#include "bench/floor/least_bytes.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <string>

#include "bench/floor/clears.hpp"
#include "bench/floor/costs.hpp"
#include "bench/floor/move_floor.hpp"
#include "bench/floor/parts.hpp"
#include "bench/floor/rows.hpp"

namespace least {

namespace {

constexpr std::size_t kFar = std::numeric_limits<std::size_t>::max() / 4;

// Counts the parts for each plan of clears. The moves, the dear part, are reckoned
// once for each arrangement of cells the moves see (states of a row that look
// alike to them share one). With REP the glyphs' groups are reckoned once the
// runs' ways are known, since a group that reaches a run saves that run's way in
// and leaves a way back.
class Counter {
public:
    Counter(const Change& change, const Rows& rows)
        : change_(change), rows_(rows), floor_(change.rows, change.columns) {
        if (change.cursorBefore.row >= 0 && change.cursorBefore.column >= 0) {
            from_ = {change.cursorBefore.row, change.cursorBefore.column};
        }
        if (change.cursorAfter.visible) {
            to_ = Position{change.cursorAfter.row, change.cursorAfter.column};
        }
    }

    // Every part but the moves; with REP the glyphs as if no group saved a way in or
    // left one back, no more than the glyphs and moves come to together.
    Bound withoutMoves(const ClearPlan& plan) const {
        Bound b;
        std::vector<Pen> pens;
        std::vector<int> backgrounds;
        bool anyCleared = false;
        for (int row = 0; row < rows_.count(); ++row) {
            RowState state = plan.rows[static_cast<std::size_t>(row)];
            const RowView& view = rows_.view(row, state);
            anyCleared = anyCleared || state == RowState::Cleared;
            b.glyphs += view.glyphs;
            if (state == RowState::Kept) b.blanks += std::min<std::size_t>(view.tail, 3);
            for (int pen : view.pens) {
                const Pen& p = rows_.pens()[static_cast<std::size_t>(pen)];
                if (std::find(pens.begin(), pens.end(), p) == pens.end()) pens.push_back(p);
            }
            for (int bg : view.backgrounds) {
                if (std::find(backgrounds.begin(), backgrounds.end(), bg) == backgrounds.end()) {
                    backgrounds.push_back(bg);
                }
            }
        }
        if (anyCleared) b.blanks += plan.bytes;
        b.colours = colourFloor(change_.depth, pens, backgrounds, !change_.before.empty());
        return b;
    }

    // `parts` (withoutMoves for `plan`) with the moves, and with REP the glyphs'
    // groups reckoned against the runs' ways.
    // `endsOnce`: the more of that and the same with each run's end leading on to
    // one way only (dearer to reckon, and never less).
    Bound withMoves(const ClearPlan& plan, const Bound& parts, bool endsOnce) {
        return withGroups(
            parts, movesOf(plan, endsOnce),
            [&](int row) -> const RowView& {
                return rows_.view(row, plan.rows[static_cast<std::size_t>(row)]);
            },
            endsOnce);
    }

    // No more than withMoves comes to for any plan that clears the same of the rows
    // whose runs a clear changes: with the same runs, writing over each cell as
    // cheaply as in any state its row may be in can make no way in or back dearer,
    // and the row's state with the fewest changed glyphs has no more to print.
    std::size_t atLeast(const ClearPlan& plan, const Bound& parts) {
        std::string key;
        for (int row = 0; row < rows_.count(); ++row) {
            if (rows_.runsChangeWhenCleared(row)) {
                key += plan.rows[static_cast<std::size_t>(row)] == RowState::Cleared ? '1' : '0';
            }
        }
        auto base = [&](int row) -> const RowView& {
            bool cleared = plan.rows[static_cast<std::size_t>(row)] == RowState::Cleared;
            // Kept rows have the runs of edge rows.
            return rows_.view(row, rows_.runsChangeWhenCleared(row) && cleared ? RowState::Cleared
                                                                               : RowState::Edge);
        };
        auto known = atLeast_.find(key);
        if (known == atLeast_.end()) {
            MoveCells cells;
            for (int row = 0; row < rows_.count(); ++row) {
                bool cleared = plan.rows[static_cast<std::size_t>(row)] == RowState::Cleared;
                bool changes = rows_.runsChangeWhenCleared(row);
                const RowView& view = base(row);
                cells.runs.insert(cells.runs.end(), view.runs.begin(), view.runs.end());
                std::vector<std::uint8_t> over = view.overCost;
                for (int s = 0; s < kRowStates; ++s) {
                    auto state = static_cast<RowState>(s);
                    // The states this row may be in under plans with this key.
                    if (changes && (state == RowState::Cleared) != cleared) continue;
                    const RowView& other = rows_.view(row, state);
                    for (std::size_t c = 0; c < over.size(); ++c)
                        over[c] = std::min(over[c], other.overCost[c]);
                }
                cells.overCost.insert(cells.overCost.end(), over.begin(), over.end());
            }
            known = atLeast_.emplace(key, solved(cells, false)).first;
        }
        return withGroups(parts, known->second, base, false).total();
    }

private:
    struct Moves {
        std::size_t total = 0;
        // The same with each run's end leading on to one way only (no less where
        // the REP groups save no way in).
        std::size_t endsOnce = 0;
        std::vector<RunWays> runs;
    };

    Moves solved(const MoveCells& cells, bool endsOnce) {
        Moves moves;
        std::vector<RunWays> runs;
        moves.total = floor_.least(cells, from_, to_, change_.repeats ? &runs : nullptr);
        if (endsOnce) {
            moves.endsOnce =
                floor_.leastWithEndsOnce(cells, from_, to_, change_.repeats ? &runs : nullptr);
        }
        if (change_.repeats) moves.runs = std::move(runs);
        return moves;
    }

    const Moves& movesOf(const ClearPlan& plan, bool endsOnce) {
        std::string key;
        for (int row = 0; row < rows_.count(); ++row) {
            key += static_cast<char>(
                '0' + rows_.movesClass(row, plan.rows[static_cast<std::size_t>(row)]));
        }
        key += endsOnce ? '+' : '-';
        auto known = exact_.find(key);
        if (known != exact_.end()) return known->second;
        MoveCells cells;
        for (int row = 0; row < rows_.count(); ++row) {
            const RowView& view = rows_.view(row, plan.rows[static_cast<std::size_t>(row)]);
            cells.runs.insert(cells.runs.end(), view.runs.begin(), view.runs.end());
            cells.overCost.insert(cells.overCost.end(), view.overCost.begin(), view.overCost.end());
        }
        return exact_[key] = solved(cells, endsOnce);
    }

    // `parts` with `moves`, and with REP each row's glyphs (as `viewOf` has them) in
    // the groups that come to least with the ways back they leave and the ways in
    // they save. `endsOnce`: the more of that and the same with each run's end
    // leading on to one way only, where a way in a group saves is reckoned at the
    // most it may have cost there: its way from anything but an end (with one way
    // fewer to give ends to, the least sum falls by no more).
    template <typename ViewOf>
    Bound withGroups(Bound parts, const Moves& moves, const ViewOf& viewOf, bool endsOnce) const {
        Bound each = withGroups(parts, moves.total, moves.runs, false, viewOf);
        if (!endsOnce) return each;
        Bound once = withGroups(parts, moves.endsOnce, moves.runs, true, viewOf);
        return once.total() > each.total() ? once : each;
    }

    template <typename ViewOf>
    Bound withGroups(Bound parts, std::size_t moves, const std::vector<RunWays>& runs,
                     bool savedAlone, const ViewOf& viewOf) const {
        parts.moves = moves;
        if (!change_.repeats) return parts;
        parts.glyphs = 0;
        std::size_t backs = 0, saved = 0, first = 0;
        std::vector<RunWays> rowWays;
        for (int row = 0; row < rows_.count(); ++row) {
            const RowView& view = viewOf(row);
            auto begin = runs.begin() + static_cast<std::ptrdiff_t>(first);
            rowWays.assign(begin, begin + static_cast<std::ptrdiff_t>(view.runs.size()));
            if (savedAlone) {
                for (RunWays& ways : rowWays) ways.in = ways.alone;
            }
            first += view.runs.size();
            RepeatedGlyphs g = repeatedGlyphs(view.changedGlyphs, view.runs, &rowWays);
            parts.glyphs += g.glyphs;
            backs += g.backs;
            saved += g.saved;
        }
        parts.moves = parts.moves + backs - saved;
        return parts;
    }

    const Change& change_;
    const Rows& rows_;
    MoveFloor floor_;
    Position from_;
    std::optional<Position> to_;
    std::map<std::string, Moves> exact_, atLeast_;
};

}  // namespace

Bound leastBytes(const Change& change) {
    Rows rows(change);
    Counter counter(change, rows);
    ClearPlan nothing = blanksAsNothing(change.rows);
    Bound best = counter.withMoves(nothing, counter.withoutMoves(nothing), true);

    // The clears: the least over every plan, the plans cheapest without moves
    // first, so that the rest can be passed over once they cannot be less. Once
    // it is no more than the first way, the first holds. Each plan is first
    // reckoned without giving ends once; then the plans that come least are
    // reckoned so, a few at most, until the least found is of one so reckoned:
    // whatever is left at its first reckoning is no more than it would be.
    std::vector<ClearPlan> plans = clearPlans(change.rows);
    std::vector<Bound> parts;
    for (const ClearPlan& plan : plans) parts.push_back(counter.withoutMoves(plan));
    std::vector<std::size_t> order(plans.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return parts[a].total() < parts[b].total();
    });
    // Each plan's bound so far: no more than its least.
    std::vector<Bound> known = parts;
    std::vector<bool> endsOnce(plans.size(), false);
    std::optional<std::size_t> second;  // the plan whose bound is least
    for (std::size_t k : order) {
        std::size_t least = second ? known[*second].total() : kFar;
        if (least <= best.total() || parts[k].total() >= least) break;
        if (second) {
            std::size_t atLeast = counter.atLeast(plans[k], parts[k]);
            if (atLeast >= least) {
                known[k].moves += atLeast - parts[k].total();
                continue;
            }
        }
        known[k] = counter.withMoves(plans[k], parts[k], false);
        if (known[k].total() < least) second = k;
    }
    constexpr int kMostReckonedAgain = 16;
    for (int again = 0; second && again < kMostReckonedAgain; ++again) {
        std::size_t least = *second;
        for (std::size_t k = 0; k < plans.size(); ++k) {
            if (known[k].total() < known[least].total()) least = k;
        }
        if (endsOnce[least]) break;
        known[least] = counter.withMoves(plans[least], parts[least], true);
        endsOnce[least] = true;
        second = least;
    }
    if (second) {
        for (std::size_t k = 0; k < plans.size(); ++k) {
            if (known[k].total() < known[*second].total()) second = k;
        }
        if (known[*second].total() > best.total()) best = known[*second];
    }

    best.cursor = cursorFloor(change.cursorBefore, change.cursorAfter);
    best.bells = static_cast<std::size_t>(change.bells);
    return best;
}

int pcColourOfIndex(int index) {
    for (int pc = 0; pc < 16; ++pc) {
        if (ansiIndex(pc) == index || paletteIndex(pc) == index) return pc;
    }
    return -1;
}

int pcColourOfRgb(std::uint32_t rgb) {
    auto found = std::find(kVga.begin(), kVga.end(), rgb);
    return found == kVga.end() ? -1 : static_cast<int>(found - kVga.begin());
}

}  // namespace least
