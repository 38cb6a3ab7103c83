// The least bytes a renderer must send: changes small enough to work out by hand,
// part by part, and the real renderer never sending less than the floor for the
// same change, read back through a terminal emulator.
#include "bench/floor/least_bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/floor/costs.hpp"
#include "console/cp437.hpp"
#include "console/screen.hpp"
#include "platform/posix/renderer.hpp"
#include "tests/param_names.hpp"
#include "tests/scripts/screen_scripts.hpp"
#include "tests/unit/posix_emulator.hpp"

namespace {

using least::Bound;
using least::Change;
using least::ColourDepth;
using least::Cursor;
using platform::posix::Charset;
using platform::posix::Renderer;
using platform::posix::Repeats;
using platform::posix::TerminalTraits;

// --- hand-worked changes ---

// An 80x25 terminal known to show blanks on black, the cursor hidden at `cursor`.
Change blankScreen(Cursor cursor = {0, 0, false, -1}) {
    Change change;
    change.before.assign(80 * 25, least::Cell{" ", 7, 0, false});
    change.after = change.before;
    change.cursorBefore = cursor;
    change.cursorAfter = {cursor.row, cursor.column, false, cursor.shape};
    return change;
}

void put(Change& change, int row, int column, std::string glyph, int fg = 7, int bg = 0) {
    change.after[static_cast<std::size_t>(row * change.columns + column)] =
        least::Cell{std::move(glyph), fg, bg, false};
}

// One glyph on blanks that stay, from the cursor at `from`: its byte and the way
// there (the pen it needs may be standing already).
struct WayCase {
    const char* name;
    Cursor from;
    int row, column;
    std::size_t moves;
};

class LeastBytesOfOneGlyph : public ::testing::TestWithParam<WayCase> {};

TEST_P(LeastBytesOfOneGlyph, IsItsByteAndTheShortestWayThere) {
    Change change = blankScreen(GetParam().from);
    put(change, GetParam().row, GetParam().column, "A");
    Bound b = least::leastBytes(change);
    EXPECT_EQ(b.glyphs, 1u);
    EXPECT_EQ(b.moves, GetParam().moves);
    EXPECT_EQ(b.total(), 1 + GetParam().moves);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LeastBytesOfOneGlyph,
    ::testing::Values(
        // CUF 5 (ESC [ 5 C) or CHA 6 (ESC [ 6 G), 4 bytes, beat CUP (ESC [ ; 6 H, 5)
        // and writing the five blanks again (5).
        WayCase{"FiveColumnsOn", {0, 0}, 0, 5, 4},
        // Writing the two blanks at columns 3 and 4 again: 2 bytes, less than CUF 2.
        WayCase{"TwoColumnsOn", {0, 3}, 0, 5, 2},
        // BS.
        WayCase{"AColumnBack", {2, 10}, 2, 9, 1},
        // CR.
        WayCase{"ToTheRowsStart", {2, 40}, 2, 0, 1},
        // LF.
        WayCase{"ARowDown", {2, 10}, 3, 10, 1},
        // RI (ESC M).
        WayCase{"ARowUp", {2, 10}, 1, 10, 2},
        // CR and LF, or NEL (ESC E).
        WayCase{"AtTheNextRowsStart", {2, 10}, 3, 0, 2},
        // Three LFs: 3 bytes, less than CUD 3 (ESC [ 3 B, 4).
        WayCase{"ThreeRowsDown", {2, 10}, 5, 10, 3},
        // CUD 10 (ESC [ 1 0 B) or VPA 13 (ESC [ 1 3 d): 5 bytes; CUP takes 8.
        WayCase{"TenRowsDown", {2, 10}, 12, 10, 5},
        // CUP (ESC [ 2 1 ; 6 1 H): 8 bytes; VPA and CHA, or CUD and CUF, take 10.
        WayCase{"FarOff", {2, 10}, 20, 60, 8},
        // Nothing known of where the cursor stands: CUP (ESC [ 5 ; 9 H), 6 bytes.
        WayCase{"FromNowhere", {}, 4, 8, 6}),
    testing_support::byName);

// Every cell blanked: counting blanks as nothing gives 0; by clears, each of the 25
// rows keeps a tail of 80 changed blanks (3 bytes each: 75), or all rows go by one
// ED from the top left corner, 3 bytes. The larger way holds.
TEST(LeastBytesOfBlanks, AScreenBlankedIsOneErase) {
    Change change = blankScreen();
    for (auto& cell : change.before) cell.glyph = "x";
    Bound b = least::leastBytes(change);
    EXPECT_EQ(b.blanks, 3u);
    EXPECT_EQ(b.total(), 3u);
}

// One row's end blanked: its tail of 70 blanks is EL or ECH, 3 bytes; a clear of
// that row alone would take ED 1 and ED 0, 7 bytes, and its glyphs printed again.
TEST(LeastBytesOfBlanks, ARowsEndBlankedIsOneErase) {
    Change change = blankScreen({3, 10});
    for (int c = 0; c < 80; ++c) change.before[3 * 80 + c].glyph = "x";
    for (int c = 0; c < 10; ++c) put(change, 3, c, "x");
    Bound b = least::leastBytes(change);
    EXPECT_EQ(b.blanks, 3u);
    EXPECT_EQ(b.total(), 3u);
}

// Passing over a tail costs nothing: its blanks are paid for already. Row 1 keeps
// only its first glyph, changed, of a row of them; row 2 gains one in its last
// column; rows 3 to 6 are blanked. Blanks as nothing: the glyphs (2) and the way to
// the second, CUF 78 and LF or LF and CHA 80 (6), 8. By clears, the least is ED 0
// from row 3 (3 bytes) and row 1's tail (3): then the way from the first glyph past
// the tail and down is one LF, 9. (Erasing row 1's tail by the clear as well would
// make that way 6 again.)
TEST(LeastBytesOfBlanks, ATailIsPassedOverForNothing) {
    Change change = blankScreen();
    for (int c = 0; c < 80; ++c) {
        for (int row : {0, 2, 3, 4, 5})
            change.before[static_cast<std::size_t>(row * 80 + c)].glyph = "x";
    }
    put(change, 0, 0, "A");
    put(change, 1, 79, "B");
    Bound b = least::leastBytes(change);
    EXPECT_EQ(b.glyphs, 2u);
    EXPECT_EQ(b.moves, 1u);
    EXPECT_EQ(b.blanks, 6u);
    EXPECT_EQ(b.total(), 9u);
}

// A print run may stop inside a run and leave the rest of it to a print run come
// to from elsewhere; the stop is charged the way back, but never more than a loop
// (2 bytes). Ten glyphs from the cursor on row 1, one more below the sixth: the
// ten cost no way; the one below is one LF from the stop after the fifth, which is
// charged 2 (the way back into the sixth from anywhere else is 3: RI and BS from
// the one below, or BS and RI): 3.
TEST(LeastBytesOfMoves, AStopInsideARunCostsNoMoreThanALoop) {
    Change change = blankScreen();
    for (int c = 0; c < 10; ++c) put(change, 0, c, "x");
    put(change, 1, 5, "y");
    Bound b = least::leastBytes(change);
    EXPECT_EQ(b.glyphs, 11u);
    EXPECT_EQ(b.moves, 3u);
}

// A run's end leads on to one way only. Three glyphs in a column from row 1, the
// cursor at the top left corner: the way into each is least from the end of
// another (LF and BS down, RI and BS up: 2, 2 and 3), but one end cannot lead to
// both of the others. The least is CUF 5 to the top one (4), then LF and BS to each
// below it: 8.
TEST(LeastBytesOfMoves, EachEndLeadsOnToOneWay) {
    Change change = blankScreen();
    put(change, 0, 5, "C");
    put(change, 1, 5, "A");
    put(change, 2, 5, "B");
    for (bool repeats : {false, true}) {
        change.repeats = repeats;
        Bound b = least::leastBytes(change);
        EXPECT_EQ(b.glyphs, 3u) << repeats;
        EXPECT_EQ(b.moves, 8u) << repeats;
    }
}

// A row of alike glyphs printed from its first cell, where the cursor stands.
struct RepeatCase {
    const char* name;
    std::string glyph;
    int count;
    bool repeats;
    std::size_t glyphs;
};

class LeastBytesOfAlikeGlyphs : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(LeastBytesOfAlikeGlyphs, TakeAPrintAndARepWhereThatIsLess) {
    Change change = blankScreen();
    change.repeats = GetParam().repeats;
    for (int c = 0; c < GetParam().count; ++c) put(change, 0, c, GetParam().glyph);
    Bound b = least::leastBytes(change);
    EXPECT_EQ(b.glyphs, GetParam().glyphs);
    EXPECT_EQ(b.total(), GetParam().glyphs);
}

INSTANTIATE_TEST_SUITE_P(Glyphs, LeastBytesOfAlikeGlyphs,
                         ::testing::Values(
                             // A print and REP 9 (ESC [ 9 b): 5 bytes.
                             RepeatCase{"TenWithRep", "x", 10, true, 5},
                             RepeatCase{"TenWithoutRep", "x", 10, false, 10},
                             // A three-byte glyph twice: a REP (ESC [ b) costs what printing it
                             // again does, 3 bytes.
                             RepeatCase{"TwoFrameLinesWithRep", "\u2550", 2, true, 6}),
                         testing_support::byName);

// One row of glyphs with REP, from its first cell, where the cursor stands, on
// blanks that stay: `row` as it should show (x, F a full block and S a shade, three
// bytes each, a space a blank), `kept` marking with = the cells that show it
// already.
struct RepeatRowCase {
    const char* name;
    std::string_view row, kept;
    std::size_t glyphs, moves;
};

class LeastBytesOfARowWithRep : public ::testing::TestWithParam<RepeatRowCase> {};

TEST_P(LeastBytesOfARowWithRep, CountsRunsOfNeighbouringCells) {
    Change change = blankScreen();
    change.repeats = true;
    for (std::size_t c = 0; c < GetParam().row.size(); ++c) {
        char symbol = GetParam().row[c];
        std::string glyph = symbol == 'F'   ? "\u2588"
                            : symbol == 'S' ? "\u2592"
                                            : std::string(1, symbol);
        put(change, 0, static_cast<int>(c), glyph);
        if (c < GetParam().kept.size() && GetParam().kept[c] == '=') {
            change.before[c] = change.after[c];
        }
    }
    Bound b = least::leastBytes(change);
    EXPECT_EQ(b.glyphs, GetParam().glyphs);
    EXPECT_EQ(b.moves, GetParam().moves);
    EXPECT_EQ(b.total(), GetParam().glyphs + GetParam().moves);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LeastBytesOfARowWithRep,
    ::testing::Values(
        // Two runs of ten: each a print and REP 9 (5 bytes), the blank between passed
        // over by writing it again (1). A REP running on over the blank into the
        // second run comes to as much: a print and REP 20 (6), and the way back to
        // the blank, CHA 11 or CUB 11 (5), to put it right.
        RepeatRowCase{"OneGlyphBrokenByABlank", "xxxxxxxxxx xxxxxxxxxx", "", 10, 1},
        // A REP runs through the cell that shows right already: a print and REP 9,
        // against a print for each of the nine that changed.
        RepeatRowCase{"ARunThroughACellAlreadyRight", "xxxxxxxxxx", "    =", 5, 0},
        // No REP repeats across the other glyph: a print each.
        RepeatRowCase{"TwoGlyphsAlternating", "xyxyxyxy", "", 8, 0},
        // Twenty full blocks, a shade, twenty more. Each run a print and REP 19 (8
        // bytes) and the shade (3): 19. But a REP may run over the shade, which is
        // put right afterwards: a print and REP 40 (8), the shade (3), and the way
        // back to it, CUB 21 (5): 16.
        RepeatRowCase{"ARunOverAnotherGlyphPutRightAfter",
                      "FFFFFFFFFFFFFFFFFFFFSFFFFFFFFFFFFFFFFFFFF", "", 11, 5}),
    testing_support::byName);

struct CursorCase {
    const char* name;
    Cursor before, after;
    std::size_t moves, cursor;
};

class LeastBytesOfTheCursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(LeastBytesOfTheCursor, AreItsWayAndWhatShowsOrShapesIt) {
    Change change = blankScreen(GetParam().before);
    change.cursorAfter = GetParam().after;
    Bound b = least::leastBytes(change);
    EXPECT_EQ(b.moves, GetParam().moves);
    EXPECT_EQ(b.cursor, GetParam().cursor);
    EXPECT_EQ(b.total(), GetParam().moves + GetParam().cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Cursors, LeastBytesOfTheCursor,
    ::testing::Values(
        // ESC [ ? 2 5 h, 6 bytes, and its shape not known, ESC [ 3 SP q, 5 bytes.
        CursorCase{"ShownWhereItStands", {7, 7, false, -1}, {7, 7, true, 1}, 0, 11},
        // In the shape it had: the way there only, LF.
        CursorCase{"ShownARowDown", {7, 7, true, 1}, {8, 7, true, 1}, 1, 0},
        CursorCase{"ShownInAnotherShape", {7, 7, true, 1}, {7, 7, true, 2}, 0, 5},
        // ESC [ ? 2 5 l.
        CursorCase{"Hidden", {7, 7, true, 1}, {7, 7, false, 1}, 0, 6}),
    testing_support::byName);

TEST(LeastBytesOfTheBell, IsAByteARing) {
    Change change = blankScreen();
    change.bells = 2;
    EXPECT_EQ(least::leastBytes(change).bells, 2u);
    EXPECT_EQ(least::leastBytes(change).total(), 2u);
}

// Two glyphs side by side in bright white and in yellow on blue: two pens, each
// set once. The moves cost nothing where the cursor stands at the first.
struct ColourCase {
    const char* name;
    ColourDepth depth;
    bool known;
    std::size_t colours;
};

class LeastColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(LeastColours, CountEachPenOnceAtItsDepth) {
    Change change;
    change.rows = 1;
    change.columns = 2;
    change.after = {{"A", 15, 1, false}, {"B", 14, 1, false}};
    if (GetParam().known) {
        change.before = {{"x", 7, 1, false}, {"x", 7, 1, false}};
        change.cursorBefore = {0, 0, false, -1};
    }
    change.depth = GetParam().depth;
    Bound b = least::leastBytes(change);
    EXPECT_EQ(b.colours, GetParam().colours);
    EXPECT_EQ(b.glyphs, 2u);
    // From nowhere CUP (ESC [ H) comes first.
    EXPECT_EQ(b.moves, GetParam().known ? 0u : 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, LeastColours,
    ::testing::Values(
        // One pen may stand; the other is one SGR away: ESC [ 9 3 m or ESC [ 9 7 m.
        ColourCase{"SixteenKnown", ColourDepth::Ansi16, true, 5},
        // A reset and all of one, ESC [ ; 9 7 ; 4 4 m (9 bytes), then the other (5).
        ColourCase{"SixteenFromNothing", ColourDepth::Ansi16, false, 14},
        // White is entry 231, yellow 227: ESC [ 3 8 ; 5 ; 2 2 7 m, 11 bytes.
        ColourCase{"Palette256Known", ColourDepth::Palette256, true, 11},
        // ESC [ ; 3 8 ; 5 ; 2 3 1 ; 4 8 ; 5 ; 1 9 m (20), then 11.
        ColourCase{"Palette256FromNothing", ColourDepth::Palette256, false, 31},
        // Yellow is #FFFF55: ESC [ 3 8 ; 2 ; 2 5 5 ; 2 5 5 ; 8 5 m, 18 bytes (white
        // would take 19).
        ColourCase{"TrueColourKnown", ColourDepth::TrueColour, true, 18},
        // ESC [ ; 3 8 ; 2 ; 2 5 5 ; 2 5 5 ; 8 5 ; 4 8 ; 2 ; 0 ; 0 ; 1 7 0 m (32),
        // then white (19).
        ColourCase{"TrueColourFromNothing", ColourDepth::TrueColour, false, 51}),
    testing_support::byName);

TEST(LeastBytesColours, TheNearestPaletteEntriesToTheVgaColours) {
    constexpr std::array<int, 16> kWanted = {16,  19, 34, 37, 124, 127, 130, 248,
                                             240, 63, 83, 87, 203, 207, 227, 231};
    for (int pc = 0; pc < 16; ++pc) {
        EXPECT_EQ(least::paletteIndex(pc), kWanted[static_cast<std::size_t>(pc)])
            << "colour " << pc;
        EXPECT_EQ(least::pcColourOfIndex(kWanted[static_cast<std::size_t>(pc)]), pc);
        EXPECT_EQ(least::pcColourOfIndex(least::ansiIndex(pc)), pc);
        EXPECT_EQ(least::pcColourOfRgb(least::kVga[static_cast<std::size_t>(pc)]), pc);
    }
    EXPECT_EQ(least::pcColourOfIndex(17), -1);
    EXPECT_EQ(least::pcColourOfRgb(0x123456), -1);
}

// A background-only pen (what blanks need) may have shown any foreground: from
// it, only the background need change. Three pens: white on blue and black on
// green glyphs, and blanks on red. Each is one SGR from another: the background
// alone (ESC [ 4 4 m, ESC [ 4 2 m) from the red blanks' pen, whose own is
// ESC [ 4 1 m; one may stand: 5 + 5 + 5 - 5.
TEST(LeastBytesColours, FromABackgroundOnlyPenTheBackgroundAlone) {
    Change change;
    change.rows = 1;
    change.columns = 3;
    change.before = {{"x", 7, 0, false}, {"x", 7, 0, false}, {"x", 7, 0, false}};
    change.after = {{"A", 15, 1, false}, {"B", 0, 2, true}, {" ", 7, 4, false}};
    change.cursorBefore = {0, 0, false, -1};
    EXPECT_EQ(least::leastBytes(change).colours, 10u);
}

// --- every renderer, on terminals small enough to search ---

// The least bytes any renderer takes on a terminal of `rows` by `columns` (16
// cells at most) with REP, the pen standing: a search over every sequence of
// prints, REPs, moves and erases (what the terminal shows, where the cursor
// stands, whether a REP may come next), under the floor's rules: but for ED, a
// write changes a cell only to what it is to show, or a glyph still to be printed
// to anything.
class LeastBySearch {
public:
    // Blank, two one-byte glyphs, a full block (three bytes).
    static constexpr std::array<const char*, 4> kGlyphs = {" ", "x", "y", "\u2588"};

