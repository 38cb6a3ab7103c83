// The hand-over passes on the signals as the program was given them, as a plain
// exec would: what its caller ignored (SIGHUP under nohup, a shell's trap "" INT
// QUIT) stays ignored for TOLVARE.EXE, and what was blocked stays blocked.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/param_names.hpp"
#include "tests/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::Session;

struct GivenCase {
    const char* name;
    std::vector<int> ignored, blocked;
};

unsigned long long maskOf(const std::vector<int>& signals) {
    unsigned long long mask = 0;
    for (int sig : signals) mask |= 1ull << (sig - 1);
    return mask;
}

// A field of /proc/PID/status as a mask, without signals 32 and 33, which are the C
// library's own: no program can set them, and each new one claims them afresh.
unsigned long long statusMask(const std::string& status, const char* field) {
    std::size_t at = status.find(field);
    if (at == std::string::npos) return ~0ull;
    return std::stoull(status.substr(at + std::strlen(field), 16), nullptr, 16) & ~(3ull << 31);
}

class SignalsGiven : public ::testing::TestWithParam<GivenCase> {};

// TOLVARE.EXE is a copy of grep, told by the command-line tail to show its own
// signal masks.
TEST_P(SignalsGiven, AreHandedOnToTolvare) {
    const GivenCase& c = GetParam();
    testing_support::TempDir dir;
    fs::copy_file("/bin/grep", dir / "TOLVARE.EXE");
    e2e::Options options;
    options.cwd = dir.path;
    options.args = {"-E", "^Sig(Ign|Blk)", "/proc/self/status"};
    options.stdoutFile = dir / "status.txt";
    options.ignoredSignals = c.ignored;
    options.blockedSignals = c.blocked;
    Session s(options);
    e2e::waitForMenu(s);
    s.send("5\r");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0) << s.screenText();
    std::string status = e2e::readFile(dir / "status.txt");
    EXPECT_EQ(statusMask(status, "SigIgn:\t"), maskOf(c.ignored)) << status;
    EXPECT_EQ(statusMask(status, "SigBlk:\t"), maskOf(c.blocked)) << status;
}

INSTANTIATE_TEST_SUITE_P(Given, SignalsGiven,
                         ::testing::Values(GivenCase{"NothingIgnoredOrBlocked", {}, {}},
                                           GivenCase{"UnderNohup", {SIGHUP}, {}},
                                           GivenCase{
                                               "TrapIgnoringIntAndQuit", {SIGINT, SIGQUIT}, {}},
                                           GivenCase{"Usr1AndTermBlocked", {}, {SIGUSR1, SIGTERM}},
                                           GivenCase{"AllOfThem",
                                                     {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTSTP},
                                                     {SIGUSR1, SIGTERM, SIGWINCH}}),
                         testing_support::byName);

}  // namespace
