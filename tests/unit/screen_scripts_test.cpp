// The key scripts every platform is checked with: each ends the program as meant,
// and the display the runners compare with is the one a user would see.
#include "tests/scripts/screen_scripts.hpp"

#include <gtest/gtest.h>

namespace {

using scripts::Display;
using scripts::ModelRun;

int exitCodeFor(const scripts::ScreenScript& script) {
    if (script.sectionOne == scripts::SectionOne::Program) return script.programExitCode;
    if (script.sectionOne == scripts::SectionOne::NotAProgram) return 255;
    return 0;
}

TEST(ScreenScripts, EveryScriptEndsTheProgramWithItsOwnExitCode) {
    for (const scripts::ScreenScript& script : scripts::screenScripts()) {
        ModelRun run = scripts::runOnModel(script);
        EXPECT_FALSE(run.outOfKeys) << script.name;
        EXPECT_EQ(run.exitCode, exitCodeFor(script)) << script.name;
        // One wait per key: nothing is typed ahead, and no key is left over.
        EXPECT_EQ(run.waits.size(), script.keys.size()) << script.name;
        EXPECT_NE(scripts::findScript(script.name), nullptr);
    }
}

TEST(ScreenScripts, TheReportStandsBelowTheStandByLineInLightGrey) {
    ModelRun run = scripts::runOnModel(*scripts::findScript("choice-5-missing"));
    ASSERT_FALSE(run.waits.empty());
    const Display& atPrompt = run.waits.back();
    EXPECT_EQ(atPrompt.rowText(11).substr(17, 43), "\" PLEASE STAND BY, RETURNING TO SECTION I \"");
    EXPECT_EQ(atPrompt.rowText(14).substr(0, 45), "File not found in module SECTIII  at address ");
    EXPECT_EQ(atPrompt.rowText(16).substr(0, 31), "Hit any key to return to system");
    EXPECT_EQ(atPrompt.at(14, 1).attr, 0x07);
    EXPECT_EQ(atPrompt.at(16, 31).attr, 0x07);
    EXPECT_EQ(atPrompt.at(16, 32).attr,
              0x00);  // the rest of the row as the stand-by screen left it
    EXPECT_EQ(run.last.cursorRow, 17);
    EXPECT_EQ(run.last.cursorColumn, 1);
    EXPECT_EQ(run.output.substr(0, 16), "\r\nFile not found");
}

TEST(ScreenScripts, ATeletypeWrapsAfterColumnEightyAndScrollsAllRows) {
    Display display;
    display.at(1, 1) = {'A', 0x1E};
    display.cursorRow = 25;
    display.cursorColumn = 79;
    scripts::writePlain(display, "xyz\r\nq");
    EXPECT_EQ(display.at(23, 79).ch, 'x');  // written on row 25, then scrolled up twice
    EXPECT_EQ(display.at(23, 80).ch, 'y');
    EXPECT_EQ(display.at(24, 1).ch, 'z');
    EXPECT_EQ(display.at(25, 1).ch, 'q');
    EXPECT_EQ(display.at(25, 2), (scripts::DisplayCell{' ', 0x07}));
    EXPECT_EQ(display.cursorRow, 25);
    EXPECT_EQ(display.cursorColumn, 2);
}

TEST(ScreenScripts, DifferencesAllowOnlyWhatAUserCannotSeeOrWhatVariesByPlatform) {
    ModelRun run = scripts::runOnModel(*scripts::findScript("menu-ctrl-c"));
    const Display& menu = run.waits.front();
    const scripts::CellMask& varies = run.waitVaries.front();
    Display other = menu;
    EXPECT_TRUE(scripts::differences(menu, varies, other).empty());

    other.at(24, 1).attr = 0x1F;  // a blank shows only its background
    other.at(22, 14).ch = '1';    // the date
    other.at(22, 70).ch = '9';    // the time
    EXPECT_TRUE(scripts::differences(menu, varies, other).empty());

    other.at(24, 2).attr = 0x47;   // another background
    other.at(22, 12).ch = 'x';     // the label of the date
    other.at(22, 15).attr = 0x1E;  // the date's colour
    other.at(9, 10).ch = 'b';      // the publisher's name
    EXPECT_EQ(scripts::differences(menu, varies, other).size(), 4u);
}

TEST(ScreenScripts, TheClockVariesWhereverItsDigitsStandAndSoDoesAReportsAddress) {
    ModelRun redo = scripts::runOnModel(*scripts::findScript("redo-from-start"));
    // "Redo from start" has overwritten the date's label and its first digits.
    const Display& overwritten = redo.waits[4];
    ASSERT_EQ(overwritten.rowText(22).substr(0, 24), "Redo from start-04-2026 ");
    std::vector<scripts::CellRun> runs = scripts::runsOf(redo.waitVaries[4]);
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[0].row, 22);
    EXPECT_EQ(runs[0].column, 17);  // "04", "2026"; the dashes are the same on every clock

    ModelRun report = scripts::runOnModel(*scripts::findScript("choice-5-missing"));
    runs = scripts::runsOf(report.waitVaries.back());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].row, 14);
    EXPECT_EQ(runs[0].column, 46);
    EXPECT_EQ(runs[0].length, 9);
}

}  // namespace