    LeastBySearch(int rows, int columns) : rows_(rows), columns_(columns) {}

    int least(const std::vector<int>& before, const std::vector<int>& after, int cursor) {
        after_ = pack(after);
        dist_.assign((std::size_t{1} << (2 * cells())) * static_cast<std::size_t>(cells()) * 5,
                     kUnseen);
        for (auto& bucket : buckets_) bucket.clear();
        reach({pack(before), cursor, -1}, 0);
        for (int bytes = 0; bytes < kMost; ++bytes) {
            for (std::size_t k = 0; k < buckets_[static_cast<std::size_t>(bytes)].size(); ++k) {
                State s = buckets_[static_cast<std::size_t>(bytes)][k];
                if (dist_[key(s)] != bytes) continue;
                if (s.cells == after_) return bytes;
                next(s, bytes);
            }
        }
        return kMost;
    }

private:
    static constexpr int kMost = 100;
    static constexpr std::uint8_t kUnseen = 255;
    struct State {
        std::uint32_t cells;  // two bits a cell
        int cursor;
        int last;  // the glyph a REP would repeat, -1 none
    };

    int cells() const { return rows_ * columns_; }
    static int at(std::uint32_t cells, int c) { return static_cast<int>(cells >> (2 * c) & 3); }
    static std::uint32_t with(std::uint32_t cells, int c, int glyph) {
        return (cells & ~(3u << (2 * c))) | static_cast<std::uint32_t>(glyph) << (2 * c);
    }
    static std::uint32_t pack(const std::vector<int>& glyphs) {
        std::uint32_t cells = 0;
        for (std::size_t c = 0; c < glyphs.size(); ++c)
            cells = with(cells, static_cast<int>(c), glyphs[c]);
        return cells;
    }
    std::size_t key(const State& s) const {
        return (static_cast<std::size_t>(s.cells) * static_cast<std::size_t>(cells()) +
                static_cast<std::size_t>(s.cursor)) *
                   5 +
               static_cast<std::size_t>(s.last + 1);
    }
    void reach(const State& s, int bytes) {
        if (bytes >= kMost || dist_[key(s)] <= bytes) return;
        dist_[key(s)] = static_cast<std::uint8_t>(bytes);
        buckets_[static_cast<std::size_t>(bytes)].push_back(s);
    }
    // From `from` to `to` by a write, within the rules.
    bool allowed(std::uint32_t from, std::uint32_t to) const {
        for (int c = 0; c < cells(); ++c) {
            int was = at(from, c), is = at(to, c), wanted = at(after_, c);
            if (is == was || is == wanted) continue;
            if (wanted == 0 || was == wanted) return false;
        }
        return true;
    }

