// The writing, wrapping, scrolling and clearing rules of the screen model.
#include "console/screen.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using console::Cell;
using console::Screen;

// Copies the view into a string of its own, so the result doesn't depend on what rowText returned.
std::string row(const Screen& s, int r) {
    return std::string(s.rowText(r).view());
}
// On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
// empty string. Leading blanks stay.
std::string trimmed(const Screen& s, int r) {
    std::string text = row(s, r);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(Screen, StartsBlankLightGreyOnBlackWithTheCursorHome) {
    Screen s;
    EXPECT_EQ(s.colours(), (console::ColourState{7, 0, 0}));
    EXPECT_EQ(s.cursorRow(), 1);
    EXPECT_EQ(s.cursorColumn(), 1);
    EXPECT_FALSE(s.cursorVisible());
    EXPECT_EQ(s.cellAt(25, 80), (Cell{' ', 7, 0, false}));
}

// The three letters fill columns 78 to 80. The wrap is put off until "d" arrives, so a text ending
// exactly at the edge doesn't touch row 4.
TEST(Screen, CursorStandsAtColumn81AfterColumn80UntilTheNextCharacter) {
    Screen s;
    s.moveCursor(3, 78);
    s.printText("abc");
    EXPECT_EQ(s.cursorRow(), 3);
    EXPECT_EQ(s.cursorColumn(), 81);
    EXPECT_EQ(trimmed(s, 4), "");
    s.printText("d");
    EXPECT_EQ(s.cellAt(4, 1).ch, 'd');
    EXPECT_EQ(s.cursorRow(), 4);
    EXPECT_EQ(s.cursorColumn(), 2);
}

// Step 1 of writing a text: a text longer than the room left starts a new row,
// unless the cursor is in column 1 already.
TEST(Screen, TextTooLongForTheRestOfTheRowStartsOnTheNextRow) {
    struct Case {
        int column;
        int length;
        int firstRow, firstColumn;
    };
    // From column 70 there is room for 80 - 70 + 1 = 11 characters: 11 stay on row 5, 12 move to
    // row 6. From column 1 even 100 characters start in place, since a new row would give no more
    // room.
    for (Case c : {Case{70, 20, 6, 1}, Case{70, 11, 5, 70}, Case{70, 12, 6, 1}, Case{1, 100, 5, 1},
                   Case{80, 1, 5, 80}, Case{80, 2, 6, 1}}) {
        Screen s;
        s.moveCursor(5, c.column);
        s.printText(std::string(static_cast<std::size_t>(c.length), 'x'));
        SCOPED_TRACE("column " + std::to_string(c.column) + " length " + std::to_string(c.length));
        EXPECT_EQ(s.cellAt(c.firstRow, c.firstColumn).ch, 'x');
        // Column 0 is no cell, so the left neighbour is checked only from column 2 on.
        if (c.firstColumn > 1) {
            EXPECT_EQ(s.cellAt(c.firstRow, c.firstColumn - 1).ch, ' ');
        }
        // The text moves down whole: no part of it may be left behind on row 5.
        if (c.firstRow == 6 && c.column > 1) {
            EXPECT_EQ(trimmed(s, 5), "");
        }
    }
}

// The 80 letters leave the cursor at column 81, still on row 1, so the line break leads to row 2
// and not to row 3. An empty line on row 3 then still moves down one.
TEST(Screen, PrintLineAfterAFullRowMakesNoBlankRow) {
    Screen s;
    s.printLine(std::string(80, 'a'));
    EXPECT_EQ(s.cursorRow(), 2);
    EXPECT_EQ(s.cursorColumn(), 1);
    s.printLine("b");
    EXPECT_EQ(s.cellAt(2, 1).ch, 'b');
    s.printLine("");
    EXPECT_EQ(s.cursorRow(), 4);
    EXPECT_EQ(trimmed(s, 3), "");
}

TEST(Screen, LineBreakOnRow24ScrollsRows1To24AndLeavesRow25) {
    Screen s;
    s.setColour(14, 1);
    s.clearScreen();
    s.setCell(25, 1, 'K');
    // Each row carries its own number, so after one scroll row 1 must read "2".
    for (int r = 1; r <= 24; ++r) {
        s.moveCursor(r, 1);
        s.printText(std::to_string(r));
    }
    // Changed before the scroll, so that the row coming in at 24 can be told from the old ones,
    // which are 14 on 1.
    s.setColour(4, 2);
    s.moveCursor(24, 5);
    s.printLine("!");
    EXPECT_EQ(s.cursorRow(), 24);
    EXPECT_EQ(s.cursorColumn(), 1);
    EXPECT_EQ(trimmed(s, 1), "2");
    EXPECT_EQ(trimmed(s, 23), "24  !");
    EXPECT_EQ(trimmed(s, 24), "");
    EXPECT_EQ(s.cellAt(24, 1), (Cell{' ', 4, 2, false}));  // new row in the current colours
    EXPECT_EQ(s.cellAt(25, 1).ch, 'K');
}

TEST(Screen, LongTextWrapsAndScrollsFromRow24) {
    Screen s;
    s.moveCursor(24, 1);
    // 82 characters from column 1: the 81st forces the wrap, which scrolls the full row up to 23
    // and leaves "bb" on 24.
    s.printText(std::string(80, 'a') + "bb");
    EXPECT_EQ(trimmed(s, 23), std::string(80, 'a'));
    EXPECT_EQ(trimmed(s, 24), "bb");
    EXPECT_EQ(s.cursorRow(), 24);
    EXPECT_EQ(s.cursorColumn(), 3);
}

TEST(Screen, SetScreenWidth80OnAn80ColumnScreenChangesNothing) {
    Screen s;
    s.setColour(14, 1);
    s.moveCursor(7, 9);
    s.printText("keep");
    // Taken after the printing, so only a change made by setScreenWidth could alter it.
    std::uint32_t before = s.revision();
    s.setScreenWidth(80);
    EXPECT_EQ(trimmed(s, 7), "        keep");
    EXPECT_EQ(s.cursorRow(), 7);
    EXPECT_EQ(s.cursorColumn(), 13);
    EXPECT_EQ(s.revision(), before);
}

TEST(Screen, ClearScreenBlanksAll25RowsInTheCurrentColours) {
    Screen s;
    s.printText("x");
    s.setColour(0, 0, 0);
    s.clearScreen();
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.cellAt(r, c), (Cell{' ', 0, 0, false}));
    }
    // Foreground 30 is 16 + 14: the cell holds 14, with its last field set for the 16.
    s.setColour(30, 9);
    s.clearScreen();
    EXPECT_EQ(s.cellAt(25, 80), (Cell{' ', 14, 1, true}));  // background 9 shows as 1
    EXPECT_EQ(s.cursorRow(), 1);
    EXPECT_EQ(s.cursorColumn(), 1);
}

