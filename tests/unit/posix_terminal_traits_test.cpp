// What the terminal is, as the environment tells it: its colours (COLORTERM, TERM
// and its terminfo entry), and whether it erases in the colour set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/terminal_traits.hpp"
#include "tests/param_names.hpp"
#include "tests/temp_dir.hpp"
#include "tests/terminfo_entry.hpp"

namespace {

using platform::posix::ColourDepth;
using platform::posix::colourDepthOf;
using platform::posix::coloursOfTerminfoEntry;
using platform::posix::terminfoColours;
using platform::posix::terminfoDirectories;
using testing_support::compiledTerminfo;
using testing_support::writeTerminfo;

struct DepthCase {
    const char* name;
    const char* term;
    const char* colorterm;
    std::optional<int> terminfoColours;  // nullopt: no entry found
    ColourDepth depth;
};

class ColourChoice : public ::testing::TestWithParam<DepthCase> {};

TEST_P(ColourChoice, FollowsColortermThenTerminfoThenTheTypesName) {
    const DepthCase& c = GetParam();
    EXPECT_EQ(colourDepthOf(c.term, c.colorterm, c.terminfoColours), c.depth);
}

// 24-bit colour only where COLORTERM announces it; 256 colours where the entry says
// so or the type's name does (ssh passes TERM on, not COLORTERM); else sixteen.
INSTANTIATE_TEST_SUITE_P(
    Environments, ColourChoice,
    ::testing::Values(
        DepthCase{"TruecolorOnXterm", "xterm", "truecolor", 8, ColourDepth::TrueColour},
        DepthCase{"Colorterm24bit", "xterm-256color", "24bit", 256, ColourDepth::TrueColour},
        DepthCase{"TruecolorWithNoEntry", "xterm-256color", "truecolor", std::nullopt,
                  ColourDepth::TrueColour},
        DepthCase{"Xterm256ByItsEntry", "xterm-256color", nullptr, 256, ColourDepth::Palette256},
        DepthCase{"Xterm256ByItsNameAlone", "xterm-256color", nullptr, std::nullopt,
                  ColourDepth::Palette256},
        DepthCase{"Tmux256", "tmux-256color", "", std::nullopt, ColourDepth::Palette256},
        DepthCase{"Screen256", "screen-256color", nullptr, 256, ColourDepth::Palette256},
        DepthCase{"AnotherNameWith256InItsEntry", "pcterm", nullptr, 256, ColourDepth::Palette256},
        DepthCase{"DirectColourEntry", "xterm-direct", nullptr, 16777216, ColourDepth::Palette256},
        DepthCase{"ColortermOfAnotherKind", "xterm-256color", "yes", 256, ColourDepth::Palette256},
        DepthCase{"Xterm", "xterm", nullptr, 8, ColourDepth::Ansi16},
        DepthCase{"XtermWithNoEntry", "xterm", nullptr, std::nullopt, ColourDepth::Ansi16},
        DepthCase{"Rxvt88", "rxvt-88color", nullptr, 88, ColourDepth::Ansi16},
        DepthCase{"Linux", "linux", nullptr, 8, ColourDepth::Ansi16},
        DepthCase{"NoTerm", nullptr, nullptr, std::nullopt, ColourDepth::Ansi16}),
    testing_support::byName);

// Entries in both compiled formats, under the letter's folder or its hex code; the
// first directory that has one wins, whatever it says.
TEST(Terminfo, TheColoursOfTheFirstEntryFoundAreRead) {
    testing_support::TempDir first, second;
    writeTerminfo(second.path, "pcterm", compiledTerminfo("pcterm", 256));
    std::vector<std::string> both{first.path, second.path};
    EXPECT_EQ(terminfoColours("pcterm", both), 256);
    writeTerminfo(first.path, "pcterm", compiledTerminfo("pcterm|wide", 88, true), true);
    EXPECT_EQ(terminfoColours("pcterm", both), 88);
    EXPECT_EQ(terminfoColours("pcterm", {second.path}), 256);
    EXPECT_EQ(terminfoColours("another", both), std::nullopt);
    EXPECT_EQ(terminfoColours(nullptr, both), std::nullopt);
    EXPECT_EQ(terminfoColours("", both), std::nullopt);
}

// A name that could reach outside the directories is looked up nowhere.
// Each name below would reach an entry were it taken as a path.
TEST(Terminfo, ANameWithASlashOrLeadingDotIsNoTerminals) {
    testing_support::TempDir dir;
    std::string entry = compiledTerminfo("pcterm", 256);
    writeTerminfo(dir.path, "pcterm", entry);         // dir/p/pcterm
    writeTerminfo(dir.path + "/p", "pcterm", entry);  // dir/p/p/pcterm
    std::ofstream(dir.path + "/.hidden") << entry;    // dir/./.hidden
    std::filesystem::create_directories(dir.path + "/x");
    EXPECT_EQ(terminfoColours("pcterm", {dir.path}), 256);
    EXPECT_EQ(terminfoColours("../p/pcterm", {dir.path + "/x"}), std::nullopt);
    EXPECT_EQ(terminfoColours("p/pcterm", {dir.path}), std::nullopt);
    EXPECT_EQ(terminfoColours(".hidden", {dir.path}), std::nullopt);
}

// Whatever the file holds, nothing is read past its end, and only a count of
// colours it really gives is believed.
TEST(Terminfo, AnEntryThatIsDamagedOrNamesNoColoursGivesNone) {
    std::string good = compiledTerminfo("pcterm|even length", 256);
    EXPECT_EQ(coloursOfTerminfoEntry(good), 256);
    EXPECT_EQ(coloursOfTerminfoEntry(compiledTerminfo("odd", 256)), 256);
    EXPECT_EQ(coloursOfTerminfoEntry(compiledTerminfo("pcterm", 8, true)), 8);
    EXPECT_EQ(coloursOfTerminfoEntry(compiledTerminfo("pcterm", 16777216, true)), 16777216);
    EXPECT_EQ(coloursOfTerminfoEntry(compiledTerminfo("pcterm", std::nullopt)), std::nullopt);
    EXPECT_EQ(coloursOfTerminfoEntry(compiledTerminfo("pcterm", -2, true)), std::nullopt);
    for (std::size_t size = 0; size < good.size(); ++size) {
        EXPECT_EQ(coloursOfTerminfoEntry(good.substr(0, size)), std::nullopt) << size;
    }
    std::string badMagic = good;
    badMagic[0] = 'x';
    EXPECT_EQ(coloursOfTerminfoEntry(badMagic), std::nullopt);
    // Fewer numbers than max_colors's place: the entry has none.
    std::string fewNumbers = good;
    fewNumbers[6] = 13;
    EXPECT_EQ(coloursOfTerminfoEntry(fewNumbers), std::nullopt);
}

// As ncurses looks: $TERMINFO, ~/.terminfo, $TERMINFO_DIRS (an empty part standing
// for the system's), then the system's.
TEST(Terminfo, TheDirectoriesAreSearchedInTheOrderNcursesUses) {
    using Dirs = std::vector<std::string>;
    const Dirs system{"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    EXPECT_EQ(terminfoDirectories(nullptr, nullptr, nullptr), system);
    EXPECT_EQ(terminfoDirectories("", "", ""), system);
    Dirs expected{"/t", "/home/u/.terminfo", "/a"};
    expected.insert(expected.end(), system.begin(), system.end());
    expected.push_back("/b");
    EXPECT_EQ(terminfoDirectories("/t", "/home/u", "/a::/b"), expected);
    EXPECT_EQ(terminfoDirectories(nullptr, "/home/u", "/a"), (Dirs{"/home/u/.terminfo", "/a"}));
}

// The entries this machine has, where it has them.
TEST(Terminfo, TheSystemsXtermEntriesAreRead) {
    const std::vector<std::string> system = terminfoDirectories(nullptr, nullptr, nullptr);
    std::optional<int> xterm = terminfoColours("xterm", system);
    std::optional<int> xterm256 = terminfoColours("xterm-256color", system);
    if (!xterm && !xterm256) GTEST_SKIP() << "no terminfo entries for xterm here";
    if (xterm) {
        EXPECT_EQ(*xterm, 8);
    }
    if (xterm256) {
        EXPECT_EQ(*xterm256, 256);
    }
}

// GNU screen erases to its own background, so it gets no erases: found by STY, or
// by a screen terminal type outside tmux (inside, TERM is screen too).
TEST(TerminalTraits, OnlyGnuScreenIsTakenToEraseToItsOwnBackground) {
    struct Case {
        const char* term;
        const char* sty;
        const char* tmux;
        bool erasesInColour;
    };
    for (const Case& c :
         {Case{"xterm-256color", nullptr, nullptr, true}, Case{"linux", nullptr, nullptr, true},
          Case{"screen", nullptr, nullptr, false},
          Case{"screen.xterm-256color", nullptr, nullptr, false},
          Case{"screen-256color", nullptr, "/tmp/tmux-0/default,1,0", true},
          Case{"tmux-256color", nullptr, "/tmp/tmux-0/default,1,0", true},
          Case{"xterm-256color", "1234.pts-0.host", nullptr, false},
          Case{"screen", "1234.pts-0.host", "/tmp/tmux-0/default,1,0", false},
          Case{"xterm", "", "", true}, Case{nullptr, nullptr, nullptr, true}}) {
        EXPECT_EQ(platform::posix::erasesInColourFor(c.term, c.sty, c.tmux), c.erasesInColour)
            << (c.term ? c.term : "(no TERM)") << " STY " << (c.sty ? c.sty : "(none)") << " TMUX "
            << (c.tmux ? c.tmux : "(none)");
    }
}

}  // namespace
