// A user's roads through the whole program: the menu, its choices and back.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/param_names.hpp"
#include "tests/temp_dir.hpp"

namespace {

using e2e::Session;
using e2e::waitForMenu;
using namespace std::chrono_literals;

// Colours are numbers of the PC text palette, where adding 8 to a dark colour gives its bright
// form: light grey 7 becomes bright white 15.
constexpr int kYellow = 14, kRed = 4, kBrightWhite = 15, kLightGrey = 7, kBlue = 1;

// One cell of the top row stands for the whole frame: light grey after a wrong entry, bright white
// after a chapter.
int frameColour(const Session& s) {
    return s.pcFg(1, 2);
}

// The overlays look the same whatever the frame colour.
void expectOverlayColours(const Session& s) {
    EXPECT_EQ(s.pcFg(2, 16), kYellow);
    EXPECT_EQ(s.pcFg(22, 8), kBrightWhite);
    EXPECT_EQ(s.pcFg(22, 57), kBrightWhite);
    EXPECT_EQ(s.pcFg(16, 10), kYellow);
    // Blinking is an attribute of its own beside the colour number, so it needs its own check.
    EXPECT_TRUE(s.cell(16, 10).blink);
    EXPECT_EQ(s.pcFg(20, 33), kYellow);
}

// The two parts are joined with nothing between them, so the text passed in must bring its own
// leading space.
bool footerIs(const Session& s, const char* text) {
    return s.textAt(23, 22, std::string("Press SPACE BAR") + text);
}

// A page of a chapter stands on the screen with its footer, waiting.
void waitForPage(Session& s, int row, int column, const char* text, bool last = false) {
    // Text and footer must hold at the same moment, since pages share the same footer and it alone
    // would not tell the new page from the old. A failed assertion leaves only this helper; the
    // calling test runs on.
    ASSERT_TRUE(s.waitUntil([&] {
        return s.textAt(row, column, text) &&
               footerIs(s, last ? " to return to main menu!" : " for next page!");
    })) << "waiting for \""
        << text << "\"\n"
        << s.screenText();
    EXPECT_EQ(s.pcFg(23, 22), kYellow);
    // "Press " takes six columns from 22, so column 28 is the S of SPACE BAR, the part shown in
    // red.
    EXPECT_EQ(s.pcFg(23, 28), kRed);
    EXPECT_EQ(s.pcBg(23, 22), kBlue);
    EXPECT_FALSE(s.cursorVisible());
}

// The same, for a text somewhere on a row.
void waitForPageWith(Session& s, int row, const char* text, bool last = false) {
    ASSERT_TRUE(s.waitUntil([&] {
        return s.row(row).find(text) != std::string::npos &&
               footerIs(s, last ? " to return to main menu!" : " for next page!");
    })) << "waiting for \""
        << text << "\"\n"
        << s.screenText();
}

// Needs chapter one already chosen. It returns right after the last space, so the caller must wait
// for the menu itself before typing an entry.
void walkChapterOne(Session& s) {
    waitForPage(s, 5, 2, "MORE");
    s.send(" ");
    waitForPage(s, 2, 2, "SORT");
    s.send(" ");
    waitForPageWith(s, 2, "A>PRINT START.TXT", true);
    s.send(" ");
}

TEST(Dispatch, TwoWrongEntriesRingTwiceAndTheFrameStaysGrey) {
    Session s;
    waitForMenu(s);
    s.send("0\r");
    // The menu on the screen before the entry looks much like the one after it, so the bell count
    // is what shows that the entry was taken.
    ASSERT_TRUE(s.waitUntil([&] { return s.bells() == 1; }));
    waitForMenu(s);
    s.send("9\r");
    ASSERT_TRUE(s.waitUntil([&] { return s.bells() == 2; }));
    waitForMenu(s);
    EXPECT_EQ(frameColour(s), kLightGrey);
    expectOverlayColours(s);
}

TEST(Dispatch, AfterAWrongEntryAChapterBringsTheWhiteFrameBack) {
    Session s;
    waitForMenu(s);
    s.send("x\r");
    ASSERT_TRUE(s.waitUntil([&] { return s.bells() == 1; }));
    waitForMenu(s);
    // Without a grey frame first, the white one at the end would prove nothing.
    ASSERT_EQ(frameColour(s), kLightGrey);
    s.send("1\r");
    walkChapterOne(s);
    waitForMenu(s);
    EXPECT_EQ(frameColour(s), kBrightWhite);
    // The count runs over the whole session, so 1 here means that neither the chapter nor the
    // return rang again.
    EXPECT_EQ(s.bells(), 1);
}

TEST(Dispatch, ChapterTwoShowsFourPagesAndTheMenuComesBackWithTheTimeOfThatMoment) {
    Session s;
    waitForMenu(s);
    s.send("2\r");
    waitForPage(s, 2, 2, "");
    EXPECT_NE(s.row(2).find("\"BOOT\""), std::string::npos) << s.row(2);
    EXPECT_EQ(s.pcFg(2, 2), kYellow);
    s.send(" ");
    // The first page has this word on row 2, the second on row 4, so the row tells that the page
    // has turned.
    ASSERT_TRUE(s.waitUntil([&] { return s.row(4).find("\"BOOT\"") != std::string::npos; }));
    waitForPage(s, 15, 2, "A>COPY CON CONFIG.SYS");
    s.send(" ");
    // The same command stood at row 15, column 2 on the page before; only the new position marks
    // the third page.
    waitForPage(s, 14, 10, "A>COPY CON CONFIG.SYS");
    s.send(" ");
    waitForPage(s, 10, 1, " A little review......", true);
    // Read before the space goes out and again once the menu stands, the two times enclose the
    // moment at which the menu took its own.
    std::time_t before = std::time(nullptr);
    s.send(" ");
    waitForMenu(s);
    std::time_t after = std::time(nullptr);
    EXPECT_EQ(frameColour(s), kBrightWhite);
    bool matches = false;
    // Each second in the span is tried, with one more for slack: from 12:00:59 to 12:01:00 the
    // loop tests 12:00:59, 12:01:00 and 12:01:01.
    for (std::time_t t = before; t <= after + 1; ++t) {
        // Eight characters of HH:MM:SS and the closing null.
        char text[9];
        std::strftime(text, sizeof text, "%H:%M:%S", std::localtime(&t));
        matches = matches || s.textAt(22, 63, text);
    }
    EXPECT_TRUE(matches) << s.row(22);
}

// Waiting for a key, the program sleeps in poll() with no time-out rather than
// spinning or waking now and then: at the menu's entry and on a page.
struct WaitCase {
    const char* name;
    // A plain function pointer is enough because the lambdas given for it capture nothing.
    void (*reach)(Session&);  // from the menu to the wait
};

class WaitForAKey : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitForAKey, SleepsInPollUntilItComes) {
    Session s;
    waitForMenu(s);
    GetParam().reach(s);
    EXPECT_TRUE(s.waitUntil([&] { return s.sleepsInPoll(); }));
    EXPECT_TRUE(s.waitUntil([&] { return s.waitsForKey(); }));
}

