/*
 * Keeps two pictures of the terminal, what it is taken to show and what the model wants, and finds
 * where they differ. Wanted::take() copies the model into one; Cells lays it over the terminal
 * with the border around it, looks for changed columns and prices writing unchanged ones again.
 * The mark functions record in Shown what output has done, so they have to match the bytes sent,
 * or the next comparison starts from a false picture.
 */
#include "platform/posix/render/cells.hpp"

#include <algorithm>

#include "console/cp437.hpp"
#include "platform/posix/render/sequences.hpp"

namespace platform::posix::render {

constexpr std::array<std::array<bool, 256>, 2> kBlankGlyphs = [] {
    std::array<std::array<bool, 256>, 2> blank{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        blank[0][byte] = console::kCp437ToUnicode[byte] == u' ';
        blank[1][byte] = console::kCp437ToAscii[byte] == ' ';
    }
    return blank;
}();

// Default cells have `known` false, which looksSame() never accepts, so they count as changed
// afterwards; an empty border colour differs from any wanted one in the same way. With no cursor
// row, planMove() falls back on an absolute position.
void Shown::forgetContents() {
    for (TermCell& cell : cells) cell = TermCell{};
    for (auto& sides : border) sides.fill(std::nullopt);
    cursor = {};
}

std::array<int, 8> Wanted::take(const console::Screen& screen, int rowsShown) {
    border = static_cast<std::uint8_t>(screen.colours().border & 15);
    std::array<int, 8> backgrounds{};
    for (int row = 0; row < console::kRows; ++row) {
        for (int column = 0; column < console::kColumns; ++column) {
            const console::Cell& cell = screen.cellAt(row + 1, column + 1);
            Pen pen{static_cast<std::uint8_t>(cell.fg & 15), static_cast<std::uint8_t>(cell.bg & 7),
                    cell.blink};
            cells[static_cast<std::size_t>(row * console::kColumns + column)] =
                TermCell{cell.ch, pen, true};
            // All rows are copied, but only the first `rowsShown` are counted.
            if (row < rowsShown) ++backgrounds[pen.bg];
        }
    }
    return backgrounds;
}

// Foreground values from 16 up mean blinking: 20 gives colour 4 (20 & 15) with blink on.
Pen Wanted::penOfNextWrite(const console::Screen& screen) {
    const console::ColourState& colours = screen.colours();
    return Pen{static_cast<std::uint8_t>(colours.foreground & 15),
               static_cast<std::uint8_t>(colours.background & 7), colours.foreground >= 16};
}

std::string_view glyphOf(Charset charset, char ch) {
    auto byte = static_cast<unsigned char>(ch);
    if (charset == Charset::Ascii) return console::kCp437ToAscii.substr(byte, 1);
    return console::utf8Of(ch);
}

bool mayRepeat(Repeats repeats, std::string_view glyph) {
    return repeats == Repeats::All || (repeats == Repeats::Ascii && glyph.size() == 1);
}

GlyphRun glyphRun(int count, std::size_t bytes, bool repeats) {
    std::size_t each = bytes * static_cast<std::size_t>(count);
    if (!repeats || count < 2) return {false, each};
    // One copy is printed, so REP is asked for count - 1 more: ten glyphs of 3 bytes take 30
    // bytes, against 3 plus the 4 of ESC [ 9 b. A tie goes to plain printing.
    std::size_t repeated = bytes + csiSize(count - 1);
    return repeated < each ? GlyphRun{true, repeated} : GlyphRun{false, each};
}

int Cells::nextChanged(int row, int from, int limit) const {
    int column = from;
    // Compared before adding one, as the default limit is the largest int and would overflow. The
    // column at `limit` is still looked at.
    int end = limit < size_.columns ? limit + 1 : size_.columns;
    while (column < end) {
        if (!inScreen(row, column)) {
            // A side of the border is all right or all wrong.
            int side = sideOf(row, column);
            if (shown_.border[static_cast<std::size_t>(row)][side] != wanted_.border) return column;
            column = sideEnd(row, side);
            continue;
        }
        if (changed(row, column)) return column;
        ++column;
    }
    return size_.columns;
}

int Cells::endOfChange(int row, int column) const {
    while (column < size_.columns && changed(row, column)) column = nextColumn(row, column);
    return column;
}

std::size_t Cells::rewriteCost(int row, int from, int to, std::size_t limit, Pen pen) const {
    std::size_t bytes = 0;
    for (int column = from; column < to; ++column) {
        TermCell shown = shownAt(row, column);
        TermCell want = wantAt(row, column);
        if (!looksSame(charset_, shown, want)) return kNever;
        // A cell can be written again only if `pen` leaves it looking as it does; for a blank just
        // the background has to match.
        bool fits = isBlank(want.ch) ? pen.bg == want.pen.bg : pen == want.pen;
        if (!fits) return kNever;
        bytes += glyph(want.ch).size();
        if (bytes > limit) return kNever;
    }
    return bytes;
}

void Cells::markGlyph(int row, int column, TermCell cell) {
    if (inScreen(row, column)) shown_.cells[screenIndex(row, column)] = cell;
}

void Cells::markBlanks(int row, int from, int to, Pen pen) {
    for (int column = std::max(from, layout_.left);
         column < std::min(to, layout_.left + console::kColumns) && rowHasScreen(row); ++column) {
        shown_.cells[screenIndex(row, column)] = TermCell{' ', pen, true};
    }
    auto& border = shown_.border[static_cast<std::size_t>(row)];
    auto mark = [&](int side, int first, int end) {
        if (first >= end) return;
        // One colour stands for the whole side, so it is known only when [from, to) covers the
        // side: with the screen at column 10, blanks over [4, 20) leave the left side unknown and
        // set cells 10 to 19.
        if (from <= first && to >= end) {
            border[side] = pen.bg;
        } else if (from < end && to > first) {
            border[side] = std::nullopt;  // partly painted: drawn again next time
        }
    };
    if (rowHasScreen(row)) {
        mark(0, 0, layout_.left);
        mark(1, layout_.left + console::kColumns, size_.columns);
    } else {
        mark(0, 0, size_.columns);
    }
}

void Cells::markCleared(std::uint8_t bg, std::optional<int> stopRow) {
    const TermCell blank{' ', Pen{7, bg, false}, true};
    int rows = stopRow.value_or(size_.rows);
    for (int row = 0; row < rows; ++row) {
        shown_.border[static_cast<std::size_t>(row)].fill(bg);
        if (!rowHasScreen(row)) continue;
        for (int column = 0; column < console::kColumns; ++column) {
            shown_.cells[screenIndex(row, layout_.left + column)] = blank;
        }
    }
    if (stopRow) {
        // Its first cell too: of the screen, or of a border side then no longer all
        // of one colour.
        auto& sides = shown_.border[static_cast<std::size_t>(*stopRow)];
        if (layout_.left == 0) {
            shown_.cells[screenIndex(*stopRow, 0)] = blank;
        } else if (sides[0] != bg) {
            // A side already in `bg` keeps its colour, as the cleared cell matches the rest.
            sides[0] = std::nullopt;
        }
    }
}

}  // namespace platform::posix::render