    void next(const State& s, int bytes) {
        int row = s.cursor / columns_, column = s.cursor % columns_;
        auto csi = [](int n) { return static_cast<int>(least::csi(n)); };
        auto go = [&](int r, int c, int cost) {
            reach({s.cells, r * columns_ + c, -1}, bytes + cost);
        };
        auto write = [&](State to, int cost, bool clear = false) {
            if (clear || allowed(s.cells, to.cells)) reach(to, bytes + cost);
        };
        for (int g = 0; g < static_cast<int>(kGlyphs.size()); ++g) {
            int cost =
                static_cast<int>(std::string_view(kGlyphs[static_cast<std::size_t>(g)]).size());
            write({with(s.cells, s.cursor, g), column + 1 < columns_ ? s.cursor + 1 : s.cursor, g},
                  cost);
        }
        std::uint32_t repeated = s.cells;
        for (int n = 1, c = column; s.last >= 0 && n <= columns_; ++n) {
            repeated = with(repeated, row * columns_ + c, s.last);
            if (c + 1 < columns_) ++c;
            write({repeated, row * columns_ + c, -1}, csi(n));
        }
        if (column > 0) {
            go(row, 0, 1);           // CR
            go(row, column - 1, 1);  // BS
        }
        if (row + 1 < rows_) {
            go(row + 1, column, 1);  // LF
            go(row + 1, 0, 2);       // CR LF
        }
        if (row > 0) go(row - 1, column, 2);  // RI
        for (int n = 1; n < std::max(rows_, columns_); ++n) {
            if (column + n < columns_) go(row, column + n, csi(n));  // CUF
            if (column - n >= 0) go(row, column - n, csi(n));        // CUB
            for (int r : {row + n, row - n}) {
                if (r < 0 || r >= rows_) continue;
                go(r, column, csi(n));  // CUD, CUU
                go(r, 0, csi(n));       // CNL, CPL
            }
        }
        for (int r = 0; r < rows_; ++r) {
            go(r, column, csi(r + 1));  // VPA
            for (int c = 0; c < columns_; ++c) go(r, c, static_cast<int>(least::cup(r, c)));
        }
        for (int c = 0; c < columns_; ++c) go(row, c, csi(c + 1));  // CHA
        auto erase = [&](int from, int to, int cost, bool clear) {
            std::uint32_t blanked = s.cells;
            for (int c = from; c < to; ++c) blanked = with(blanked, c, 0);
            write({blanked, s.cursor, -1}, cost, clear);
        };
        int rowStart = row * columns_;
        for (int n = 1; n <= columns_ - column; ++n) erase(s.cursor, s.cursor + n, csi(n), false);
        erase(s.cursor, rowStart + columns_, 3, false);  // EL
        erase(rowStart, s.cursor + 1, 4, false);         // EL 1
        erase(rowStart, rowStart + columns_, 4, false);  // EL 2
        erase(s.cursor, cells(), 3, true);               // ED
        erase(0, s.cursor + 1, 4, true);                 // ED 1
        erase(0, cells(), 4, true);                      // ED 2
    }

