// Every key script typed into the DOS program in DOSBox: at each wait for a key,
// and once it has ended, text video memory holds the cells the screen model shows,
// and the exit codes agree. On a colour adapter in the model's colours; on a
// monochrome one in the attributes they become there, none of its text unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/dos/video_cells.hpp"
#include "tests/dos/dosbox_run.hpp"
#include "tests/scripts/screen_scripts.hpp"

namespace {

using dos_e2e::DosBox;
using scripts::Display;
using scripts::ScreenScript;

struct ScriptOnAdapter {
    ScreenScript script;
    bool monochrome;
};

// The model's display as a monochrome adapter shows it.
Display onMonochrome(Display display) {
    for (scripts::DisplayCell& cell : display.cells) {
        cell.attr =
            platform::dos::monochromeAttribute(cell.attr, platform::dos::isBlankCharacter(cell.ch));
    }
    return display;
}

// The cells whose character a monochrome adapter would not show: a foreground
// neither normal, intense nor underlined, nor reversed.
std::vector<std::string> unseenText(const Display& shown) {
    std::vector<std::string> unseen;
    for (int row = 1; row <= console::kRows; ++row) {
        for (int column = 1; column <= console::kColumns; ++column) {
            const scripts::DisplayCell& cell = shown.at(row, column);
            if (platform::dos::isBlankCharacter(cell.ch)) continue;
            int look = cell.attr & 0x7F;
            if (look == 0x07 || look == 0x0F || look == 0x01 || look == 0x09 || look == 0x70) {
                continue;
            }
            unseen.push_back("row " + std::to_string(row) + " column " + std::to_string(column) +
                             ": attribute " + std::to_string(cell.attr));
        }
    }
    return unseen;
}

std::string describe(const std::vector<std::string>& differences, const Display& shown) {
    std::string text;
    for (std::size_t i = 0; i < differences.size() && i < 12; ++i) text += differences[i] + "\n";
    for (int row = 1; row <= console::kRows; ++row) text += "|" + shown.rowText(row) + "\n";
    return text;
}

class ScriptInDosBox : public ::testing::TestWithParam<ScriptOnAdapter> {};

TEST_P(ScriptInDosBox, ShowsTheModelsCellsAtEveryWait) {
    const ScreenScript& script = GetParam().script;
    bool monochrome = GetParam().monochrome;
    scripts::ModelRun model = scripts::runOnModel(script);
    ASSERT_FALSE(model.outOfKeys);
    if (monochrome) {
        for (Display& wait : model.waits) wait = onMonochrome(wait);
        model.last = onMonochrome(model.last);
    }

    DosBox box;
    if (monochrome) box.machine("hercules");
    box.installPrograms(script.sectionOne == scripts::SectionOne::Program);
    if (script.sectionOne == scripts::SectionOne::Directory) box.makeDirectory("TOLVARE.EXE");
    // DOS runs any other file as a memory image: only an empty one is none.
    if (script.sectionOne == scripts::SectionOne::NotAProgram) box.write("TOLVARE.EXE", "");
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
        if (monochrome) {
            auto unseen = unseenText(shown);
            EXPECT_TRUE(unseen.empty()) << "at wait " << i + 1 << ":\n" << describe(unseen, shown);
        }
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

std::vector<ScriptOnAdapter> onAdapter(bool monochrome) {
    std::vector<ScriptOnAdapter> cases;
    for (const ScreenScript& script : scripts::screenScripts())
        cases.push_back({script, monochrome});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptInDosBox, ::testing::ValuesIn(onAdapter(false)),
                         [](const auto& c) {
                             return dos_e2e::scriptTestName(c.param.script.name);
                         });
INSTANTIATE_TEST_SUITE_P(Monochrome, ScriptInDosBox, ::testing::ValuesIn(onAdapter(true)),
                         [](const auto& c) {
                             return dos_e2e::scriptTestName(c.param.script.name);
                         });

}  // namespace
