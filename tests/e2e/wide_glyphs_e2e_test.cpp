// A terminal that draws the block two columns wide ("ambiguous width is wide", as
// GNU screen's cjkwidth) would break every frame and box: where the start-up probe
// finds it so, the screen is drawn with the ASCII stand-ins.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/model_screens.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/param_names.hpp"
#include "tests/temp_dir.hpp"

namespace {

using e2e::Session;

struct WideCase {
    const char* name;
    const char* answer;  // to the probe: where the cursor stopped on row 2
    bool early;          // the answer comes before the first frame is drawn
};

class BlocksDrawnWide : public ::testing::TestWithParam<WideCase> {};

// The answer is the one such a terminal gives: the cursor at column 12 (4, plus 8
// for the four repeated blocks) or 14 (ASCII repeated too). Come late, it has the
// screen drawn again.
TEST_P(BlocksDrawnWide, GetTheAsciiStandIns) {
    scripts::ModelRun model = e2e::modelRunOf("x\r");
    e2e::Options options;
    options.answers = e2e::Answers::Never;
    Session s(options);
    if (GetParam().early) {
        ASSERT_TRUE(s.waitUntil([&] { return s.output().find("\033[6n") != std::string::npos; }));
    } else {
        ASSERT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 0).empty(); }));
    }
    s.send(GetParam().answer);
    EXPECT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 0, false).empty(); }))
        << e2e::differencesFromModel(s, model, 0, false) << s.screenText();
    s.send("x\r");
    EXPECT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 2, false).empty(); }))
        << e2e::differencesFromModel(s, model, 2, false) << s.screenText();
}

INSTANTIATE_TEST_SUITE_P(Answers, BlocksDrawnWide,
                         ::testing::Values(WideCase{"NothingRepeated", "\033[2;12R", false},
                                           WideCase{"AsciiRepeated", "\033[2;14R", false},
                                           WideCase{"BeforeTheFirstFrame", "\033[2;12R", true}),
                         testing_support::byName);

// GNU screen itself, told to take ambiguous characters as wide: it answers the probe
// from its own window.
TEST(BlocksDrawnWide, InGnuScreenWithCjkWidth) {
    testing_support::TempDir dir;
    std::ofstream(dir / "screenrc") << "startup_message off\ncjkwidth on\n";
    std::filesystem::create_directory(dir / "sockets");
    std::filesystem::permissions(dir / "sockets", std::filesystem::perms::owner_all);
    scripts::ModelRun model = e2e::modelRunOf("");
    e2e::Options options;
    options.program = e2e::onPath("screen");
    std::string session = "sectiii-wide-" + std::to_string(getpid());
    options.args = {"-c", dir / "screenrc", "-S", session, SECTIII_BINARY};
    options.env = {{"SCREENDIR", dir / "sockets"}};
    {
        Session s(options);
        EXPECT_TRUE(s.waitUntil([&] {
            return e2e::differencesFromModel(s, model, 0, false).empty();
        })) << e2e::differencesFromModel(s, model, 0, false)
            << s.screenText();
    }
    // The harness has killed screen's client; its session goes too.
    std::string quit = "SCREENDIR='" + dir / "sockets" + "' '" + e2e::onPath("screen") + "' -S " +
                       session + " -X quit >/dev/null 2>&1";
    EXPECT_GE(std::system(quit.c_str()), 0);
}

}  // namespace
