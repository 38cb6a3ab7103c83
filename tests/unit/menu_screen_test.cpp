// The menu screen against a picture built independently from the frame's runs.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "console/console.hpp"
#include "console/logotype.hpp"
#include "menu/menu.hpp"
#include "tests/unit/fake_device.hpp"

namespace {

using console::Cell;
using testing_support::FakeDevice;

// Values above 127 need the cast because plain char may be signed; 219 is the full block in code
// page 437.
constexpr char kBlock = static_cast<char>(219);
constexpr std::uint8_t kYellow = 14;
constexpr char kShade = static_cast<char>(177);

// Columns count from 1 and both ends are included, so {2, 79} covers 78 cells and leaves columns 1
// and 80 blank.
struct Run {
    int from, to;
    char ch;
};
// Rows that look alike share one entry. Rows 24 and 25 appear in none, so they must stay blank.
struct RowRuns {
    std::vector<int> rows;
    std::vector<Run> runs;
};

// The frame, row by row, as runs of columns.
const std::vector<RowRuns> kFrame = {
    {{1, 8, 21, 23}, {{2, 79, kBlock}}},
    {{2}, {{2, 13, kBlock}, {67, 79, kBlock}}},
    {{3, 4, 5, 6}, {{2, 13, kBlock}, {67, 67, kShade}, {68, 79, kBlock}}},
    {{7}, {{2, 14, kBlock}, {15, 67, kShade}, {68, 79, kBlock}}},
    {{9, 10, 11, 12, 13, 14, 16, 18, 19, 20}, {{2, 2, kBlock}, {29, 30, kBlock}, {79, 79, kBlock}}},
    {{15, 17}, {{2, 30, kBlock}, {79, 79, kBlock}}},
    {{22}, {{2, 2, kBlock}, {29, 51, kBlock}, {79, 79, kBlock}}},
};

struct Text {
    int row, column;
    std::string text;
};
const std::vector<Text> kPanelTexts = {
    {9, 10, "Brellomatic"},
    {10, 11, "PRESENTS!"},
    {10, 32, "1] A FEW MORE DOS COMMANDS OF INTEREST"},
    {12, 12, "TOLVARE"},
    {12, 32, "2] CONFIG.SYS & DEVICE DRIVERS"},
    {14, 11, "Ver. 3.0"},
    {14, 32, "3] COMMON ERRORS & CLOSING COMMENTS"},
    {16, 32, "4] EXIT PROGRAM/RETURN TO DOS"},
    {18, 32, "5] RETURN TO SECTION I (MAIN MENU)"},
    {19, 5, "FOR IBM & COMPATIBLES"},
};

using Picture = std::array<std::array<Cell, 80>, 25>;

// Replaces whole cells, always on background 1, so blanks inside the text take its colour and
// blink too. Row and column count from 1, and the text must end by column 80.
void put(Picture& p, int row, int column, std::string_view text, int fg, bool blink = false) {
    for (char ch : text) {
        p[row - 1][column - 1] = Cell{ch, static_cast<std::uint8_t>(fg), 1, blink};
        ++column;
    }
}

// The frame alone, from its runs.
Picture framePicture(int frameColour) {
    Picture p;
    for (auto& row : p) row.fill(Cell{' ', static_cast<std::uint8_t>(frameColour), 1, false});
    for (const RowRuns& rr : kFrame) {
        for (int row : rr.rows) {
            for (const Run& run : rr.runs) {
                // Only the character changes; the colours laid down by the fill stay, for blanks
                // and blocks alike.
                for (int c = run.from; c <= run.to; ++c) p[row - 1][c - 1].ch = run.ch;
            }
        }
    }
    return p;
}

// The frame goes down first, since each overlay replaces the cells it lands on.
Picture expectedMenu(int frameColour) {
    Picture p = framePicture(frameColour);
    for (const Text& t : kPanelTexts) put(p, t.row, t.column, t.text, frameColour);
    for (int k = 0; k < 4; ++k) put(p, k + 2, 16, console::kLogotypeRows[k], 14);
    put(p, 22, 8, "DATE: 07-04-2026", 15);
    // The fake clock stands at 10:15:42.50, and the screen must show 43, not a truncated 42.
    put(p, 22, 57, "TIME: 10:15:43", 15);
    put(p, 16, 9, " SECTION III", 14, true);
    put(p, 20, 33, "MAKE YOUR SELECTION    (1-5)  PRESS ENTER!", 14);
    return p;
}

class MenuScreen : public ::testing::TestWithParam<int> {};

TEST_P(MenuScreen, EveryCellMatchesTheFrameTableAndOverlays) {
    int frameColour = GetParam();
    FakeDevice dev;  // clock reads 07-04-2026 10:15:42.50
    // drawMenuScreen takes no arguments, so the frame colour under test is set as the console's
    // current colour beforehand.
    console::setColour(frameColour, 1, 1);
    console::clearScreen();
    menu::drawMenuScreen();

    Picture expected = expectedMenu(frameColour);
    const console::Screen& screen = console::screen();
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const Cell& want = expected[r - 1][c - 1];
            const Cell& got = screen.cellAt(r, c);
            // ASSERT stops at the first differing cell, where EXPECT could print up to 2000
            // messages.
            ASSERT_EQ(got, want) << "row " << r << " column " << c << ": got '" << got.ch << "' fg "
                                 << int(got.fg) << " bg " << int(got.bg) << ", want '" << want.ch
                                 << "' fg " << int(want.fg);
        }
    }
    EXPECT_EQ(screen.cursorRow(), 20);
    // The prompt starts in column 33 and "MAKE YOUR SELECTION" is 19 characters long, so the
    // cursor rests on the first blank after it, 33 + 19 = 52.
    EXPECT_EQ(screen.cursorColumn(), 52);
    EXPECT_EQ(screen.colours(), (console::ColourState{14, 1, 1}));
    EXPECT_EQ(dev.clockReads, 2);  // date and time read once each
}

