// What the web page shows: the model as PC video memory, and plain output written
// over it as a teletype writes it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/web/display.hpp"

namespace {

using platform::web::CursorMode;
using platform::web::Display;

std::string rowText(const Display& d, int row) {
    std::string text;
    for (int column = 1; column <= console::kColumns; ++column) {
        text += static_cast<char>(d.character(row, column));
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

void teletype(Display& d, std::string_view text) {
    for (char ch : text) d.teletype(ch);
}

TEST(WebDisplay, CopiesCellsAsVideoMemoryWithCursorAndBorder) {
    console::Screen s;
    s.setColour(30, 1, 4);  // blinking yellow on blue, red border
    s.moveCursor(16, 9);
    s.printText("SECTION");
    s.setColour(15, 9);  // a background of 8 and up shows as the value less 8
    s.moveCursor(2, 79);
    s.printText("ab");  // the cursor stands past column 80
    s.setCursorShown(true, console::CursorShape::Block);
    Display d;
    d.copy(s);
    EXPECT_EQ(d.character(16, 9), 'S');
    EXPECT_EQ(d.attribute(16, 9), 0x9E);
    EXPECT_EQ(d.attribute(2, 80), 0x1F);
    EXPECT_EQ(d.attribute(1, 1), 0x07);
    EXPECT_EQ(d.border(), 4);
    EXPECT_EQ(d.cursorRow(), 2);
    EXPECT_EQ(d.cursorColumn(), 80);  // a hardware cursor has no column 81
    EXPECT_EQ(d.cursor(), CursorMode::HalfBlock);
    s.setCursorShown(false);
    d.copy(s);
    EXPECT_EQ(d.cursor(), CursorMode::Hidden);
}

TEST(WebDisplay, PlainOutputGoesOnFromTheCursorInLightGreyOnBlack) {
    console::Screen s;
    s.setColour(14, 1, 1);
    s.clearScreen();
    s.moveCursor(12, 5);
    Display d;
    d.copy(s);
    teletype(d, "\r\nFile not found\r\n");
    EXPECT_EQ(rowText(d, 13), "File not found");
    EXPECT_EQ(d.attribute(13, 1), 0x07);
    EXPECT_EQ(d.attribute(13, 15), 0x1E);  // untouched: as the clearing left it
    EXPECT_EQ(d.cursorRow(), 14);
    EXPECT_EQ(d.cursorColumn(), 1);
}

TEST(WebDisplay, PlainOutputWrapsAfterColumn80AndScrollsAll25Rows) {
    console::Screen s;
    s.moveCursor(1, 1);
    s.printText("top row");
    s.moveCursor(24, 1);
    s.printText("row 24");
    Display d;
    d.copy(s);
    teletype(d, "\r\n");  // to row 25, which plain output may use
    teletype(d, std::string(80, 'x'));
    // Column 80 filled on the last row: the teletype has scrolled for the next one.
    EXPECT_EQ(rowText(d, 23), "row 24");
    EXPECT_EQ(rowText(d, 24), std::string(80, 'x'));
    EXPECT_EQ(rowText(d, 25), "");
    EXPECT_EQ(d.attribute(25, 1), 0x07);
    EXPECT_EQ(rowText(d, 1), "");  // "top row" scrolled away
    EXPECT_EQ(d.cursorRow(), 25);
    EXPECT_EQ(d.cursorColumn(), 1);
}

}  // namespace
