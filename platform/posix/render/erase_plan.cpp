/*
 * Weighs, in bytes, whether clearing or erasing makes a frame shorter than writing its blanks.
 * ClearPlan sets the wanted cells against the shown ones and offers clears for a caller to try,
 * while the free functions decide about single rows and runs of blanks. The answers are reckonings
 * only: nothing here writes output or changes a cell, so whoever acts on one must also record what
 * the terminal then shows.
 */
#include "platform/posix/render/erase_plan.hpp"

#include <algorithm>

#include "platform/posix/render/cursor_moves.hpp"
#include "platform/posix/render/sequences.hpp"

namespace platform::posix::render {

namespace {

// A frame smaller than this cannot be beaten by clearing the screen and drawing it
// all again, so that is not even tried.
constexpr std::size_t kClearWorthTrying = 16;
// More changed blanks than this at a run's end are erased rather than written.
constexpr int kMostBlanksWritten = 3;

}  // namespace

// Keeps references, so the first four arguments must outlive the plan. `nothingKnown_` is settled
// here and does not follow later changes to the shown cells. On a tie between backgrounds the
// lowest index wins, as max_element returns the first.
ClearPlan::ClearPlan(const TerminalTraits& traits, const Layout& layout, const Wanted& wanted,
                     const Shown& shown, const std::array<int, 8>& backgrounds)
    : traits_(traits),
      layout_(layout),
      wanted_(wanted),
      shown_(shown),
      nothingKnown_(std::none_of(shown.cells.begin(), shown.cells.end(),
                                 [](const TermCell& cell) { return cell.known; })),
      commonest_(static_cast<std::uint8_t>(
          std::max_element(backgrounds.begin(), backgrounds.end()) - backgrounds.begin())) {}

std::vector<Clear> ClearPlan::wholeClears(std::optional<std::size_t> shortest) const {
    if (!traits_.erasesInColour || (shortest && *shortest <= kClearWorthTrying)) return {};
    // The estimate leaves out moves, pens and blanks, so it is a lower bound: when even that
    // reaches `shortest`, no whole clear can win. Without a `shortest` there is nothing to beat,
    // and the clears are offered unmeasured.
    if (shortest && glyphBytesAfterClear() >= *shortest) return {};
    std::vector<Clear> clears{Clear{wanted_.border, std::nullopt}};
    if (commonest_ != wanted_.border) clears.push_back(Clear{commonest_, std::nullopt});
    return clears;
}

std::optional<Clear> ClearPlan::clearAbove(std::size_t shortest) const {
    // ED 1 erases from the terminal's own top left corner, so the screen has to begin there.
    if (!traits_.erasesInColour || nothingKnown_ || layout_.top != 0 || layout_.left != 0 ||
        shortest <= kClearWorthTrying) {
        return std::nullopt;
    }
    int rows = rowsWorthClearing(commonest_);
    if (rows == 0) return std::nullopt;
    return Clear{commonest_, layout_.top + rows};
}

// The clear itself, and each run of one glyph printed once and repeated where the
// terminal repeats it.
std::size_t ClearPlan::glyphBytesAfterClear() const {
    std::size_t bytes = kEraseBelow.size();
    for (int row = 0; row < layout_.rows; ++row) {
        const TermCell* cells = &wanted_.cells[static_cast<std::size_t>(row * console::kColumns)];
        for (int column = 0; column < console::kColumns;) {
            int end = column + 1;
            while (end < console::kColumns && cells[end].ch == cells[column].ch &&
                   cells[end].pen == cells[column].pen) {
                ++end;
            }
            if (!isBlankGlyph(traits_.charset, cells[column].ch)) {
                std::string_view glyph = glyphOf(traits_.charset, cells[column].ch);
                bytes +=
                    glyphRun(end - column, glyph.size(), mayRepeat(traits_.repeats, glyph)).bytes;
            }
            column = end;
        }
    }
    return bytes;
}

// Each row's runs of changed blanks (up to five bytes each, an erase and a move)
// against the glyphs that would have to be printed again.
int ClearPlan::rowsWorthClearing(std::uint8_t bg) const {
    constexpr long kClearAndMove = 8;
    long gain = 0, best = kClearAndMove;
    int rows = 0;
    // Stops one row short of the bottom, since the clear needs a row below the cleared ones to
    // stop on.
    for (int row = 0; row + 1 < layout_.rows; ++row) {
        int changedBlanks = 0;
        // Goes one column past the end, where nothing counts as a changed blank, so that a run
        // touching the row's end is added too.
        for (int column = 0; column <= console::kColumns; ++column) {
            bool changedBlank = false;
            if (column < console::kColumns) {
                std::size_t i = static_cast<std::size_t>(row * console::kColumns + column);
                const TermCell& want = wanted_.cells[i];
                bool blank = isBlankGlyph(traits_.charset, want.ch);
                bool same = looksSame(traits_.charset, shown_.cells[i], want);
                changedBlank = blank && want.pen.bg == bg && !same;
                // Already right, but the clear would wipe it: a glyph, or a blank of another
                // background, has to be written again.
                if (same && !(blank && want.pen.bg == bg)) {
                    gain -= static_cast<long>(blank ? 1 : glyphOf(traits_.charset, want.ch).size());
                }
            }
            if (changedBlank) {
                ++changedBlanks;
            } else {
                gain += std::min(changedBlanks, 5);
                changedBlanks = 0;
            }
        }
        // The best total counts, not the last: rows gaining 6, 5 and -4 add up to 6, 11 and 7, so
        // two rows are cleared.
        if (gain > best) {
            best = gain;
            rows = row + 1;
        }
    }
    return rows;
}

bool clearsFromHome(std::size_t wayHome, std::size_t onFromHome, std::size_t onFromHere) {
    return wayHome + kEraseBelow.size() + onFromHome < kEraseScreen.size() + onFromHere;
}

bool erasesWholeRow(const Cells& cells, int row) {
    TermCell first = cells.wantAt(row, 0);
    if (!cells.isBlank(first.ch)) return false;
    for (int column = 1; column < cells.size().columns; column = cells.nextColumn(row, column)) {
        TermCell want = cells.wantAt(row, column);
        if (!cells.isBlank(want.ch) || want.pen.bg != first.pen.bg) return false;
    }
    return true;
}

// The 1 is the byte EL 2 has over EL. From column 12 of the row itself, a one-byte CR ties with
// staying put, 1 against 0 + 1, and the first column is taken. An unknown column counts as the
// first.
int wholeRowEntry(CursorPlace at, int row) {
    auto cost = [&](int column) { return planMove(at, row, column).cost; };
    int column = std::max(at.column.value_or(0), 0);
    return column == 0 || cost(0) <= cost(column) + 1 ? 0 : column;
}

int runStart(const Cells& cells, bool erasesInColour, int row, int column) {
    TermCell first = cells.wantAt(row, column);
    if (!erasesInColour || !cells.isBlank(first.ch)) return column;
    for (int c = 0; c < column; ++c) {
        TermCell want = cells.wantAt(row, c);
        if (!cells.isBlank(want.ch) || want.pen.bg != first.pen.bg || cells.changed(row, c)) {
            return column;
        }
    }
    return 0;
}

// As it is from another row: CHA and EL 1 against CR, then spaces, or ECH and CHA.
std::optional<int> erasesLeftUpTo(const Cells& cells, int row, int end) {
    std::uint8_t bg = cells.wantAt(row, 0).pen.bg;
    int glyph = 0;
    while (glyph < end && cells.isBlank(cells.wantAt(row, glyph).ch) &&
           cells.wantAt(row, glyph).pen.bg == bg) {
        ++glyph;
    }
    if (glyph >= end) return std::nullopt;
    TermCell at = cells.wantAt(row, glyph);
    // EL 1 erases the cell under the cursor as well, in the same colour, so the glyph has to be on
    // that background and is written afterwards.
    if (cells.isBlank(at.ch) || at.pen.bg != bg) return std::nullopt;
    std::size_t toGlyph = csiSize(glyph + 1);
    // For a glyph at column 20, CHA and EL 1 take 5 + 4 = 9 bytes, against a CR and the shorter of
    // 20 spaces or ECH and CHA, 1 + 10 = 11.
    std::size_t otherwise =
        1 + std::min<std::size_t>(static_cast<std::size_t>(glyph), csiSize(glyph) + toGlyph);
    if (toGlyph + kEraseToRowStart.size() >= otherwise) return std::nullopt;
    return glyph;
}

bool erasesTail(bool erasesInColour, int blanks) {
    return erasesInColour && blanks > kMostBlanksWritten;
}

// Ties keep the way tried first: spaces, then EL, then ECH. Five blanks ending a row with nothing
// to come after take 5 bytes as spaces, 3 by EL and 4 by ECH, so EL is chosen.
Blanking blankingFor(const BlankRun& run) {
    GlyphRun spaces = glyphRun(run.count, 1, run.repeatsSpace);
    Blanking way = spaces.repeated ? Blanking::RepeatedSpace : Blanking::Spaces;
    std::size_t best = spaces.bytes + run.between;
    if (run.erasesInColour) {
        if (run.reachesRowEnd && kEraseToRowEnd.size() + run.overErased < best) {
            way = Blanking::El;
            best = kEraseToRowEnd.size() + run.overErased;
        }
        if (csiSize(run.count) + run.overErased < best) way = Blanking::Ech;
    }
    return way;
}

}  // namespace platform::posix::render
