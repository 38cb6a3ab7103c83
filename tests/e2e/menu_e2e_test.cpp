// The menu as a user's terminal shows it.
#include <gtest/gtest.h>
#include <termios.h>

#include <ctime>
#include <string>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/e2e/terminal_as_found.hpp"
#include "tests/emulator.hpp"
#include "tests/param_names.hpp"

namespace {

using e2e::Session;
using e2e::waitForMenu;
using namespace std::chrono_literals;

constexpr int kYellow = 14, kBrightWhite = 15, kLightGrey = 7, kBlue = 1;

// Checks the frame colour and the colours of the overlays that never change.
void expectMenuColours(const Session& s, int frameColour) {
    EXPECT_EQ(s.pcFg(1, 2), frameColour);
    EXPECT_EQ(s.pcFg(9, 10), frameColour);   // "Brellomatic"
    EXPECT_EQ(s.pcFg(10, 32), frameColour);  // choice 1
    EXPECT_EQ(s.pcFg(19, 5), frameColour);   // "FOR IBM & COMPATIBLES"
    EXPECT_EQ(s.pcFg(23, 79), frameColour);
    EXPECT_EQ(s.pcBg(1, 2), kBlue);
    EXPECT_EQ(s.pcFg(2, 16), kYellow);  // logotype
    EXPECT_EQ(s.pcFg(22, 8), kBrightWhite);
    EXPECT_EQ(s.pcFg(22, 57), kBrightWhite);
    EXPECT_EQ(s.pcFg(16, 10), kYellow);
    EXPECT_TRUE(s.cell(16, 10).blink);
    EXPECT_FALSE(s.cell(9, 10).blink);
    EXPECT_EQ(s.pcFg(20, 33), kYellow);
    EXPECT_EQ(s.pcBg(25, 80), kBlue);
}

TEST(MenuEndToEnd, ShowsTheWholeMenuWithTodaysDateAndWaitsAtTheChoice) {
    Session s;
    waitForMenu(s);
    EXPECT_EQ(
        s.row(1), " " + [] {
            std::string r;
            for (int i = 0; i < 78; ++i) r += "█";
            return r;
        }() + " ");
    EXPECT_TRUE(s.textAt(3, 67, "▒"));
    EXPECT_TRUE(s.textAt(9, 10, "Brellomatic"));
    EXPECT_TRUE(s.textAt(10, 32, "1] A FEW MORE DOS COMMANDS OF INTEREST"));
    EXPECT_TRUE(s.textAt(18, 32, "5] RETURN TO SECTION I (MAIN MENU)"));
    EXPECT_TRUE(s.textAt(16, 9, " SECTION III"));
    EXPECT_TRUE(s.textAt(2, 16, "╔═╗"));
    std::time_t now = std::time(nullptr);
    char date[11];
    std::strftime(date, sizeof date, "%m-%d-%Y", std::localtime(&now));
    EXPECT_TRUE(s.textAt(22, 8, std::string("DATE: ") + date)) << s.row(22);
    EXPECT_TRUE(s.textAt(22, 57, "TIME: ")) << s.row(22);
    EXPECT_TRUE(s.cursorVisible());
    expectMenuColours(s, kBrightWhite);
}

// Any entry but "1" to "5" alone rings the bell once, while it still stands on the
// white menu; only then is the menu drawn again, grey.
class WrongEntry : public ::testing::TestWithParam<const char*> {};

TEST_P(WrongEntry, RingsOnceBeforeClearingAndRedrawsTheMenuGrey) {
    const std::string entry = GetParam();
    Session s;
    waitForMenu(s);
    EXPECT_EQ(s.bells(), 0);
    std::size_t start = s.output().size();
    s.send(entry + "\r");
    ASSERT_TRUE(s.waitUntil([&] { return s.bells() == 1 && s.pcFg(1, 2) == kLightGrey; }))
        << s.screenText();
    waitForMenu(s);
    expectMenuColours(s, kLightGrey);
    std::size_t bell = s.output().find('\a', start);
    ASSERT_NE(bell, std::string::npos);
    // Nothing of the grey menu went out before the bell...
    EXPECT_EQ(s.output().substr(start, bell - start).find("PRESENTS!"), std::string::npos);
    // ...and what the terminal showed as it rang is the entry echoed on the white menu.
    testing_support::Emulator atTheBell(25, 80);
    atTheBell.feed(std::string_view(s.output()).substr(0, bell));
    EXPECT_TRUE(atTheBell.textAt(20, 52, "? " + entry)) << atTheBell.screenText();
    EXPECT_TRUE(atTheBell.textAt(9, 10, "Brellomatic")) << atTheBell.screenText();
    EXPECT_EQ(testing_support::pcColour(atTheBell.shown(1, 2).fg), kBrightWhite);
    s.drain(50ms);
    EXPECT_EQ(s.bells(), 1);
}

INSTANTIATE_TEST_SUITE_P(Entries, WrongEntry,
                         ::testing::Values("", "0", "6", "7", "x", "10", "55", "1x"),
                         [](const auto& test) {
                             return "Typed_" + testing_support::nameOf(test.param);
                         });

// Where the cursor is left: ways_out_e2e_test.cpp.
TEST(MenuEndToEnd, CtrlCWritesBreakAndEndsWithTheLastScreenStandingAndTheTerminalAsFound) {
    Session s;
    waitForMenu(s);
    std::string frame = s.row(1);
    termios before = s.modes();
    EXPECT_EQ(before.c_lflag & (ECHO | ICANON), 0u);  // raw while running
    s.send("12\x03");
    ASSERT_TRUE(s.waitForText(20, 52, "? 12*Break*")) << s.screenText();
    int status = s.waitExit();
    EXPECT_EQ(e2e::exitCodeOf(status), 0);
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_TRUE(s.textAt(9, 10, "Brellomatic"));  // the screen is left standing
    EXPECT_EQ(s.row(1), frame);
    e2e::expectTerminalAsFound(s);
}

}  // namespace
