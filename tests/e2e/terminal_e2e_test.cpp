// Real terminals: sizes and resizes, signals, hang-ups and running with no terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/param_names.hpp"
#include "tests/temp_dir.hpp"

namespace {

using e2e::Cell;
using e2e::Options;
using e2e::Session;
using e2e::waitForMenu;
using namespace std::chrono_literals;

constexpr int kBlue = 1;

bool modesRestored(const Session& s) {
    termios t = s.modes();
    return (t.c_lflag & (ECHO | ICANON)) == static_cast<tcflag_t>(ECHO | ICANON);
}

std::vector<Cell> allCells(const Session& s) {
    std::vector<Cell> cells;
    for (int r = 1; r <= s.rows(); ++r) {
        for (int c = 1; c <= s.columns(); ++c) cells.push_back(s.cell(r, c));
    }
    return cells;
}

// A blank shows only its background: its foreground and blink are not compared,
// nor whether it was written as a space or erased.
bool sameCells(const std::vector<Cell>& a, const std::vector<Cell>& b) {
    if (a.size() != b.size()) return false;
    auto isBlank = [](const Cell& cell) { return cell.text.empty() || cell.text == " "; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        bool blank = isBlank(a[i]);
        if (blank != isBlank(b[i]) || (!blank && a[i].text != b[i].text) || a[i].bg != b[i].bg ||
            (!blank && (a[i].fg != b[i].fg || a[i].blink != b[i].blink))) {
            return false;
        }
    }
    return true;
}

// A row with the clock's digits masked: the two sessions may draw a second apart.
std::string withoutClock(std::string row) {
    if (row.find("TIME:") == std::string::npos) return row;
    std::replace_if(
        row.begin(), row.end(), [](char ch) { return ch >= '0' && ch <= '9'; }, '#');
    return row;
}

TEST(TerminalSizes, At80x24AllTwentyFourRowsAreTheMenu) {
    Session full;
    waitForMenu(full);
    Options o;
    o.rows = 24;
    Session small(o);
    waitForMenu(small);
    for (int r = 1; r <= 24; ++r) {
        EXPECT_EQ(withoutClock(small.row(r)), withoutClock(full.row(r))) << "row " << r;
    }
    EXPECT_EQ(small.pcFg(22, 8), 15);
}

TEST(TerminalSizes, LargerTerminalShowsTheScreenCentredOnTheBorderColour) {
    Options o;
    o.rows = 30;
    o.columns = 100;
    Session s(o);
    waitForMenu(s, 2, 10);
    EXPECT_TRUE(s.textAt(9 + 2, 10 + 10, "Brellomatic"));
    for (auto [r, c] : {std::pair{1, 1}, {30, 100}, {15, 5}, {15, 95}, {1, 50}, {29, 50}}) {
        EXPECT_EQ(s.pcBg(r, c), kBlue) << r << "," << c;
    }
}

TEST(TerminalSizes, TooSmallShowsANoticeAndTheMenuComesBackWhole) {
    Session s;
    waitForMenu(s);
    std::vector<Cell> menu = allCells(s);
    s.resize(20, 60);
    ASSERT_TRUE(s.waitUntil([&] {
        std::string text = s.screenText();
        return text.find("80") != std::string::npos && text.find("24") != std::string::npos &&
               text.find("60") != std::string::npos && text.find("20") != std::string::npos;
    })) << s.screenText();
    s.resize(25, 80);
    ASSERT_TRUE(s.waitUntil([&] { return sameCells(allCells(s), menu); })) << s.screenText();
}

TEST(TerminalSizes, ResizeWhileTypingKeepsTheLine) {
    Session s;
    waitForMenu(s);
    s.send("12");
    ASSERT_TRUE(s.waitForText(20, 52, "? 12"));
    s.resize(30, 100);
    ASSERT_TRUE(s.waitForText(22, 62, "? 12")) << s.screenText();
    s.resize(25, 80);
    ASSERT_TRUE(s.waitForText(20, 52, "? 12")) << s.screenText();
    s.send("3\r");  // the entry is "123": a wrong one
    ASSERT_TRUE(s.waitUntil([&] { return s.bells() == 1; }));
}

TEST(BadInput, PastedTextIsTakenKeyByKeyAndInvalidBytesNeverShow) {
    Session s;
    waitForMenu(s);
    // 300 characters: the line takes 255, the 45 past it ring the bell, once for
    // the keys read together; bytes that are no UTF-8 are dropped.
    s.send(std::string(150, 'x') + "\xff\xfe\xc3" + std::string(150, 'y'));
    ASSERT_TRUE(s.waitUntil([&] {
        std::string screen = s.screenText();
        return s.bells() > 0 && std::count(screen.begin(), screen.end(), 'y') == 105;
    })) << s.screenText();
    std::string screen = s.screenText();
    EXPECT_EQ(screen.find("\xef\xbf\xbd"), std::string::npos) << screen;  // no U+FFFD
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 'x'), 150);
    int bells = s.bells();
    EXPECT_LE(bells, 3) << "a bell for each key past the line's end";
    s.send("\r");  // a wrong entry: one bell more, and the menu again
    ASSERT_TRUE(s.waitUntil([&] { return s.bells() == bells + 1; }));
    waitForMenu(s);
}

