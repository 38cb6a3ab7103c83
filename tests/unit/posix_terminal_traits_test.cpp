// What the terminal is, as the environment tells it: its colours (COLORTERM, TERM
// and the colours its terminfo entry gives), and whether it erases in the colour set.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/terminal_traits.hpp"
#include "tests/param_names.hpp"

namespace {

using platform::posix::ColourDepth;
using platform::posix::colourDepthOf;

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
