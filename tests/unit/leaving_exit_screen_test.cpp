// The exit screen drawn on the model: every cell, its colours, and the way out.
#include <gtest/gtest.h>

#include <string>

#include "console/console.hpp"
#include "leaving/exit_screen.hpp"
#include "leaving/leaving.hpp"
#include "leaving/text_settings.hpp"
#include "menu/menu.hpp"
#include "tests/unit/fake_device.hpp"

namespace {

using console::Cell;
using testing_support::FakeDevice;
using testing_support::ProcessExit;

// Runs leaving::showExitScreen against a FakeDevice and checks what is left on the console's
// shared screen and in the last picture the device was given. The end of the program arrives as a
// thrown ProcessExit, which runExitScreen turns into a return value so that a test can go on and
// look. The expected picture is laid out here from the texts that leaving itself supplies, so the
// cell comparison guards places and colours rather than wording. Further tests cover unread keys,
// the widths of the replaceable lines and the paragraph in the box.
constexpr std::uint8_t kBlack = 0, kRed = 4, kLightGrey = 7, kYellow = 14;
constexpr char kDoubleVertical = static_cast<char>(186);

int runExitScreen() {
    try {
        leaving::showExitScreen();
    } catch (const ProcessExit& exit) {
        return exit.code;
    }
    // Coming back without the exception is a failure in itself, and -1 cannot be mistaken for the
    // expected code 0.
    ADD_FAILURE() << "showExitScreen returned";
    return -1;
}

// The screen as it must stand when the program has ended.
struct ExpectedScreen {
    char ch[25][80];
    std::uint8_t fg[25][80];

    // Later texts overwrite earlier ones, so the order counts: the red lines must follow the
    // yellow box they stand in. Blank cells carry a colour too, and it is compared like that of
    // the others.
    ExpectedScreen() {
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                ch[r][c] = ' ';
                fg[r][c] = kBlack;
            }
        }
        put(25, 1, std::string(80, ' '), kLightGrey);  // the function-key row, blanked last
        for (int i = 0; i < 17; ++i) put(3 + i, 1, leaving::contributionBox[i], kYellow);
        put(4, 33, leaving::publisherCreditLine, kRed);
        for (int i = 0; i < 3; ++i) put(14 + i, 40, leaving::remittanceAddressLines[i], kRed);
        put(21, 1, "\" BYE \"", kYellow);
    }
    // Row and column count from 1 as on the console, the arrays from 0. The text has to end by
    // column 80.
    void put(int row, int column, std::string_view text, std::uint8_t colour) {
        for (char c : text) {
            ch[row - 1][column - 1] = c;
            fg[row - 1][column - 1] = colour;
            ++column;
        }
    }
};

void expectExitScreen(const console::Screen& screen) {
    ExpectedScreen expected;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const Cell& cell = screen.cellAt(row, column);
            SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
            // The assertions leave this function at the first wrong cell, so one shift does not
            // bring up to 2000 failures. The trace above names the cell.
            ASSERT_EQ(cell.ch, expected.ch[row - 1][column - 1]);
            ASSERT_EQ(cell.fg, expected.fg[row - 1][column - 1]);
            ASSERT_EQ(cell.bg, kBlack);
            ASSERT_FALSE(cell.blink);
        }
    }
    EXPECT_EQ(screen.cursorRow(), 23);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.colours(), (console::ColourState{kLightGrey, kBlack, kBlack}));
}

// How the screen stood when choice 4 was taken.
enum class Before { PowerOn, WhiteMenu, GreyMenuAfterAWrongEntry, ScrolledText };

// The device is a member and so exists before SetUp draws anything. The starts differ in colours,
// cursor and old text, none of which may show through on the exit screen.
class ExitScreen : public ::testing::TestWithParam<Before> {
protected:
    void SetUp() override {
        using namespace console;
        switch (GetParam()) {
            case Before::PowerOn:
                break;
            case Before::WhiteMenu:
                setColour(15, 1, 1);
                clearScreen();
                menu::drawMenuScreen();
                break;
            case Before::GreyMenuAfterAWrongEntry:
                setColour(7, 1, 1);
                clearScreen();
                menu::drawMenuScreen();
                break;
            case Before::ScrolledText:
                setColour(30, 4, 2);
                // Forty lines on a screen of 25 rows force it to scroll.
                for (int i = 0; i < 40; ++i)
                    printLine("some blinking text on red to be cleared away");
                // Fills row 25, which the exit screen then has to blank.
                screen().showKeyLine();
                break;
        }
    }
    FakeDevice device;
};