// A paste far longer than the line: a few bells, not one a key, and a Ctrl-C typed
// after it still acts as soon as the paste has been read.
TEST(BadInput, ALargePasteRingsFewBellsAndCtrlCStillActs) {
    constexpr std::size_t kPaste = 100 * 1024;
    Session s;
    waitForMenu(s);
    std::string paste;
    for (int line = 0; paste.size() < kPaste; ++line) {
        paste += "pasted line " + std::to_string(line) + ", ";
    }
    s.send(paste);
    s.send("\x03");
    ASSERT_TRUE(
        s.waitUntil([&] { return s.screenText().find("*Break*") != std::string::npos; }, 20s))
        << s.screenText();
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
    EXPECT_LT(s.bells(), 100) << "for a paste of " << paste.size() << " bytes";
}

// The Linux console takes no DECSCUSR (it would show a stray "q"): its own cursor
// sizes stand in, and the restore gives back its default.
TEST(CursorShapes, OnTheLinuxConsoleTheConsolesOwnSequencesAreUsed) {
    Options o;
    o.env = {{"TERM", "linux"}};
    Session s(o);
    waitForMenu(s);
    s.send("\033[2~");  // Ins: the insert cursor
    ASSERT_TRUE(s.waitUntil([&] { return s.output().find("\033[?4c") != std::string::npos; }));
    s.send("\x03");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
    EXPECT_NE(s.output().find("\033[?2c"), std::string::npos);
    EXPECT_NE(s.output().find("\033[?0c"), std::string::npos);
    EXPECT_EQ(s.output().find(" q"), std::string::npos);
}

struct SignalCase {
    const char* name;
    int signal;
    int expectedCode;  // exit code, or 128 + signal
};

class SignalAtTheMenu : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalAtTheMenu, EndsAsExpectedWithTheTerminalPutBack) {
    const SignalCase& c = GetParam();
    Options o;
    // Under the sanitizers their own fault handler would answer the signal first.
    o.env = {{"ASAN_OPTIONS", "handle_segv=0"}};
    Session s(o);
    waitForMenu(s);
    ASSERT_FALSE(modesRestored(s));
    kill(s.pid(), c.signal);
    int status = s.waitExit();
    EXPECT_EQ(e2e::exitCodeOf(status), c.expectedCode) << c.name;
    EXPECT_TRUE(modesRestored(s)) << c.name;
    EXPECT_TRUE(s.cursorVisible()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtTheMenu,
                         ::testing::Values(SignalCase{"INT", SIGINT, 0},
                                           SignalCase{"TERM", SIGTERM, 128 + SIGTERM},
                                           SignalCase{"HUP", SIGHUP, 128 + SIGHUP},
                                           SignalCase{"QUIT", SIGQUIT, 128 + SIGQUIT},
                                           SignalCase{"SEGV", SIGSEGV, 128 + SIGSEGV}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Signals, InterruptAtTheMenuWritesBreak) {
    Session s;
    waitForMenu(s);
    kill(s.pid(), SIGINT);
    ASSERT_TRUE(s.waitForText(20, 52, "? *Break*")) << s.screenText();
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
}

TEST(Signals, StopPutsTheTerminalBackAndContinueRedraws) {
    Session s;
    waitForMenu(s);
    kill(s.pid(), SIGTSTP);
    int status = 0;
    ASSERT_EQ(waitpid(s.pid(), &status, WUNTRACED), s.pid());
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_TRUE(s.waitUntil([&] { return modesRestored(s); }));
    s.send("\033[2J");  // nothing reads this; the screen is scribbled on by "someone else"
    kill(s.pid(), SIGCONT);
    ASSERT_TRUE(s.waitUntil([&] { return !modesRestored(s); }));
    waitForMenu(s);
    s.send("\x03");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
}

// Chapter one's first page, waiting for the space bar.
void openChapterOne(Session& s) {
    waitForMenu(s);
    s.send("1\r");
    ASSERT_TRUE(s.waitForText(23, 22, "Press SPACE BAR for next page!")) << s.screenText();
    ASSERT_TRUE(s.waitUntil([&] { return s.sleepsInPoll(); }));
}

TEST(Signals, InterruptOnAPageIsDropped) {
    Session s;
    openChapterOne(s);
    std::string page = s.screenText();
    kill(s.pid(), SIGINT);
    ASSERT_TRUE(s.waitUntil([&] { return s.sleepsInPoll(); }));
    s.drain(50ms);
    EXPECT_TRUE(s.running());
    EXPECT_EQ(s.screenText(), page);
    s.send(" ");  // the page still turns
    ASSERT_TRUE(s.waitUntil([&] { return s.screenText() != page; })) << s.screenText();
    EXPECT_TRUE(s.textAt(23, 22, "Press SPACE BAR for next page!"));
}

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
    openChapterOne(s);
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

TEST(HangUp, ClosingTheTerminalOnAPageEndsTheProgramAtOnce) {
    Session s;
    openChapterOne(s);
    s.hangUp();
    EXPECT_NE(s.waitExit(200ms), -1) << "still running 200 ms after the hang-up";
}

// The tutorial's process, started by the interactive shell `shell`.
pid_t childOf(pid_t shell) {
    std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) +
                           "/children");
    pid_t child = -1;
    children >> child;
    return child;
}

