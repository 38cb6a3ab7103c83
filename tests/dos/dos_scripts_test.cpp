// Every key script typed into the DOS program in DOSBox: at each wait for a key,
// and once it has ended, text video memory holds the cells the screen model shows,
// and the exit codes agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/dos/dosbox_run.hpp"
#include "tests/scripts/screen_scripts.hpp"

namespace {

using dos_e2e::DosBox;
using scripts::Display;
using scripts::ScreenScript;

std::string describe(const std::vector<std::string>& differences, const Display& shown) {
    std::string text;
    for (std::size_t i = 0; i < differences.size() && i < 12; ++i) text += differences[i] + "\n";
    for (int row = 1; row <= console::kRows; ++row) text += "|" + shown.rowText(row) + "\n";
    return text;
}

class ScriptInDosBox : public ::testing::TestWithParam<ScreenScript> {};

TEST_P(ScriptInDosBox, ShowsTheModelsCellsAtEveryWait) {
    const ScreenScript& script = GetParam();
    scripts::ModelRun model = scripts::runOnModel(script);
    ASSERT_FALSE(model.outOfKeys);

    DosBox box;
    box.installPrograms(script.sectionOne == scripts::SectionOne::Program);
    if (script.sectionOne == scripts::SectionOne::Directory) box.makeDirectory("TOLVARE.EXE");
    if (script.sectionOne == scripts::SectionOne::NotAProgram) {
        box.write("TOLVARE.EXE", "These are words, not a program.\r\n");
    }
    box.keys(script.keys);
    // The section-I stand-in ends with the first number of the tail it is handed.
    std::string tail = script.sectionOne == scripts::SectionOne::Program
                           ? " " + std::to_string(script.programExitCode)
                           : "";
    ASSERT_TRUE(box.run({"RUN.COM SECTIII.COM" + tail}));
    dos_e2e::RunnerResult dos = box.result();

    ASSERT_EQ(dos.field("stuck"), "0") << "the program waited once more after the last key";
    // It waits through the idle call, giving the processor back, never in the BIOS.
    EXPECT_EQ(dos.field("idle"), dos.field("waits"));
    ASSERT_EQ(dos.waits.size(), model.waits.size());
    for (std::size_t i = 0; i < model.waits.size(); ++i) {
        const Display& wanted = model.waits[i];
        const Display& shown = dos.waits[i].display;
        auto differences = scripts::differences(wanted, model.waitVaries[i], shown);
        ASSERT_TRUE(differences.empty()) << "at wait " << i + 1 << ":\n"
                                         << describe(differences, shown);
        ASSERT_EQ(shown.cursorShown, wanted.cursorShown) << "at wait " << i + 1;
        if (wanted.cursorShown) {
            EXPECT_EQ(shown.cursorRow, wanted.cursorRow) << "at wait " << i + 1;
            // Past the end of a full row the hardware cursor stays on its last column.
            EXPECT_EQ(shown.cursorColumn, std::min(wanted.cursorColumn, console::kColumns))
                << "at wait " << i + 1;
            EXPECT_EQ(shown.cursorShape, wanted.cursorShape) << "at wait " << i + 1;
        }
    }
    EXPECT_EQ(dos.exitCode(), model.exitCode);
    ASSERT_TRUE(dos.last.has_value());
    auto differences = scripts::differences(model.last, model.lastVaries, dos.last->display);
    EXPECT_TRUE(differences.empty()) << "at the end:\n" << describe(differences, dos.last->display);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptInDosBox, ::testing::ValuesIn(scripts::screenScripts()),
                         [](const auto& c) { return dos_e2e::scriptTestName(c.param.name); });

}  // namespace
