// Every way out hands the shell a clean line: the terminal's cursor at column 1 of
// a fresh row below all that the program leaves standing, on the standard screen
// and on a larger terminal where the screen stands centred.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/e2e/terminal_as_found.hpp"
#include "tests/param_names.hpp"
#include "tests/temp_dir.hpp"

namespace {

using e2e::Session;

enum class Way {
    Exit,                  // choice 4
    CtrlC,                 // at the menu's prompt
    Terminate,             // SIGTERM at the menu
    FailedHandOver,        // choice 5 without TOLVARE.EXE, the report answered by a key
    TerminateAtTheReport,  // SIGTERM while the report waits for its key
    HandOver,              // choice 5: TOLVARE.EXE writes a line from where it starts
};

struct WayOutCase {
    const char* name;
    Way way;
    int rows, columns;
    int leaveRow;  // the terminal row the shell goes on from
};

constexpr const char* kPrompt = "Hit any key to return to system";
constexpr const char* kSectionOne = "SECTION ONE";

class WayOut : public ::testing::TestWithParam<WayOutCase> {};

TEST_P(WayOut, LeavesTheCursorAtColumn1OnAFreshRowBelowThePicture) {
    const WayOutCase& c = GetParam();
    testing_support::TempDir dir;
    if (c.way == Way::HandOver) {
        std::ofstream(dir / "TOLVARE.EXE") << "#!/bin/sh\nprintf '" << kSectionOne << "'\n";
        std::filesystem::permissions(dir / "TOLVARE.EXE", std::filesystem::perms(0755));
    }
    e2e::Options options;
    options.rows = c.rows;
    options.columns = c.columns;
    options.cwd = dir.path;
    Session s(options);
    const int top = (c.rows - 25) / 2, left = (c.columns - 80) / 2;
    e2e::waitForMenu(s, top, left);
    auto reportWaits = [&] {
        ASSERT_TRUE(s.waitForText(16 + top, 1, kPrompt)) << s.screenText();
        ASSERT_TRUE(s.waitUntil([&] { return s.sleepsInPoll(); })) << "not waiting for its key";
    };

    int expectedCode = 0;
    switch (c.way) {
        case Way::Exit:
            s.send("4\r");
            break;
        case Way::CtrlC:
            s.send("\x03");
            break;
        case Way::Terminate:
            kill(s.pid(), SIGTERM);
            expectedCode = 128 + SIGTERM;
            break;
        case Way::FailedHandOver:
            s.send("5\r");
            reportWaits();
            s.send("x");
            break;
        case Way::TerminateAtTheReport:
            s.send("5\r");
            reportWaits();
            kill(s.pid(), SIGTERM);
            expectedCode = 128 + SIGTERM;
            break;
        case Way::HandOver:
            s.send("5\r");
            break;
    }
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), expectedCode);
    SCOPED_TRACE(s.screenText());

    // What the program left standing is still there, above the row.
    switch (c.way) {
        case Way::Exit:
            EXPECT_TRUE(s.textAt(21 + top, 1 + left, "\" BYE \""));
            break;
        case Way::CtrlC:
        case Way::Terminate:
            EXPECT_TRUE(s.textAt(20 + top, 33 + left, "MAKE YOUR SELECTION? "));
            EXPECT_TRUE(s.textAt(23 + top, 2 + left, "██████"));
            break;
        case Way::FailedHandOver:
        case Way::TerminateAtTheReport:
            EXPECT_TRUE(s.textAt(16 + top, 1, kPrompt));
            break;
        case Way::HandOver:
            EXPECT_TRUE(s.textAt(11 + top, 18 + left, "\" PLEASE STAND BY"));
            break;
    }
    if (c.way == Way::HandOver) {
        // The section-I program starts there and writes from there.
        EXPECT_TRUE(s.textAt(c.leaveRow, 1, kSectionOne));
    } else {
        EXPECT_EQ(s.cursorRow(), c.leaveRow);
        EXPECT_EQ(s.cursorColumn(), 1);
        EXPECT_TRUE(s.cursorVisible());
        EXPECT_EQ(s.row(c.leaveRow), std::string(static_cast<std::size_t>(c.columns), ' '));
    }
    for (int row = c.leaveRow + 1; row <= c.rows; ++row) {
        EXPECT_EQ(s.row(row), std::string(static_cast<std::size_t>(c.columns), ' ')) << row;
    }
    EXPECT_TRUE(e2e::modesRestored(s));
}

// At 120x40 the screen stands from row 8 (7 rows above it) and column 21.
INSTANTIATE_TEST_SUITE_P(
    Ways, WayOut,
    ::testing::Values(
        WayOutCase{"Exit80x25", Way::Exit, 25, 80, 23},
        WayOutCase{"Exit120x40", Way::Exit, 40, 120, 30},
        WayOutCase{"CtrlC80x25", Way::CtrlC, 25, 80, 24},
        WayOutCase{"CtrlC120x40", Way::CtrlC, 40, 120, 31},
        WayOutCase{"CtrlC80x24", Way::CtrlC, 24, 80, 24},
        WayOutCase{"Terminate80x25", Way::Terminate, 25, 80, 24},
        WayOutCase{"Terminate120x40", Way::Terminate, 40, 120, 31},
        WayOutCase{"FailedHandOver80x25", Way::FailedHandOver, 25, 80, 17},
        WayOutCase{"FailedHandOver120x40", Way::FailedHandOver, 40, 120, 24},
        WayOutCase{"TerminateAtTheReport80x25", Way::TerminateAtTheReport, 25, 80, 17},
        WayOutCase{"TerminateAtTheReport120x40", Way::TerminateAtTheReport, 40, 120, 24},
        WayOutCase{"HandOver80x25", Way::HandOver, 25, 80, 13},
        WayOutCase{"HandOver120x40", Way::HandOver, 40, 120, 20}),
    testing_support::byName);

}  // namespace
