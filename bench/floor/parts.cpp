#include "bench/floor/parts.hpp"

#include <algorithm>
#include <limits>

namespace least {

std::size_t glyphFloor(const std::vector<Printed>& row, bool repeats) {
    std::size_t total = 0;
    if (!repeats) {
        for (const Printed& p : row) total += p.bytes;
        return total;
    }
    // With REP, a glyph's cells anywhere on the row may share prints.
    struct Group {
        int look;
        std::size_t bytes, count;
    };
    std::vector<Group> groups;
    for (const Printed& p : row) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group& g) { return g.look == p.look; });
        if (group == groups.end()) {
            groups.push_back({p.look, p.bytes, 1});
        } else {
            ++group->count;
        }
    }
    for (const Group& g : groups) total += repeated(g.count, g.bytes);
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
