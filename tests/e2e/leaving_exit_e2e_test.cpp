// Choice 4 as a user's terminal shows it: the exit screen stands after the end,
// cell by cell, and the terminal is back in its own modes.
#include <gtest/gtest.h>

#include <string>

#include "console/cp437.hpp"
#include "leaving/exit_screen.hpp"
#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/e2e/terminal_as_found.hpp"

namespace {

using e2e::Session;
using e2e::waitForMenu;

constexpr int kBlack = 0, kRed = 4, kLightGrey = 7, kYellow = 14;

std::string utf8Of(char cp437) {
    return std::string(console::utf8Of(cp437));
}

std::string shown(const Session& s, int row, int column) {
    std::string text = s.cell(row, column).text;
    return text.empty() ? " " : text;
}

// Where the red texts may stand over the box: the credit line on row 4 from column
// 33, the address on rows 14 to 16 from column 40, all before the border.
bool inRedField(int row, int column) {
    return (row == 4 && column >= 33 && column <= 71) ||
           (row >= 14 && row <= 16 && column >= 40 && column <= 71);
}

void expectExitScreen(const Session& s) {
    SCOPED_TRACE(s.screenText());
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
            std::string text = shown(s, row, column);
            ASSERT_EQ(s.pcBg(row, column), kBlack);
            bool inBox = row >= 3 && row <= 19 && column <= 72;
            if (inBox && inRedField(row, column) && text != " ") {
                ASSERT_EQ(s.pcFg(row, column), kRed);
            } else if (inBox) {
                ASSERT_EQ(text, utf8Of(leaving::contributionBox[row - 3][column - 1]));
                if (text != " ") {
                    ASSERT_EQ(s.pcFg(row, column), kYellow);
                }
            } else if (row == 21 && column <= 7) {
                ASSERT_EQ(text, std::string(1, "\" BYE \""[column - 1]));
                ASSERT_EQ(s.pcFg(row, column), kYellow);
            } else {
                ASSERT_EQ(text, " ");
            }
        }
    }
    // The red texts are there: the first character of each.
    EXPECT_NE(shown(s, 4, 33), " ");
    for (int row = 14; row <= 16; ++row) EXPECT_NE(shown(s, row, 40), " ") << row;
}

class ExitScreenEndToEnd : public ::testing::TestWithParam<bool> {};

TEST_P(ExitScreenEndToEnd, StandsAfterTheEndWithTheTerminalBackAndExitCode0) {
    bool fromGreyMenu = GetParam();
    Session s;
    waitForMenu(s);
    if (fromGreyMenu) {
        s.send("9\r");
        ASSERT_TRUE(s.waitUntil([&] { return s.pcFg(1, 2) == kLightGrey && s.cursorVisible(); }))
            << s.screenText();
        waitForMenu(s);
    }
    s.send("4\r");
    int status = s.waitExit();
    EXPECT_EQ(e2e::exitCodeOf(status), 0) << s.screenText();
    expectExitScreen(s);
    EXPECT_EQ(s.cursorRow(), 23);
    EXPECT_EQ(s.cursorColumn(), 1);
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_TRUE(e2e::modesRestored(s));
    // Attributes reset, autowrap back on, the cursor shown in the terminal's own
    // shape: each the last word on its matter.
    const std::string& out = s.output();
    std::size_t reset = out.rfind("\033[0m");
    ASSERT_NE(reset, std::string::npos);
    EXPECT_EQ(out.find("m", reset + 4), std::string::npos) << "no colour after the reset";
    EXPECT_GT(out.rfind("\033[?7h"), out.rfind("\033[?7l"));
    EXPECT_GT(out.rfind("\033[?25h"), out.rfind("\033[?25l"));
    EXPECT_GT(out.rfind("\033[0 q"), reset);
}

INSTANTIATE_TEST_SUITE_P(Menus, ExitScreenEndToEnd, ::testing::Values(false, true),
                         [](const auto& test) {
                             return test.param ? "FromGreyMenu" : "FromWhiteMenu";
                         });

}  // namespace