    int rows_, columns_;
    std::uint32_t after_ = 0;
    std::vector<std::uint8_t> dist_;
    std::array<std::vector<State>, kMost> buckets_;
};

struct SearchCase {
    const char* name;
    int rows, columns;
    unsigned seed;
};

class LeastBytesAgainstASearch : public ::testing::TestWithParam<SearchCase> {};

// Random changes, some of runs of one glyph broken here and there, some that
// leave much as it was: the floor never above the least the search finds.
TEST_P(LeastBytesAgainstASearch, IsNeverAboveTheLeastFound) {
    const SearchCase& sc = GetParam();
    std::mt19937 rng(sc.seed);
    LeastBySearch search(sc.rows, sc.columns);
    auto symbol = [&] { return static_cast<int>(rng() % LeastBySearch::kGlyphs.size()); };
    for (int round = 0; round < 12; ++round) {
        int cells = sc.rows * sc.columns;
        std::vector<int> before(static_cast<std::size_t>(cells)), after = before;
        for (int c = 0; c < cells; ++c) {
            before[static_cast<std::size_t>(c)] = symbol();
            int kept = rng() % 3 == 0 ? before[static_cast<std::size_t>(c)] : symbol();
            int run = rng() % 5 == 0 ? symbol() : 3;
            after[static_cast<std::size_t>(c)] = round % 3 == 0   ? symbol()
                                                 : round % 3 == 1 ? kept
                                                                  : run;
        }
        int cursor = static_cast<int>(rng() % static_cast<unsigned>(cells));
        Change change;
        change.rows = sc.rows;
        change.columns = sc.columns;
        change.repeats = true;
        for (int c = 0; c < cells; ++c) {
            change.before.push_back({LeastBySearch::kGlyphs[static_cast<std::size_t>(
                                         before[static_cast<std::size_t>(c)])],
                                     7, 0, false});
            change.after.push_back({LeastBySearch::kGlyphs[static_cast<std::size_t>(
                                        after[static_cast<std::size_t>(c)])],
                                    7, 0, false});
        }
        change.cursorBefore = {cursor / sc.columns, cursor % sc.columns, false, -1};
        change.cursorAfter = change.cursorBefore;
        std::string shown;
        for (int c = 0; c < cells; ++c)
            shown += std::to_string(before[static_cast<std::size_t>(c)]);
        shown += " to ";
        for (int c = 0; c < cells; ++c) shown += std::to_string(after[static_cast<std::size_t>(c)]);
        SCOPED_TRACE(shown + " from " + std::to_string(cursor));
        EXPECT_LE(least::leastBytes(change).total(),
                  static_cast<std::size_t>(search.least(before, after, cursor)));
    }
}

INSTANTIATE_TEST_SUITE_P(Small, LeastBytesAgainstASearch,
                         ::testing::Values(SearchCase{"OneRow", 1, 8, 1},
                                           SearchCase{"OneRowAgain", 1, 8, 2},
                                           SearchCase{"TwoRows", 2, 4, 3},
                                           SearchCase{"TwoRowsAgain", 2, 4, 5}),
                         testing_support::byName);

// --- the real renderer never below the floor ---

// A random screen as the tutorial's are made: a background, boxes, lines of text
// in colours (some blinking), odd characters anywhere, the legend, the cursor.
class Frames {
public:
    explicit Frames(unsigned seed) : rng_(seed) {}