INSTANTIATE_TEST_SUITE_P(Waits, WaitForAKey,
                         ::testing::Values(WaitCase{"AtTheMenusEntry", [](Session&) {}},
                                           WaitCase{"OnAPage",
                                                    [](Session& s) {
                                                        s.send("3\r");
                                                        waitForPage(s, 6, 2,
                                                                    "GENERAL FAILURE READING "
                                                                    "DRIVE A:");
                                                    }}),
                         testing_support::byName);

TEST(Dispatch, BlanksAroundAndQuotesAreTakenAway) {
    Session s;
    waitForMenu(s);
    s.send(" 1 \r");
    walkChapterOne(s);
    waitForMenu(s);
    s.send("\"3\"\r");
    waitForPage(s, 6, 2, "GENERAL FAILURE READING DRIVE A:");
    EXPECT_EQ(s.bells(), 0);
}

TEST(Dispatch, ACommaAsksAgainAndTheNextEntryIsDispatchedAtOnce) {
    Session s;
    waitForMenu(s);
    s.send("1,2\r");
    ASSERT_TRUE(s.waitUntil([&] {
        return s.textAt(22, 1, "Redo from start") && s.textAt(23, 1, "? ") && s.cursorVisible() &&
               s.cursorRow() == 23 && s.cursorColumn() == 3;
    })) << s.screenText();
    // The title drawn with the first menu lies before this mark, so a later search from here finds
    // only a redraw.
    std::size_t mark = s.output().size();
    s.send("2\r");
    waitForPage(s, 2, 2, "");
    EXPECT_NE(s.row(2).find("\"BOOT\""), std::string::npos);
    EXPECT_EQ(s.bells(), 0);
    EXPECT_EQ(s.output().find("PRESENTS!", mark), std::string::npos);  // no redraw between
}