// Continued in the background it leaves the shell's screen alone; brought to the
// foreground it takes the terminal back and redraws.
TEST(Signals, ContinuedInTheBackgroundItKeepsOffTheShellsScreen) {
    Options o;
    o.program = "/bin/bash";
    o.args = {"--norc", "--noprofile", "-i"};
    o.env = {{"PS1", "shell> "}, {"TUTORIAL", SECTIII_BINARY}};
    Session s(o);
    ASSERT_TRUE(s.waitUntil([&] { return s.screenText().find("shell> ") != std::string::npos; }));
    s.send("\"$TUTORIAL\"\r");
    waitForMenu(s);
    pid_t tutorial = childOf(s.pid());
    ASSERT_GT(tutorial, 0);
    kill(tutorial, SIGTSTP);
    // Stopped (the shell's line editor has the terminal's modes now).
    ASSERT_TRUE(s.waitUntil([&] { return Session::processState(tutorial) == 'T'; }));
    s.send("clear; bg\r");
    ASSERT_TRUE(s.waitUntil([&] { return s.screenText().find("shell> ") != std::string::npos; }));
    s.drain(300ms);
    EXPECT_EQ(s.screenText().find("PRESENTS!"), std::string::npos) << s.screenText();
    s.send("fg\r");
    waitForMenu(s);
    EXPECT_TRUE(s.textAt(9, 10, "Brellomatic")) << s.screenText();
    s.send("\x03");
    ASSERT_TRUE(s.waitForText(20, 52, "? *Break*"));
}

TEST(HangUp, ClosingTheTerminalAtTheMenuEndsTheProgramAtOnce) {
    Session s;
    waitForMenu(s);
    s.hangUp();
    EXPECT_NE(s.waitExit(200ms), -1) << "still running 200 ms after the hang-up";
}

// A terminal that cannot place the cursor (or says nothing of its type) is told so
// in one line and sent nothing else.
struct TerminalTypeCase {
    const char* name;
    const char* term;  // nullptr: not set
};

class TerminalTypeThatCannotShowTheScreen : public ::testing::TestWithParam<TerminalTypeCase> {};

TEST_P(TerminalTypeThatCannotShowTheScreen, GetsOneLineAndExitCode1) {
    Options o;
    if (GetParam().term == nullptr) {
        o.unsetEnv = {"TERM"};
    } else {
        o.env = {{"TERM", GetParam().term}};
    }
    Session s(o);
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 1);
    s.drain();
    const std::string& out = s.output();
    EXPECT_NE(out.find("cannot show the tutorial"), std::string::npos) << out;
    EXPECT_NE(out.find("TERM"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.find('\033'), std::string::npos) << "a sequence was sent: " << out;
    termios modes = s.modes();
    EXPECT_EQ(modes.c_lflag & (ECHO | ICANON), tcflag_t(ECHO | ICANON));
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalTypeThatCannotShowTheScreen,
                         ::testing::Values(TerminalTypeCase{"Dumb", "dumb"},
                                           TerminalTypeCase{"Unset", nullptr},
                                           TerminalTypeCase{"Empty", ""},
                                           TerminalTypeCase{"Unknown", "unknown"}),
                         testing_support::byName);

TEST(NoTerminal, SaysWhatItNeedsOnStandardErrorAndExitsWith1) {
    testing_support::TempDir dir;
    std::string out = dir / "out";
    std::string err = dir / "err";
    Options o;
    o.noControllingTerminal = true;
    o.stdoutFile = out;
    o.stderrFile = err;
    Session s(o);
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 1);
    auto contents = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    std::string message = contents(err);
    EXPECT_NE(message.find("terminal"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(contents(out), "");
}

}  // namespace
