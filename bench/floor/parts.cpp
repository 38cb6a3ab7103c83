#include "bench/floor/parts.hpp"

#include <algorithm>
#include <limits>
#include <optional>

namespace least {

std::size_t printedGlyphs(const std::vector<RowGlyph>& row) {
    std::size_t total = 0;
    for (const RowGlyph& g : row) total += g.bytes;
    return total;
}

namespace {

// The way back after a group's cells from `from` to `last` (a run's last cell):
// `back` but for a carriage return's, or the carriage return and a CSI over them.
std::size_t leadBack(std::size_t back, int from, int last) {
    return std::max<std::size_t>(1, std::min(back, 1 + csi(last + 1 - from)));
}

}  // namespace

RepeatedGlyphs repeatedGlyphs(const std::vector<RowGlyph>& row, const std::vector<MoveRun>& runs,
                              const std::vector<RunWays>* ways) {
    RepeatedGlyphs total;
    std::vector<bool> done(row.size(), false);
    std::vector<const RowGlyph*> look;
    struct Best {
        long cost = 0;
        RepeatedGlyphs parts;
    };
    std::vector<Best> best;
    auto waysOf = [&](int run) -> const RunWays& { return (*ways)[static_cast<std::size_t>(run)]; };
    // Whether a REP may run on from a run into the next of its glyph.
    auto reaches = [&](int k) {
        const MoveRun& run = runs[static_cast<std::size_t>(k)];
        return run.alike > 0 && run.landing >= 0 &&
               runs[static_cast<std::size_t>(k + run.alike)].first <= run.reach;
    };
    for (std::size_t start = 0; start < row.size(); ++start) {
        if (done[start]) continue;
        // One look's glyphs, left to right.
        look.clear();
        for (std::size_t k = start; k < row.size(); ++k) {
            if (row[k].look != row[start].look) continue;
            look.push_back(&row[k]);
            done[k] = true;
        }
        // best[j]: the least for the first j of them. The j-th printed on its own,
        // or last in a group from the i-th. Extended leftwards over a run's start,
        // the run it starts is reached by the REP (its way in saved), and the run
        // before it left with a way back to its landing: into the group's last run,
        // from where the REP ended among its cells if it did; where the group begins
        // inside its first run, perhaps from a stop before it.
        std::size_t n = look.size(), bytes = row[start].bytes;
        best.assign(n + 1, Best{});
        for (std::size_t j = 1; j <= n; ++j) {
            Best& b = best[j];
            b = best[j - 1];
            b.cost += static_cast<long>(bytes);
            b.parts.glyphs += bytes;
            bool endsInside = j < n && look[j]->run == look[j - 1]->run;
            std::size_t rest = 0, saved = 0;
            // The way back from the group's first run, and that run's last cell.
            std::optional<std::size_t> lead;
            int leadLast = 0;
            for (std::size_t i = j - 1; i >= 1; --i) {
                const RowGlyph& first = *look[i - 1];
                const RowGlyph& next = *look[i];
                if (first.run != next.run && !reaches(first.run)) break;
                if (ways && first.run != next.run) {
                    // The run the group leaves behind it is covered from its first cell.
                    if (lead) rest += leadBack(*lead, next.column, leadLast);
                    const RunWays& from = waysOf(first.run);
                    lead = lead || !endsInside ? from.back
                                               : from.backInside[static_cast<std::size_t>(
                                                     look[j - 1]->column - next.column)];
                    leadLast = first.column;
                    saved += waysOf(next.run).in;
                }
                std::size_t backs = rest;
                if (lead) {
                    std::size_t way = leadBack(*lead, first.column, leadLast);
                    if (i >= 2 && look[i - 2]->run == first.run) {
                        const std::vector<std::uint8_t>& before = waysOf(first.run).fromBefore;
                        std::size_t fromStop =
                            before[static_cast<std::size_t>(leadLast - first.column)];
                        way = std::min(way, std::max<std::size_t>(1, fromStop));
                    }
                    backs += way;
                }
                std::size_t glyphs = bytes + csi(look[j - 1]->column - first.column);
                long cost =
                    best[i - 1].cost + static_cast<long>(glyphs + backs) - static_cast<long>(saved);
                if (cost < b.cost) {
                    b.cost = cost;
                    b.parts = best[i - 1].parts;
                    b.parts.glyphs += glyphs;
                    b.parts.backs += backs;
                    b.parts.saved += saved;
                }
            }
        }
        total.glyphs += best[n].parts.glyphs;
        total.backs += best[n].parts.backs;
        total.saved += best[n].parts.saved;
    }
    return total;
}

std::size_t colourFloor(ColourDepth depth, std::vector<Pen> pens,
                        const std::vector<int>& backgrounds, bool known) {
    for (int bg : backgrounds) {
        if (std::none_of(pens.begin(), pens.end(), [&](const Pen& p) { return p.bg == bg; })) {
            pens.push_back(Pen{-1, bg, false, true});
        }
    }
    if (pens.empty()) return 0;
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::size_t sum = 0, mostIn = 0, leastExtraForReset = kNone;
    for (const Pen& to : pens) {
        std::size_t reset = sgr(depth, nullptr, to);
        std::size_t in = known ? kNone : reset;
        for (const Pen& from : pens) {
            if (!(from == to)) in = std::min(in, sgr(depth, &from, to));
        }
        if (in == kNone) in = 0;  // the only pen, standing already
        sum += in;
        mostIn = std::max(mostIn, in);
        leastExtraForReset = std::min(leastExtraForReset, reset - in);
    }
    return known ? sum - mostIn : sum + leastExtraForReset;
}

std::size_t cursorFloor(const Cursor& before, const Cursor& after) {
    std::size_t bytes = 0;
    if (after.visible) {
        if (!before.visible) bytes += 6;              // ESC [ ? 2 5 h
        if (before.shape != after.shape) bytes += 5;  // ESC [ n SP q
    } else if (before.visible) {
        bytes += 6;  // ESC [ ? 2 5 l
    }
    return bytes;
}

}  // namespace least