    console::Screen fresh() {
        console::Screen s;
        s.setColour(pick(16), pick(8));
        s.clearScreen();
        if (chance(4)) s.showKeyLine();
        for (int k = pick(4); k > 0; --k) box(s);
        for (int k = 2 + pick(10); k > 0; --k) text(s);
        for (int k = pick(12); k > 0; --k) oddCell(s);
        cursor(s);
        return s;
    }

    // `s` changed a little, as a key's echo, a moved highlight or a new line do.
    console::Screen altered(console::Screen s) {
        for (int k = 1 + pick(4); k > 0; --k) {
            switch (pick(6)) {
                case 0:
                    text(s);
                    break;
                case 1:
                    recolour(s);
                    break;
                case 2:
                    blankOut(s);
                    break;
                case 3:
                    s.scrollViewport();
                    break;
                case 4:
                    oddCell(s);
                    break;
                default:
                    cursor(s);
                    break;
            }
        }
        return s;
    }

private:
    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    bool chance(int oneIn) { return pick(oneIn) == 0; }
    void colour(console::Screen& s) { s.setColour(pick(16) + (chance(8) ? 16 : 0), pick(8)); }

    void box(console::Screen& s) {
        int top = 1 + pick(20), left = 1 + pick(70);
        int bottom = std::min(24, top + 2 + pick(10)), right = std::min(80, left + 3 + pick(40));
        colour(s);
        // Lines, sides, then the corners: top left, top right, bottom left, bottom right.
        std::string_view frame = chance(2) ? std::string_view(console::cp437<"═║╔╗╚╝">)
                                           : std::string_view(console::cp437<"─│┌┐└┘">);
        for (int c = left; c <= right; ++c) {
            s.setCell(top, c, frame[0]);
            s.setCell(bottom, c, frame[0]);
        }
        for (int r = top; r <= bottom; ++r) {
            s.setCell(r, left, frame[1]);
            s.setCell(r, right, frame[1]);
        }
        s.setCell(top, left, frame[2]);
        s.setCell(top, right, frame[3]);
        s.setCell(bottom, left, frame[4]);
        s.setCell(bottom, right, frame[5]);
    }

