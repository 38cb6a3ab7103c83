// Small limits of stack and memory: choice 5 takes a few kilobytes of stack, and
// memory running out ends the program in one line, with the terminal put back.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/model_screens.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::readFile;
using e2e::Session;

// The sanitizers' own bookkeeping takes more stack, and a vast address space.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The environment and the arguments sit at the top of the stack and count against
// its limit: what they take comes on top of the limit under test.
long environmentBytes() {
    long bytes = 0;
    for (char** e = environ; *e != nullptr; ++e) bytes += static_cast<long>(std::strlen(*e)) + 9;
    return bytes + 4096;
}

class StackLimit : public ::testing::TestWithParam<int> {};

TEST_P(StackLimit, ChoiceFiveRunsTolvare) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers need more stack of their own";
    testing_support::TempDir dir;
    std::ofstream(dir / "TOLVARE.EXE") << "#!/bin/sh\nexit 42\n";
    fs::permissions(dir / "TOLVARE.EXE", fs::perms(0755));
    e2e::Options options;
    options.cwd = dir.path;
    options.limits = {{RLIMIT_STACK, GetParam() * 1024L + environmentBytes()}};
    Session s(options);
    e2e::waitForMenu(s);
    s.send("5\r");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 42) << s.screenText();
}

INSTANTIATE_TEST_SUITE_P(Kilobytes, StackLimit, ::testing::Values(32, 40, 48),
                         [](const auto& test) { return std::to_string(test.param) + "KiB"; });

// Address space from too little to start at all up to enough for chapter two: each
// run shows the chapter, or ends with one line and exit code 1 with the terminal
// put back, or (with too little even to load) never starts; none ends by a signal.
// Somewhere on the way memory runs out while the program runs.
TEST(AddressSpaceLimit, RunningOutEndsInOneLineWithTheTerminalBack) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers reserve a vast address space";
    testing_support::TempDir dir;
    scripts::ModelRun model = e2e::modelRunOf("2\r    ");
    // With little memory the locale may not load: then the stand-ins are drawn.
    auto shows = [&](const Session& s, std::size_t wait) {
        return e2e::differencesFromModel(s, model, wait).empty() ||
               e2e::differencesFromModel(s, model, wait, false).empty();
    };
    int ranOut = 0, completed = 0, completedInARow = 0;
    // In steps finer than the span in which it starts but runs out; done once more
    // memory plainly changes nothing.
    for (long kib = 1024; kib <= 16384 && completedInARow < 4; kib += 32) {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        e2e::Options options;
        options.limits = {{RLIMIT_AS, kib * 1024}};
        options.stderrFile = dir / "err.txt";
        Session s(options);
        // Each key once its screen stands: the menu, "2", the four pages, the menu.
        std::size_t shown = 0;
        for (char key : std::string_view("2\r    ")) {
            if (!s.waitUntil([&] { return !s.running() || shows(s, shown); }) || !s.running()) {
                break;
            }
            s.send(std::string(1, key));
            ++shown;
        }
        bool completedHere = s.running() &&
                             s.waitUntil([&] { return !s.running() || shows(s, shown); }) &&
                             s.running();
        if (completedHere) {
            ++completed;
            ++completedInARow;
            continue;
        }
        completedInARow = 0;
        int code = e2e::exitCodeOf(s.waitExit());
        if (code == 127) continue;  // too little to load the program at all
        ASSERT_EQ(code, 1) << s.screenText();
        EXPECT_EQ(readFile(dir / "err.txt"), "sectiii: out of memory\n");
        termios modes = s.modes();
        EXPECT_EQ(modes.c_lflag & (ECHO | ICANON), tcflag_t(ECHO | ICANON));
        ++ranOut;
    }
    EXPECT_GT(ranOut, 0) << "no limit ran out of memory";
    EXPECT_GT(completed, 0) << "no limit was enough";
}

}  // namespace
