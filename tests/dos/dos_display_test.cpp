// The display as the DOS program found it, on the adapters and in the modes it may
// be started in: the rows and character height of a text mode, the attribute
// controller's mode register in a graphics mode, the BIOS's copy of the colour
// register; and what DOS writes on the screen the program leaves can be read.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/dos/dosbox_run.hpp"
#include "tests/param_names.hpp"

namespace {

using dos_e2e::DosBox;
using dos_e2e::RunnerResult;
using dos_e2e::typed;
using platform::KeyEvent;

const std::vector<KeyEvent> kChoice4 = typed("4\r");
const std::vector<KeyEvent> kCtrlC = {KeyEvent::character(3)};

struct StartedIn {
    std::string name;
    std::string machine;
    std::string setUp;  // RUN.COM's options
    std::vector<KeyEvent> keys;
    std::map<std::string, std::string> found;  // what the set-up made of the display
};

class DisplayAsFound : public ::testing::TestWithParam<StartedIn> {};

TEST_P(DisplayAsFound, IsPutBackAtTheEnd) {
    const StartedIn& c = GetParam();
    DosBox box;
    box.machine(c.machine);
    box.installPrograms(false);
    box.keys(c.keys);
    ASSERT_TRUE(box.run({"RUN.COM " + c.setUp + " SECTIII.COM"}));
    RunnerResult result = box.result();
    for (const auto& [field, value] : c.found) {
        ASSERT_EQ(result.field("before." + field), value) << field << ": not set up";
    }
    ASSERT_FALSE(result.waits.empty()) << "the program did not run";
    EXPECT_EQ(result.exitCode(), 0);
    for (const char* field :
         {"mode", "rows", "height", "colours", "attribute_mode", "cursor", "border", "blink"}) {
        EXPECT_EQ(result.field(std::string("after.") + field),
                  result.field(std::string("before.") + field))
            << field;
    }
}

// Rows and height are the BIOS's, less one and in scan lines: 50 rows of 8 lines
// (31h, 08h), 28 of 14 (1Bh, 0Eh), 43 of 8 (2Ah, 08h). The attribute mode register
// of a graphics mode does not blink (41h, 01h). The colour register is 30h after
// a mode set, 25h once the border is 5.
INSTANTIATE_TEST_SUITE_P(
    Dos, DisplayAsFound,
    ::testing::Values(
        StartedIn{"vga_50_rows_choice_4",
                  "svga_s3",
                  "/M03 /L08",
                  kChoice4,
                  {{"rows", "31"}, {"height", "08"}}},
        StartedIn{"vga_50_rows_ctrl_c",
                  "svga_s3",
                  "/M03 /L08",
                  kCtrlC,
                  {{"rows", "31"}, {"height", "08"}}},
        StartedIn{"vga_28_rows_choice_4",
                  "svga_s3",
                  "/M03 /L0E",
                  kChoice4,
                  {{"rows", "1B"}, {"height", "0E"}}},
        StartedIn{"vga_28_rows_ctrl_c",
                  "svga_s3",
                  "/M03 /L0E",
                  kCtrlC,
                  {{"rows", "1B"}, {"height", "0E"}}},
        StartedIn{"vga_43_rows_choice_4",
                  "svga_s3",
                  "/V01 /M03 /L08",
                  kChoice4,
                  {{"rows", "2A"}, {"height", "08"}}},
        StartedIn{"ega_43_rows_choice_4",
                  "ega",
                  "/M03 /L08",
                  kChoice4,
                  {{"rows", "2A"}, {"height", "08"}}},
        StartedIn{
            "ega_43_rows_ctrl_c", "ega", "/M03 /L08", kCtrlC, {{"rows", "2A"}, {"height", "08"}}},
        StartedIn{"vga_mode_13h",
                  "svga_s3",
                  "/M13",
                  kChoice4,
                  {{"mode", "13"}, {"attribute_mode", "41"}}},
        StartedIn{"vga_mode_12h",
                  "svga_s3",
                  "/M12",
                  kChoice4,
                  {{"mode", "12"}, {"attribute_mode", "01"}}},
        StartedIn{
            "vga_mode_04h", "svga_s3", "/M04", kCtrlC, {{"mode", "04"}, {"attribute_mode", "01"}}},
        StartedIn{"vga_default_border", "svga_s3", "", kChoice4, {{"colours", "30"}}},
        StartedIn{"cga_default_border", "cga", "", kChoice4, {{"colours", "30"}}},
        StartedIn{"cga_border_5", "cga", "/B5", kCtrlC, {{"colours", "25"}}},
        StartedIn{"ega_border_5", "ega", "/B5", kChoice4, {{"colours", "25"}}},
        StartedIn{
            "monochrome", "hercules", "/C0B0C", kChoice4, {{"mode", "07"}, {"cursor", "0B0C"}}}),
    testing_support::byName);

// What DOS writes after the program has ended lands in the colours of the cells it
// left: they must not hide it.
struct LeftScreen {
    std::string name;
    std::string machine;
    std::vector<KeyEvent> keys;
};

class TextAfterwards : public ::testing::TestWithParam<LeftScreen> {};

TEST_P(TextAfterwards, CanBeRead) {
    const LeftScreen& c = GetParam();
    DosBox box;
    box.machine(c.machine);
    box.installPrograms(false);
    box.keys(c.keys);
    // The runner saves the screen after a program that does not exist.
    // DOS echoes no command line with a "@", as at its prompt.
    ASSERT_TRUE(box.run({"@RUN.COM SECTIII.COM", "@echo HELLO", "@RUN.COM NOTHING.COM"}));
    RunnerResult result = box.result();
    ASSERT_TRUE(result.last.has_value());
    const scripts::Display& shown = result.last->display;
    int found = 0;
    for (int row = 1; row <= console::kRows; ++row) {
        std::string text = shown.rowText(row);
        if (text.rfind("HELLO ", 0) != 0) continue;
        found = row;
        for (int column = 1; column <= 5; ++column) {
            std::uint8_t attribute = shown.at(row, column).attr;
            EXPECT_NE(attribute & 15, attribute >> 4 & 7)
                << "row " << row << " column " << column << ": attribute " << int{attribute};
        }
    }
    EXPECT_NE(found, 0) << "no HELLO on the screen";
}

INSTANTIATE_TEST_SUITE_P(
    Dos, TextAfterwards,
    ::testing::Values(LeftScreen{"after_the_exit_screen", "svga_s3", typed("4\r")},
                      LeftScreen{"after_the_report", "svga_s3", typed("5\rx")},
                      LeftScreen{"after_the_exit_screen_on_monochrome", "hercules", typed("4\r")}),
    testing_support::byName);

}  // namespace