TEST(Screen, ForegroundOnlySetColourKeepsBackgroundAndBorder) {
    Screen s;
    s.setColour(15, 1, 1);
    s.setColour(14);
    EXPECT_EQ(s.colours(), (console::ColourState{14, 1, 1}));
    s.setColour(4, 2);
    EXPECT_EQ(s.colours(), (console::ColourState{4, 2, 1}));
    s.printText("r");
    EXPECT_EQ(s.cellAt(1, 1), (Cell{'r', 4, 2, false}));
}

TEST(Screen, KeyLegendIsKeptOnRow25WhileShownAndBlankedWhenHidden) {
    Screen s;
    s.setColour(7, 1);
    s.hideKeyLine();  // off already: nothing happens
    // Background 0, not the current 1, shows that the row wasn't blanked again.
    EXPECT_EQ(s.cellAt(25, 1), (Cell{' ', 7, 0, false}));
    s.showKeyLine();
    EXPECT_EQ(s.cellAt(25, 1).ch, '1');
    s.setColour(15, 4);
    s.clearScreen();
    EXPECT_EQ(s.cellAt(25, 1).ch, '1');  // drawn again by the clearing
    EXPECT_EQ(s.cellAt(24, 1), (Cell{' ', 15, 4, false}));
    s.setColour(14, 2);
    // The row is blanked in the colours current now, 14 on 2, not those the legend was last drawn
    // under.
    s.hideKeyLine();
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.cellAt(25, c), (Cell{' ', 14, 2, false}));
}

}  // namespace
