// Terminals of every size and resizes at any moment, and input no keyboard types:
// pastes longer than the line, bytes that are no text.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/model_screens.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/param_names.hpp"

namespace {

using e2e::Cell;
using e2e::Options;
using e2e::Session;
using e2e::waitForMenu;
using namespace std::chrono_literals;

constexpr int kBlue = 1;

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

// The words on the screen, row after row, each run of blanks as one: a text
// word-wrapped to the terminal's width reads as it was written.
std::string wordsOnScreen(const Session& s) {
    std::string words;
    for (int r = 1; r <= s.rows(); ++r) {
        std::string row = s.row(r);
        for (char ch : row + " ") {
            if (ch != ' ' || (!words.empty() && words.back() != ' ')) words += ch;
        }
    }
    return words;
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

// The notice names the size needed and the size there is, in words that a narrow
// terminal wraps; none of the menu stays behind it.
TEST(TerminalSizes, TooSmallShowsANoticeAndTheMenuComesBackWhole) {
    Session s;
    waitForMenu(s);
    std::vector<Cell> menu = allCells(s);
    s.resize(20, 60);
    ASSERT_TRUE(s.waitUntil([&] {
        std::string words = wordsOnScreen(s);
        return words.find("at least 80 columns and 24 rows") != std::string::npos &&
               words.find("This one has 60 columns and 20 rows") != std::string::npos;
    })) << s.screenText();
    EXPECT_EQ(s.screenText().find("PRESENTS!"), std::string::npos) << s.screenText();
    EXPECT_FALSE(s.cursorVisible());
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

// Whatever size the terminal claims, the program keeps running in little memory,
// and shows the whole screen again once the size is back to 80x25. Only the
// pseudo-terminal's size changes: the emulator reading it stays 80x25.
struct SizeCase {
    const char* name;
    unsigned short rows, columns;
};

class AnyWindowSize : public ::testing::TestWithParam<SizeCase> {};

long peakResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

void setWindowSize(const Session& s, unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    ioctl(s.master(), TIOCSWINSZ, &size);
}

TEST_P(AnyWindowSize, TheProgramRunsOnInLittleMemory) {
    const SizeCase& c = GetParam();
    scripts::ModelRun model = e2e::modelRunOf("xy");
    Session s;
    ASSERT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 0).empty(); }));
    std::size_t before = s.output().size();
    setWindowSize(s, c.rows, c.columns);
    // A key's echo comes after the resize has been dealt with; on a terminal too
    // small the notice stands instead, on a cleared screen.
    s.send("x");
    ASSERT_TRUE(s.waitUntil([&] {
        std::string after = s.output().substr(before);
        return after.find('x') != std::string::npos ||
               after.find("\033[0m\033[2J") != std::string::npos;
    }));
    EXPECT_TRUE(s.running());
    EXPECT_LT(peakResidentKib(s.pid()), 128 * 1024);
    setWindowSize(s, 25, 80);
    s.send("y");
    EXPECT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 2).empty(); }))
        << e2e::differencesFromModel(s, model, 2) << s.screenText();
}

INSTANTIATE_TEST_SUITE_P(Sizes, AnyWindowSize,
                         ::testing::Values(SizeCase{"None", 0, 0}, SizeCase{"OneCell", 1, 1},
                                           SizeCase{"Rows500Columns200", 500, 200},
                                           SizeCase{"Rows46341Columns46341", 46341, 46341},
                                           SizeCase{"Rows65535Columns65535", 65535, 65535}),
                         testing_support::byName);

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

}  // namespace