    void text(console::Screen& s) {
        static constexpr std::string_view kWords[] = {
            console::cp437<"Chapter">, console::cp437<"one">,    console::cp437<"the">,
            console::cp437<"PC">,      console::cp437<"=">,      console::cp437<"press a key">,
            console::cp437<"Esc">,     console::cp437<"......">, console::cp437<"é">,
            console::cp437<"ü">,       console::cp437<"1.">,     console::cp437<"[F1]">,
            console::cp437<"  ">,      console::cp437<"█▓▒░">,
        };
        s.moveCursor(1 + pick(24), 1 + pick(80));
        colour(s);
        for (int k = 1 + pick(6); k > 0; --k) {
            s.printText(kWords[pick(static_cast<int>(std::size(kWords)))]);
            s.printText(" ");
        }
    }

    void recolour(console::Screen& s) {
        int row = 1 + pick(25), from = 1 + pick(80), to = std::min(80, from + pick(40));
        colour(s);
        for (int c = from; c <= to; ++c) s.setCell(row, c, s.cellAt(row, c).ch);
    }

    void blankOut(console::Screen& s) {
        int top = 1 + pick(24), left = 1 + pick(80);
        int bottom = std::min(25, top + pick(6)), right = std::min(80, left + pick(50));
        s.setColour(7, chance(2) ? s.cellAt(top, left).bg : pick(8));
        for (int r = top; r <= bottom; ++r) {
            for (int c = left; c <= right; ++c) s.setCell(r, c, ' ');
        }
    }

