// The menu as a user's terminal shows it.
#include <gtest/gtest.h>
#include <termios.h>

#include <ctime>
#include <fstream>
#include <string>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/pty_harness.hpp"

namespace {

using e2e::Session;
using e2e::waitForMenu;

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

TEST(MenuEndToEnd, WrongEntryRingsTheBellAndRedrawsTheMenuGrey) {
    Session s;
    waitForMenu(s);
    EXPECT_EQ(s.bells(), 0);
    std::size_t mark = s.output().size();
    s.send("7\r");
    ASSERT_TRUE(s.waitUntil([&] { return s.bells() == 1 && s.pcFg(1, 2) == kLightGrey; }))
        << s.screenText();
    waitForMenu(s);
    expectMenuColours(s, kLightGrey);
    // The bell is heard while the wrong entry is still on the screen.
    // The bell is heard while the wrong entry is still on the screen: the frame
    // before it echoes the "7", and the grey menu comes only after it.
    std::string out = s.output().substr(mark);
    std::size_t bell = out.find('\a');
    ASSERT_NE(bell, std::string::npos);
    EXPECT_NE(out.substr(0, bell).find('7'), std::string::npos);
    EXPECT_EQ(out.substr(0, bell).find("PRESENTS!"), std::string::npos);
}

TEST(MenuEndToEnd, CtrlCWritesBreakAndEndsWithTheTerminalBack) {
    Session s;
    waitForMenu(s);
    termios before = s.modes();
    EXPECT_EQ(before.c_lflag & (ECHO | ICANON), 0u);  // raw while running
    s.send("12\x03");
    ASSERT_TRUE(s.waitForText(20, 52, "? 12*Break*")) << s.screenText();
    int status = s.waitExit();
    EXPECT_EQ(e2e::exitCodeOf(status), 0);
    termios after = s.modes();
    EXPECT_EQ(after.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_TRUE(s.textAt(9, 10, "Brellomatic"));  // the screen is left standing
}

// Waiting for the entry, the program sleeps in poll() rather than spinning.
TEST(MenuEndToEnd, WaitsForTheEntryBlockedNotPolling) {
    Session s;
    waitForMenu(s);
    EXPECT_TRUE(s.waitUntil([&] { return s.sleepsInPoll(); }));
}

}  // namespace
