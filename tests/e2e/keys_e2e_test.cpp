// Keys as terminals send them: Esc run together with the key after it, Shift-Tab,
// characters code page 437 lacks, and the control keys a terminal would take for
// signals.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/e2e/terminal_as_found.hpp"

namespace {

using e2e::Session;
using e2e::waitForMenu;
using namespace std::chrono_literals;

// Under tmux and screen, Esc and the key typed just after it arrive together.
TEST(Keys, EscAndTheKeyAfterItTogetherEraseTheLineAndTypeTheKey) {
    Session s;
    waitForMenu(s);
    s.send("12");
    ASSERT_TRUE(s.waitForText(20, 52, "? 12"));
    s.send("\0332");
    ASSERT_TRUE(s.waitForCursor(20, 55)) << s.screenText();
    EXPECT_TRUE(s.textAt(20, 52, "? 2 ")) << s.screenText();
    EXPECT_EQ(s.bells(), 0);
}

TEST(Keys, ShiftTabRingsAtThePromptAsOtherKeysWithNoTaskDo) {
    Session s;
    waitForMenu(s);
    s.send("\033[Z");
    ASSERT_TRUE(s.waitUntil([&] { return s.bells() == 1; })) << s.bells();
    s.send("3");
    ASSERT_TRUE(s.waitForText(20, 52, "? 3")) << s.screenText();
}

// On a page only the space bar acts, and nothing rings: not even a character code
// page 437 lacks.
TEST(Keys, OnAPageCharactersTheCodePageLacksRingNothing) {
    Session s;
    e2e::openChapterOne(s);
    std::string page = s.screenText();
    s.send("\xe2\x82\xac");  // €
    ASSERT_TRUE(s.waitUntil([&] { return s.sleepsInPoll(); }));
    s.send("\xe6\xbc\xa2\033[Z");  // 漢, Shift-Tab
    ASSERT_TRUE(s.waitUntil([&] { return s.sleepsInPoll(); }));
    s.drain(50ms);
    EXPECT_EQ(s.bells(), 0);
    EXPECT_EQ(s.screenText(), page);
    s.send(" ");
    ASSERT_TRUE(s.waitUntil([&] { return s.screenText() != page; }));
    EXPECT_EQ(s.bells(), 0);
}

TEST(Keys, CtrlZAndCtrlBackslashAreKeysNotSignals) {
    Session s;
    waitForMenu(s);
    s.send(
        "\032\034"
        "7");  // Ctrl-Z, Ctrl-\, 7
    // Neither stopped nor ended the program: the key after them is read.
    ASSERT_TRUE(s.waitForText(20, 52, "? 7")) << s.screenText();
    EXPECT_TRUE(s.running());
    EXPECT_FALSE(e2e::modesRestored(s));
    s.send("\x03");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
}

}  // namespace