    void oddCell(console::Screen& s) {
        colour(s);
        s.setCell(1 + pick(25), 1 + pick(80), static_cast<char>(pick(256)));
    }

    void cursor(console::Screen& s) {
        s.setCursorShown(!chance(3),
                         chance(2) ? console::CursorShape::Underline : console::CursorShape::Block);
        s.placeCursor(1 + pick(25), 1 + pick(81));
    }

    std::mt19937 rng_;
};

struct Terminal {
    const char* name;
    TerminalTraits traits;
    ColourDepth depth;  // the floor's for the colours the renderer sends
};

// Each kind of terminal the renderer is told of.
const Terminal kTerminals[] = {
    {"SixteenColours", {}, ColourDepth::Ansi16},
    {"SixteenColoursRepeating", {.repeats = Repeats::All}, ColourDepth::Ansi16},
    {"Palette256", {.depth = platform::posix::ColourDepth::Palette256}, ColourDepth::Palette256},
    {"Palette256Repeating",
     {.depth = platform::posix::ColourDepth::Palette256, .repeats = Repeats::All},
     ColourDepth::Palette256},
    {"TrueColour", {.depth = platform::posix::ColourDepth::TrueColour}, ColourDepth::TrueColour},
    {"TrueColourRepeating",
     {.depth = platform::posix::ColourDepth::TrueColour, .repeats = Repeats::All},
     ColourDepth::TrueColour},
    {"AsciiRepeatingAscii",
     {.charset = Charset::Ascii, .repeats = Repeats::Ascii},
     ColourDepth::Ansi16},
    {"ErasingToItsOwnBackground", {.erasesInColour = false}, ColourDepth::Ansi16},
};

// A cell as the emulator shows it, for the floor: its glyph and PC colours.
least::Cell shownAt(const posix_testing::Emulator& emulator, int row, int column) {
    VTermScreenCell raw = emulator.cell(row, column);
    auto pc = [](const VTermColor& colour) {
        if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
        if (VTERM_COLOR_IS_RGB(&colour)) {
            return least::pcColourOfRgb(std::uint32_t{colour.rgb.red} << 16 |
                                        std::uint32_t{colour.rgb.green} << 8 | colour.rgb.blue);
        }
        return least::pcColourOfIndex(colour.indexed.idx);
    };
    char32_t ch = raw.chars[0] == 0 ? U' ' : static_cast<char32_t>(raw.chars[0]);
    std::string glyph;
    if (ch < 0x80) {
        glyph += static_cast<char>(ch);
    } else if (ch < 0x800) {
        glyph += static_cast<char>(0xC0 | ch >> 6);
        glyph += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        glyph += static_cast<char>(0xE0 | ch >> 12);
        glyph += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
        glyph += static_cast<char>(0x80 | (ch & 0x3F));
    }
    bool plain = raw.attrs.bold == 0 && raw.attrs.underline == 0 && raw.attrs.reverse == 0;
    return {plain ? glyph : "?", pc(raw.fg), pc(raw.bg), raw.attrs.blink != 0};
}

// The model's cell as the terminal should show it.
least::Cell wantedAt(const console::Screen& screen, int row, int column, Charset charset) {
    const console::Cell& cell = screen.cellAt(row, column);
    auto byte = static_cast<unsigned char>(cell.ch);
    std::string glyph = charset == Charset::Ascii ? std::string(1, console::kCp437ToAscii[byte])
                                                  : std::string(console::utf8Of(cell.ch));
    return {glyph, cell.fg & 15, cell.bg & 7, cell.blink};
}

// Presents the screens in turn to an 80x25 terminal of unknown contents; each
// frame must bring the terminal in line with its screen in no fewer bytes than the
// floor for that change of cells.
void expectEachFrameAboveTheFloor(const Terminal& terminal,
                                  const std::vector<console::Screen>& screens) {
    std::string sent;
    Renderer renderer(terminal.traits, [&](std::string_view bytes) { sent.assign(bytes); });
    posix_testing::Emulator emulator(25, 80);
    emulator.feed("\033[?7l");  // autowrap off, as the program starts the terminal
    Change change;              // nothing known at first, not even the cursor
    change.repeats = terminal.traits.repeats != Repeats::None;
    change.depth = terminal.depth;
    for (std::size_t k = 0; k < screens.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const console::Screen& screen = screens[k];
        sent.clear();
        std::size_t bytes = renderer.present(screen);
        EXPECT_EQ(bytes, sent.size());
        emulator.feed(sent);
        change.after.clear();
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                least::Cell shown = shownAt(emulator, row, column);
                least::Cell wanted = wantedAt(screen, row, column, terminal.traits.charset);
                ASSERT_TRUE(shown.looksLike(wanted))
                    << "cell " << row << "," << column << ": \"" << shown.glyph << "\" in "
                    << shown.fg << " on " << shown.bg << ", not \"" << wanted.glyph << "\" in "
                    << wanted.fg << " on " << wanted.bg;
                change.after.push_back(shown);
            }
        }
        change.cursorAfter = {emulator.cursorRow() - 1, emulator.cursorColumn() - 1,
                              emulator.cursorVisible(), emulator.cursorShape()};
        ASSERT_EQ(change.cursorAfter.visible, screen.cursorVisible());
        if (screen.cursorVisible()) {
            ASSERT_EQ(change.cursorAfter.row, screen.cursorRow() - 1);
            ASSERT_EQ(change.cursorAfter.column, std::min(screen.cursorColumn(), 80) - 1);
        }

