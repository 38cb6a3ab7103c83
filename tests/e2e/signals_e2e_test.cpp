// Signals from outside and the terminal's hang-up: every signal that ends the
// program leaves the terminal as found; an interrupt, a stop and a continue do what
// the program's state asks; signals its parent ignored stay ignored.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/e2e/terminal_as_found.hpp"
#include "tests/param_names.hpp"

namespace {

using e2e::expectTerminalAsFound;
using e2e::modesRestored;
using e2e::openChapterOne;
using e2e::Options;
using e2e::Session;
using e2e::waitForMenu;
using namespace std::chrono_literals;

// The sanitizers catch some of these signals themselves; the program's own
// handling is what is under test.
constexpr const char* kLeaveSignalsAlone = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0";

// Every signal whose default action ends a process, found by trying each number
// on a child of our own rather than from a list: SIGKILL and SIGSTOP aside, the
// numbers the C library keeps for itself left out (it refuses to set them), and
// SIGINT, which the program reads as Ctrl-Break, tested on its own.
std::vector<int> signalsThatEndAProcess() {
    std::vector<int> found;
    for (int number = 1; number < NSIG; ++number) {
        if (number == SIGKILL || number == SIGSTOP || number == SIGINT) continue;
        pid_t child = fork();
        if (child == 0) {
            rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            struct sigaction fallBack {};
            fallBack.sa_handler = SIG_DFL;
            if (sigaction(number, &fallBack, nullptr) != 0) _exit(2);
            sigset_t only;
            sigemptyset(&only);
            sigaddset(&only, number);
            sigprocmask(SIG_UNBLOCK, &only, nullptr);
            raise(number);
            _exit(0);
        }
        int status = 0;
        if (waitpid(child, &status, WUNTRACED) != child) continue;
        if (WIFSTOPPED(status)) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            continue;
        }
        if (WIFSIGNALED(status) && WTERMSIG(status) == number) found.push_back(number);
    }
    return found;
}

std::string signalName(int number) {
    if (number >= SIGRTMIN && number <= SIGRTMAX) {
        if (number == SIGRTMAX) return "RTMAX";
        return number == SIGRTMIN ? "RTMIN" : "RTMIN_" + std::to_string(number - SIGRTMIN);
    }
    const char* name = sigabbrev_np(number);
    return name != nullptr ? name : "SIG" + std::to_string(number);
}

// The modes a new pseudo-terminal has, which the program found at its start.
termios freshTerminalModes() {
    int master = -1, slave = -1;
    termios modes{};
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
        tcgetattr(slave, &modes);
        close(master);
        close(slave);
    }
    return modes;
}

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b) &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, PutsTheTerminalBackAndEndsByThatSignal) {
    const int number = GetParam();
    Options o;
    o.env = {{"ASAN_OPTIONS", kLeaveSignalsAlone}};
    Session s(o);
    waitForMenu(s);
    ASSERT_FALSE(modesRestored(s)) << "not in raw mode at the menu";
    ASSERT_EQ(kill(s.pid(), number), 0);
    int status = s.waitExit();
    ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
    EXPECT_EQ(WTERMSIG(status), number);
    EXPECT_TRUE(sameModes(s.modes(), freshTerminalModes()));
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_TRUE(s.penIsPlain());
    expectTerminalAsFound(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::ValuesIn(signalsThatEndAProcess()),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return signalName(param.param);
                         });

// SIGINT is Ctrl-Break: at the menu it ends the program as Ctrl-C does.
TEST(Signals, InterruptAtTheMenuWritesBreakAndEndsWith0WithTheTerminalBack) {
    Session s;
    waitForMenu(s);
    ASSERT_FALSE(modesRestored(s));
    kill(s.pid(), SIGINT);
    ASSERT_TRUE(s.waitForText(20, 52, "? *Break*")) << s.screenText();
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
    EXPECT_TRUE(modesRestored(s));
    EXPECT_TRUE(s.cursorVisible());
}

TEST(Signals, InterruptOnAPageIsDropped) {
    Session s;
    openChapterOne(s);
    std::string page = s.screenText();
    kill(s.pid(), SIGINT);
    ASSERT_TRUE(s.waitUntil([&] { return s.sleepsInPoll(); }));
    s.drain(50ms);
    EXPECT_TRUE(s.running());
    EXPECT_EQ(s.screenText(), page);
    s.send(" ");  // the page still turns
    ASSERT_TRUE(s.waitUntil([&] { return s.screenText() != page; })) << s.screenText();
    EXPECT_TRUE(s.textAt(23, 22, "Press SPACE BAR for next page!"));
}

