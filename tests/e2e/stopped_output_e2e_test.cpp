// Output stopped at the terminal (flow control, as a serial line's can stop it):
// a signal that ends the program still ends it, with the terminal's modes back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/e2e/terminal_as_found.hpp"
#include "tests/param_names.hpp"

namespace {

using e2e::Session;

struct EndingCase {
    const char* name;
    int signal;
};

class WithOutputStopped : public ::testing::TestWithParam<EndingCase> {};

TEST_P(WithOutputStopped, AnEndingSignalStillEndsItAndPutsTheModesBack) {
    Session s;
    e2e::waitForMenu(s);
    // The program's side of the terminal, whose output is stopped as XOFF would.
    int side = open(ptsname(s.master()), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(side, 0);
    ASSERT_EQ(tcflow(side, TCOOFF), 0);
    s.send("1");  // its echo cannot go out: the program is left writing
    kill(s.pid(), GetParam().signal);
    int status = s.waitExit();
    ASSERT_NE(status, -1) << "still running, its way out held up by the stopped output";
    EXPECT_EQ(e2e::exitCodeOf(status), 128 + GetParam().signal);
    EXPECT_TRUE(e2e::modesRestored(s));
    tcflow(side, TCOON);
    close(side);
}

INSTANTIATE_TEST_SUITE_P(Signals, WithOutputStopped,
                         ::testing::Values(EndingCase{"Terminate", SIGTERM},
                                           EndingCase{"HangUp", SIGHUP},
                                           EndingCase{"Quit", SIGQUIT}),
                         testing_support::byName);

}  // namespace