TEST(Dispatch, KeysTypedDuringAChapterStartNothingButThoseAfterItsLastSpaceDo) {
    Session s;
    waitForMenu(s);
    s.send("1\r");
    waitForPage(s, 5, 2, "MORE");
    // Were these kept, the 4 would choose the exit as soon as the menu came back, ahead of the 2
    // typed later.
    s.send("4\r5\r\033[A");  // ignored by the page
    s.send(" ");
    waitForPage(s, 2, 2, "SORT");
    s.send(" ");
    waitForPageWith(s, 2, "A>PRINT START.TXT", true);
    s.send(" 2\r");  // the space ends the chapter; "2" and Enter are the next entry
    waitForPage(s, 2, 2, "");
    EXPECT_NE(s.row(2).find("\"BOOT\""), std::string::npos) << s.screenText();
    EXPECT_EQ(s.bells(), 0);
}

TEST(Dispatch, ExitFromAGreyMenuShowsTheExitScreenAndEndsWith0) {
    Session s;
    waitForMenu(s);
    // An empty entry counts as a wrong one: it rings and turns the frame grey.
    s.send("\r");
    ASSERT_TRUE(s.waitUntil([&] { return s.bells() == 1; }));
    waitForMenu(s);
    s.send("4\r");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
    EXPECT_TRUE(s.textAt(21, 1, "\" BYE \"")) << s.screenText();
    EXPECT_TRUE(s.textAt(14, 17, "Please remit to:"));
}

TEST(Dispatch, ReturnFromAGreyMenuShowsTheStandByScreen) {
    testing_support::TempDir dir;  // no TOLVARE.EXE in it
    e2e::Options o;
    o.cwd = dir.path;
    Session s(o);
    waitForMenu(s);
    s.send("6\r");
    ASSERT_TRUE(s.waitUntil([&] { return s.bells() == 1; }));
    waitForMenu(s);
    s.send("5\r");
    ASSERT_TRUE(s.waitUntil([&] {
        return s.screenText().find("Hit any key to return to system") != std::string::npos;
    })) << s.screenText();
    EXPECT_TRUE(s.textAt(11, 18, "\" PLEASE STAND BY, RETURNING TO SECTION I \""));
    ASSERT_TRUE(s.waitUntil([&] { return s.sleepsInPoll(); }));  // keys before it are dropped
    s.send("k");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
}

}  // namespace

namespace {

// Keys typed on the exit screen are not the tutorial's: the shell that started it
// gets them once it has ended.
TEST(Dispatch, KeysTypedWithTheExitAreLeftForTheShell) {
    e2e::Options o;
    o.program = "/bin/sh";
    // The argument after the script becomes the shell's $0, so the program's path needs no quoting
    // inside the script. An empty IFS and -r keep the line exactly as typed, and the brackets
    // would show even an empty one.
    o.args = {"-c", "\"$0\"; IFS= read -r line; printf 'shell got [%s]\\n' \"$line\"",
              SECTIII_BINARY};
    Session s(o);
    waitForMenu(s);
    // Sent in one piece, so that "dir" can already be waiting in the terminal while the tutorial
    // is still ending.
    s.send("4\rdir\r");
    ASSERT_TRUE(s.waitUntil([&] {
        return s.output().find("shell got [dir]") != std::string::npos;
    })) << s.screenText();
    // This is the shell's exit code, that of its last command, printf, and not the tutorial's.
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
}

}  // namespace