TEST(Signals, StopPutsTheTerminalBackAndContinueRedraws) {
    Session s;
    waitForMenu(s);
    kill(s.pid(), SIGTSTP);
    int status = 0;
    ASSERT_EQ(waitpid(s.pid(), &status, WUNTRACED), s.pid());
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_TRUE(s.waitUntil([&] { return modesRestored(s); }));
    s.send("\033[2J");  // nothing reads this; the screen is scribbled on by "someone else"
    kill(s.pid(), SIGCONT);
    ASSERT_TRUE(s.waitUntil([&] { return !modesRestored(s); }));
    waitForMenu(s);
    s.send("\x03");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
}

// Continued in the background it leaves the shell's screen alone; brought to the
// foreground it takes the terminal back and redraws.
TEST(Signals, ContinuedInTheBackgroundItKeepsOffTheShellsScreen) {
    Options o = e2e::interactiveShell();
    o.env.emplace_back("TUTORIAL", SECTIII_BINARY);
    Session s(o);
    ASSERT_TRUE(
        s.waitUntil([&] { return s.screenText().find(e2e::kShellPrompt) != std::string::npos; }));
    s.send("\"$TUTORIAL\"\r");
    waitForMenu(s);
    pid_t tutorial = s.firstChild();
    ASSERT_GT(tutorial, 0);
    kill(tutorial, SIGTSTP);
    // Stopped (the shell's line editor has the terminal's modes now).
    ASSERT_TRUE(s.waitUntil([&] { return Session::processState(tutorial) == 'T'; }));
    s.send("clear; bg\r");
    // The job line `bg` prints, on the cleared screen.
    ASSERT_TRUE(s.waitUntil([&] { return s.screenText().find("\" &") != std::string::npos; }));
    s.drain(300ms);
    EXPECT_EQ(s.screenText().find("PRESENTS!"), std::string::npos) << s.screenText();
    s.send("fg\r");
    waitForMenu(s);
    EXPECT_TRUE(s.textAt(9, 10, "Brellomatic")) << s.screenText();
    s.send("\x03");
    ASSERT_TRUE(s.waitForText(20, 52, "? *Break*"));
}

// The program started by a shell that ignores a signal (as `nohup` and `&` do).
Options withIgnored(const char* signalName) {
    Options o;
    o.program = "/bin/sh";
    o.args = {"-c", std::string("trap '' ") + signalName + "; exec \"$0\"", SECTIII_BINARY};
    return o;
}

TEST(Signals, AnInterruptInheritedAsIgnoredStaysIgnored) {
    Session s(withIgnored("INT"));
    waitForMenu(s);
    kill(s.pid(), SIGINT);
    // A resize after it: once its repaint shows, the interrupt has come and gone.
    s.resize(30, 100);
    waitForMenu(s, 2, 10);
    s.send("7");
    ASSERT_TRUE(s.waitForText(22, 62, "? 7")) << s.screenText();
    EXPECT_TRUE(s.running());
    EXPECT_EQ(s.screenText().find("*Break*"), std::string::npos) << s.screenText();
    kill(s.pid(), SIGTERM);
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 128 + SIGTERM);
}

// Closing the terminal ends the program at once, whatever it waits for, and even
// where its parent had it ignore the hang-up signal.
struct HangUpCase {
    const char* name;
    bool onAPage;          // else at the menu
    bool hangUpsIgnored;   // started with SIGHUP ignored
    e2e::Millis deadline;  // it has ended by then
};

class HangUp : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(HangUp, EndsTheProgramAtOnceAsByTheHangUpSignal) {
    const HangUpCase& c = GetParam();
    Session s(c.hangUpsIgnored ? withIgnored("HUP") : Options{});
    if (c.onAPage) {
        openChapterOne(s);
    } else {
        waitForMenu(s);
    }
    s.hangUp();
    int status = s.waitExit(c.deadline);
    ASSERT_NE(status, -1) << "still running " << c.deadline.count() << " ms after the hang-up";
    EXPECT_EQ(e2e::exitCodeOf(status), 128 + SIGHUP);
}

INSTANTIATE_TEST_SUITE_P(Terminal, HangUp,
                         ::testing::Values(HangUpCase{"AtTheMenu", false, false, 200ms},
                                           HangUpCase{"OnAPage", true, false, 200ms},
                                           HangUpCase{"AtTheMenuWithHangUpSignalsIgnored", false,
                                                      true, 1000ms}),
                         testing_support::byName);

}  // namespace