TEST_P(ExitScreen, StandsWholeAfterTheEndWithExitCode0) {
    EXPECT_EQ(runExitScreen(), 0);
    expectExitScreen(console::screen());
    // What the terminal was last shown is that screen, before it was put back.
    expectExitScreen(device.lastPresented);
    EXPECT_EQ(device.restores, 1);
    // Takes the last three events, so at least three must have been recorded. Files are closed
    // before the terminal is put back, and the exit comes last.
    std::vector<std::string> tail(device.events.end() - 3, device.events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"close files", "restore", "exit 0"}));
}

INSTANTIATE_TEST_SUITE_P(Starts, ExitScreen,
                         ::testing::Values(Before::PowerOn, Before::WhiteMenu,
                                           Before::GreyMenuAfterAWrongEntry, Before::ScrolledText),
                         [](const auto& test) {
                             switch (test.param) {
                                 case Before::PowerOn:
                                     return "PowerOn";
                                 case Before::WhiteMenu:
                                     return "WhiteMenu";
                                 case Before::GreyMenuAfterAWrongEntry:
                                     return "GreyMenuAfterAWrongEntry";
                                 case Before::ScrolledText:
                                     break;
                             }
                             return "ScrolledText";
                         });

TEST(ExitScreenKeys, KeysTypedMeanwhileAreLeftForTheSystem) {
    FakeDevice device;
    device.type("4x ");
    device.pressExtended(platform::scan::F1);
    EXPECT_EQ(runExitScreen(), 0);
    // Three typed characters and F1 make four keys, all still queued. The counters below show that
    // the queue was not even polled.
    EXPECT_EQ(device.keys.size(), 4u);
    EXPECT_EQ(device.discarded, 0);
    EXPECT_EQ(device.blockingReads, 0);
    EXPECT_EQ(device.emptyPolls, 0);
}

// The credit line starts in column 33, so 39 characters end in column 71 and a fortieth would
// overwrite the frame in column 72. An address line starts in column 40, where 32 characters reach
// the same column 71.
TEST(ExitScreenSettings, WidthsEndBeforeTheRightBorder) {
    EXPECT_TRUE(leaving::creditLineFits(std::string(39, 'x')));
    EXPECT_FALSE(leaving::creditLineFits(std::string(40, 'x')));
    EXPECT_TRUE(leaving::addressLineFits(std::string(32, 'x')));
    EXPECT_FALSE(leaving::addressLineFits(std::string(33, 'x')));
    EXPECT_TRUE(leaving::addressLineFits(""));
}

// The paragraph as it stands on the exit screen, rows 6 to 11: on each its words
// start in column 15 and leave column 71, the last inside the frame, blank before
// the frame's right side in column 72.
TEST(ExitScreenBox, ParagraphAsksForTheContribution) {
    FakeDevice device;
    EXPECT_EQ(runExitScreen(), 0);
    const console::Screen& screen = device.lastPresented;
    std::string paragraph;
    for (int row = 6; row <= 11; ++row) {
        // The blank in column 71 keeps the last word of a row apart from the first word of the
        // next when the rows are joined.
        for (int column = 15; column <= 71; ++column) paragraph += screen.cellAt(row, column).ch;
        EXPECT_NE(screen.cellAt(row, 15).ch, ' ') << "row " << row;
        EXPECT_EQ(screen.cellAt(row, 71).ch, ' ') << "row " << row;
        EXPECT_EQ(screen.cellAt(row, 72).ch, kDoubleVertical) << "row " << row;
    }
    EXPECT_NE(paragraph.find("$20.00"), std::string::npos) << paragraph;
}

}  // namespace
