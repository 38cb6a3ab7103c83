// The PC's colours on each kind of terminal: the exact VGA colours where it says
// it has 24-bit colour, the nearest of the 256-colour palette where it has that
// (by its type or its terminfo entry), the sixteen elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/model_screens.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/palette256.hpp"
#include "tests/param_names.hpp"
#include "tests/temp_dir.hpp"
#include "tests/terminfo_entry.hpp"

namespace {

using e2e::Session;

enum class Shown { Ansi16, Palette256, Rgb };

bool isBlank(const e2e::Cell& cell) {
    return cell.text.empty() || cell.text == " ";
}

// The colours of every cell against the model's at a wait: sent as `shown` says,
// and near the VGA colour (within one step of the 256-colour palette, or exact).
// The first few that are not, as text.
std::string wrongColours(const Session& s, const scripts::Display& model, Shown shown) {
    std::string out;
    int wrong = 0;
    for (int row = 1; row <= s.rows(); ++row) {
        for (int column = 1; column <= s.columns(); ++column) {
            e2e::Cell cell = s.cell(row, column);
            int attr = model.at(row, column).attr;
            auto check = [&](int index, bool rgb, std::uint32_t colour, int pc, const char* what) {
                bool right = false;
                switch (shown) {
                    case Shown::Ansi16:
                        right = !rgb && index >= 0 && index < 16 && e2e::pcColour(index) == pc;
                        break;
                    case Shown::Palette256:
                        right = !rgb && index >= 16 && index < 256 &&
                                testing_support::withinOneStep(testing_support::paletteRgb(index),
                                                               testing_support::vgaRgb(pc));
                        break;
                    case Shown::Rgb:
                        right = rgb && colour == testing_support::vgaRgb(pc);
                        break;
                }
                if (!right && ++wrong <= 5) {
                    out +=
                        "cell " + std::to_string(row) + "," + std::to_string(column) + " " + what +
                        ": PC " + std::to_string(pc) + " shown as " +
                        (rgb ? "RGB " + std::to_string(colour) : "index " + std::to_string(index)) +
                        "\n";
                }
            };
            check(cell.bg, cell.bgRgb, cell.bgColour, (attr >> 4) & 7, "background");
            if (!isBlank(cell)) check(cell.fg, cell.fgRgb, cell.fgColour, attr & 15, "foreground");
        }
    }
    return out;
}

struct ColourCase {
    const char* name;
    const char* term;
    const char* colorterm;  // nullptr: not set
    Shown shown;
};

class TerminalColours : public ::testing::TestWithParam<ColourCase> {};

// The menu, the grey menu after a wrong entry, and every page of the three
// chapters: each cell right, and its colours as the terminal's kind wants them.
TEST_P(TerminalColours, EveryScreenShowsTheVgaColoursAsNearAsTheTerminalCan) {
    const ColourCase& c = GetParam();
    testing_support::TempDir home;
    e2e::Options options;
    // Only the system's terminfo entries: none of the test's own.
    options.env = {{"TERM", c.term}, {"HOME", home.path}};
    options.unsetEnv = {"TERMINFO", "TERMINFO_DIRS"};
    if (c.colorterm != nullptr) options.env.emplace_back("COLORTERM", c.colorterm);
    constexpr std::string_view kKeys = "x\r1\r   2\r    3\r   ";
    scripts::ModelRun model = e2e::modelRunOf(kKeys);
    Session s(options);
    ASSERT_GT(model.waits.size(), kKeys.size());
    for (std::size_t wait = 0; wait <= kKeys.size(); ++wait) {
        SCOPED_TRACE("wait " + std::to_string(wait));
        ASSERT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, wait).empty(); }))
            << e2e::differencesFromModel(s, model, wait);
        ASSERT_EQ(wrongColours(s, model.waits[wait], c.shown), "");
        if (wait < kKeys.size()) s.send(kKeys.substr(wait, 1));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TerminalColours,
    ::testing::Values(ColourCase{"Xterm", "xterm", nullptr, Shown::Ansi16},
                      ColourCase{"Xterm256", "xterm-256color", nullptr, Shown::Palette256},
                      ColourCase{"Tmux256", "tmux-256color", nullptr, Shown::Palette256},
                      ColourCase{"Screen256", "screen-256color", nullptr, Shown::Palette256},
                      ColourCase{"Xterm256Truecolor", "xterm-256color", "truecolor", Shown::Rgb},
                      ColourCase{"Xterm24bit", "xterm", "24bit", Shown::Rgb}),
    testing_support::byName);

// The grey of the menu after a wrong entry is the PC's light grey, not the
// terminal's colour 7 (xterm's #E5E5E5, hard to tell from its white).
TEST(TerminalColours, TheGreyMenuIsVgaGreyOnA256ColourTerminal) {
    Session s;
    e2e::waitForMenu(s);
    s.send("x\r");
    ASSERT_TRUE(s.waitUntil([&] { return s.bells() == 1 && s.pcFg(1, 2) == 7; }));
    e2e::Cell frame = s.cell(1, 2);
    EXPECT_FALSE(frame.fgRgb);
    EXPECT_GE(frame.fg, 16);
    EXPECT_TRUE(testing_support::withinOneStep(testing_support::paletteRgb(frame.fg), 0xAAAAAA))
        << frame.fg;
}

// A type the program knows nothing of by its name, whose terminfo entry says it
// has 256 colours.
TEST(TerminalColours, ATerminfoEntryOf256ColoursIsBelieved) {
    testing_support::TempDir terminfo;
    testing_support::writeTerminfo(terminfo.path, "pcterm",
                                   testing_support::compiledTerminfo("pcterm|a test's own", 256));
    for (bool entry : {true, false}) {
        SCOPED_TRACE(entry ? "with its entry" : "without");
        e2e::Options options;
        options.env = {{"TERM", "pcterm"}, {"TERMINFO", entry ? terminfo.path : "/nonexistent"}};
        options.unsetEnv = {"TERMINFO_DIRS"};
        Session s(options);
        e2e::waitForMenu(s);
        e2e::Cell frame = s.cell(1, 2);
        EXPECT_EQ(frame.fg >= 16, entry) << frame.fg;
        EXPECT_EQ(s.pcFg(1, 2), 15);
    }
}

}  // namespace