INSTANTIATE_TEST_SUITE_P(BrightWhiteAndLightGreyFrames, MenuScreen, ::testing::Values(15, 7),
                         [](const auto& test) {
                             // GoogleTest needs unique names within a suite, so a third colour
                             // would need a name of its own here.
                             return std::string(test.param == 15 ? "BrightWhite" : "LightGrey");
                         });

// Each logotype row, where the menu draws it (its yellow cells), lies on blanks of
// the banner's field: none of the frame's blocks or shadow is written over.
TEST(MenuScreenLogotype, RowsFitTheBannerField) {
    const std::array<std::size_t, 4> lengths = {30, 43, 42, 48};
    FakeDevice dev;
    console::setColour(15, 1, 1);
    console::clearScreen();
    menu::drawMenuScreen();
    const console::Screen& screen = console::screen();
    const Picture frame = framePicture(15);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(console::kLogotypeRows[k].size(), lengths[k]);
        const int row = static_cast<int>(k) + 2;
        // Columns start at 1, so 0 can mean that no yellow cell was found.
        int first = 0, last = 0;
        for (int c = 1; c <= 80; ++c) {
            if (screen.cellAt(row, c).fg != kYellow) continue;
            if (first == 0) first = c;
            last = c;
        }
        // Must stop the test here: with first still 0, the loop below would index column -1 of the
        // picture.
        ASSERT_NE(first, 0) << "no logotype on row " << row;
        // The span counts both ends: a 30-character row starting in column 16 ends in 45, and 45 -
        // 16 + 1 = 30.
        EXPECT_EQ(static_cast<std::size_t>(last - first + 1), lengths[k]) << "row " << row;
        for (int c = first; c <= last; ++c) {
            EXPECT_EQ(frame[row - 1][c - 1].ch, ' ')
                << "row " << row << ": the logotype covers the frame in column " << c;
        }
    }
}

TEST(MenuScreenLogotype, FrameRowsAreStoredAs79Characters) {
    // 79 is the last column any run reaches; column 80 is not stored.
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(menu::frameRow(row).size(), 79u) << row;
}

}  // namespace
