// What a program before this one may have left on in the terminal (a crashed one,
// say) changes nothing on the screen and types nothing; and the keypad is put in
// transmit mode and back, as full-screen programs do, where the terminal has it.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/model_screens.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/param_names.hpp"

namespace {

using e2e::Session;

struct LeftOverCase {
    const char* name;
    const char* modes;  // what the terminal was left in
};

class LeftOnByAnotherProgram : public ::testing::TestWithParam<LeftOverCase> {};

TEST_P(LeftOnByAnotherProgram, ChangesNothingOnTheScreen) {
    scripts::ModelRun model = e2e::modelRunOf("1\r");
    e2e::Options options;
    options.terminalFirst = GetParam().modes;
    Session s(options);
    EXPECT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 0).empty(); }))
        << e2e::differencesFromModel(s, model, 0) << s.screenText();
    EXPECT_FALSE(s.mouseReporting());
    s.send("1");
    ASSERT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 1).empty(); }))
        << e2e::differencesFromModel(s, model, 1);
    s.send("\r");
    EXPECT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 2).empty(); }))
        << e2e::differencesFromModel(s, model, 2) << s.screenText();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LeftOnByAnotherProgram,
    ::testing::Values(LeftOverCase{"LineDrawingInG0", "\033(0"},
                      LeftOverCase{"LineDrawingShiftedIn", "\033)0\016"},
                      LeftOverCase{"InsertMode", "\033[4h"},
                      LeftOverCase{"OriginModeInARegion", "\033[5;20r\033[?6h"},
                      LeftOverCase{"X10MouseReporting", "\033[?9h"},
                      LeftOverCase{"MouseReportingInSgr", "\033[?1000h\033[?1006h"},
                      LeftOverCase{"EveryMotionReported", "\033[?1003h\033[?1005h"}),
    testing_support::byName);

struct ClickCase {
    const char* name;
    const char* report;  // a press (and release) at the top left corner
};

class AClickReported : public ::testing::TestWithParam<ClickCase> {};

// On a page, where the space bar turns it (a press at 1,1 is ESC [ M and a blank
// in the oldest encoding), and at the prompt, where it would be typed.
TEST_P(AClickReported, NeitherActsNorIsTyped) {
    scripts::ModelRun model = e2e::modelRunOf("1\r 2");
    Session s;
    e2e::waitForMenu(s);
    s.send("1\r");
    ASSERT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 2).empty(); }));
    ASSERT_TRUE(s.waitUntil([&] { return s.sleepsInPoll(); }));
    s.send(GetParam().report);
    ASSERT_TRUE(s.waitUntil([&] { return s.sleepsInPoll(); }));
    s.drain();
    EXPECT_EQ(e2e::differencesFromModel(s, model, 2), "") << "the page turned";
    // Three pages, the last ends the chapter: back at the menu.
    for (std::size_t wait = 3; wait < model.waits.size() - 1; ++wait) {
        s.send(" ");
        ASSERT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, wait).empty(); }));
    }
    s.send(GetParam().report);
    s.send("2");
    EXPECT_TRUE(s.waitUntil([&] {
        return e2e::differencesFromModel(s, model, model.waits.size() - 1).empty();
    })) << e2e::differencesFromModel(s, model, model.waits.size() - 1)
        << s.screenText();
}

INSTANTIATE_TEST_SUITE_P(Encodings, AClickReported,
                         ::testing::Values(ClickCase{"X10", "\033[M !!\033[M#!!"},
                                           ClickCase{"Utf8", "\033[M \xc2\x80!\033[M#\xc2\x80!"},
                                           ClickCase{"Sgr", "\033[<0;1;1M\033[<0;1;1m"},
                                           ClickCase{"Urxvt", "\033[32;1;1M\033[35;1;1M"}),
                         testing_support::byName);

// Where the terminal's entry has keypad-transmit (xterm's), it is sent at start and
// reset on the way out, a signal's included; the keypad's keys are then read.
TEST(KeypadTransmit, IsSentAtStartAndResetOnTheWayOut) {
    scripts::ModelRun model = e2e::modelRunOf("1\r");
    e2e::Options options;
    options.env = {{"TERM", "xterm-256color"}};
    Session s(options);
    e2e::waitForMenu(s);
    EXPECT_NE(s.output().find("\033[?1h\033="), std::string::npos);
    s.send("\033Oq\033OM");  // the keypad's 1 and Enter
    ASSERT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 2).empty(); }))
        << e2e::differencesFromModel(s, model, 2);
    std::size_t before = s.output().size();
    kill(s.pid(), SIGTERM);
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 128 + SIGTERM);
    EXPECT_NE(s.output().find("\033[?1l\033>", before), std::string::npos);
}

// st's Ins and Del outside keypad-transmit mode (here no entry says how to put the
// keypad in it, and nothing is sent for it).
TEST(KeypadTransmit, StsPlainInsAndDelWorkWithout) {
    scripts::ModelRun model = e2e::modelRunOf("2\r");
    e2e::Options options;
    options.env = {{"TERM", "st-no-entry-anywhere"}};
    Session s(options);
    e2e::waitForMenu(s);
    EXPECT_EQ(s.output().find("\033[?1h"), std::string::npos);
    s.send("12\033[D\033[D\033[P");  // Del on the 1
    ASSERT_TRUE(s.waitForText(20, 52, "? 2 ")) << s.screenText();
    s.send("\033[4h");  // Ins: insert mode, a block cursor
    ASSERT_TRUE(s.waitUntil([&] { return s.cursorShape() == VTERM_PROP_CURSORSHAPE_BLOCK; }));
    s.send("\r");
    EXPECT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 2).empty(); }))
        << e2e::differencesFromModel(s, model, 2) << s.screenText();
}

}  // namespace
