// The change row by row, as each way a clear may have reached a row sees it: which
// cells changed, its tail, its runs, what writing over each cell costs, and the
// glyphs, pens and backgrounds it needs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench/floor/costs.hpp"
#include "bench/floor/least_bytes.hpp"
#include "bench/floor/move_floor.hpp"
#include "bench/floor/parts.hpp"

namespace least {

// How a clear reached a row.
enum class RowState : std::uint8_t {
    Cleared,  // all of it: every glyph on it is printed after the clear
    Edge,     // perhaps its tail, where a clear began or ended: the tail counts nothing
    Kept,     // none of it: its tail is written or erased on the row
};
inline constexpr int kRowStates = 3;

struct RowView {
    std::vector<MoveRun> runs;           // its row's, left to right
    std::vector<std::uint8_t> overCost;  // by column
    std::vector<RowGlyph> changedGlyphs;
    std::size_t glyphs = 0;        // the glyph floor's share (with REP, before the runs' ways)
    std::size_t tail = 0;          // changed blanks right of the last changed glyph
    std::vector<int> pens;         // indices into Rows::pens()
    std::vector<int> backgrounds;  // of changed blanks
};

class Rows {
public:
    explicit Rows(const Change& change);

    int count() const { return static_cast<int>(views_.size()); }
    const RowView& view(int row, RowState state) const {
        return views_[static_cast<std::size_t>(row)][static_cast<std::size_t>(state)];
    }
    // States of a row that the moves see alike share a number (0 to 2).
    int movesClass(int row, RowState state) const {
        return classes_[static_cast<std::size_t>(row)][static_cast<std::size_t>(state)];
    }
    // Whether clearing the row changes its runs (some glyph on it stays otherwise).
    bool runsChangeWhenCleared(int row) const {
        return view(row, RowState::Cleared).runs != view(row, RowState::Edge).runs;
    }
    const std::vector<Pen>& pens() const { return pens_; }

private:
    RowView viewOf(const Change& change, int row, RowState state);
    int lookOf(const Cell& cell);
    int penOf(const Cell& cell);

    std::vector<std::array<RowView, kRowStates>> views_;
    std::vector<std::array<int, kRowStates>> classes_;
    // Cells alike share a look: a blank by its background alone.
    std::map<std::tuple<bool, std::string, int, int, bool>, int> looks_;
    std::vector<int> look_;  // by cell of `after`
    std::vector<Pen> pens_;
};

}  // namespace least