        Bound floor = least::leastBytes(change);
        EXPECT_GE(bytes, floor.total())
            << "the floor: glyphs " << floor.glyphs << ", colours " << floor.colours << ", moves "
            << floor.moves << ", blanks " << floor.blanks << ", cursor " << floor.cursor;
        change.before = change.after;
        change.cursorBefore = change.cursorAfter;
    }
}

struct RandomCase {
    std::string name;
    unsigned seed;
    Terminal terminal;
};

class RendererAboveTheFloor : public ::testing::TestWithParam<RandomCase> {};

// A random screen, then it changed a little, then another.
TEST_P(RendererAboveTheFloor, ForRandomFrames) {
    Frames frames(GetParam().seed);
    console::Screen first = frames.fresh();
    console::Screen second = frames.altered(first);
    expectEachFrameAboveTheFloor(GetParam().terminal, {first, second, frames.fresh()});
}

std::vector<RandomCase> randomCases() {
    std::vector<RandomCase> cases;
    for (const Terminal& terminal : kTerminals) {
        for (unsigned seed = 1; seed <= 8; ++seed) {
            cases.push_back(
                {std::string(terminal.name) + "Seed" + std::to_string(seed), seed, terminal});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Frames, RendererAboveTheFloor, ::testing::ValuesIn(randomCases()),
                         testing_support::byName);

// The model's screen for a display, as the core drew it.
console::Screen screenOf(const scripts::Display& display) {
    console::Screen s;
    for (int row = 1; row <= console::kRows; ++row) {
        for (int column = 1; column <= console::kColumns; ++column) {
            const scripts::DisplayCell& cell = display.at(row, column);
            s.setColour((cell.attr & 15) + (cell.attr & 0x80 ? 16 : 0), cell.attr >> 4 & 7);
            s.setCell(row, column, static_cast<char>(cell.ch));
        }
    }
    s.setCursorShown(display.cursorShown, display.cursorShape);
    s.placeCursor(display.cursorRow, display.cursorColumn);
    return s;
}

class TutorialAboveTheFloor : public ::testing::TestWithParam<Terminal> {};

// The screens users see most, where the renderer comes nearest the floor: the
// menu, a wrong entry's grey menu, chapter one's first two pages, and the echoes
// of the keys typed between.
TEST_P(TutorialAboveTheFloor, ScreenAfterScreen) {
    scripts::ScreenScript script{"menu-grey-menu-chapter-one", {}};
    for (char key : std::string_view("x\r1\r ")) {
        script.keys.push_back(platform::KeyEvent::character(static_cast<unsigned char>(key)));
    }
    std::vector<console::Screen> screens;
    for (const scripts::Display& display : scripts::runOnModel(script).waits) {
        screens.push_back(screenOf(display));
    }
    expectEachFrameAboveTheFloor(GetParam(), screens);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TutorialAboveTheFloor, ::testing::ValuesIn(kTerminals),
                         testing_support::byName);

}  // namespace
