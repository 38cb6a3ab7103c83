// The terminal back end in the real program: the screen and keys are the
// controlling terminal's whatever standard input and output are, the character
// set follows the locale, and every ending signal leaves the terminal as found.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <fstream>
#include <sstream>
#include <string>

#include "console/cp437.hpp"
#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/temp_dir.hpp"

namespace {

using e2e::Options;
using e2e::Session;
using e2e::waitForMenu;
using namespace std::chrono_literals;

bool modesRestored(const Session& s) {
    termios t = s.modes();
    return (t.c_lflag & (ECHO | ICANON | ISIG)) == static_cast<tcflag_t>(ECHO | ICANON | ISIG) &&
           (t.c_oflag & OPOST) != 0;
}

// What the program sent after it last turned autowrap off: the way out.
std::string leaving(const Session& s) {
    std::size_t at = s.output().rfind("\033[?7l");
    return at == std::string::npos ? s.output() : s.output().substr(at);
}

void expectTerminalAsFound(const Session& s) {
    EXPECT_TRUE(modesRestored(s));
    std::string way = leaving(s);
    for (std::string_view part : {"\033[0m", "\033[?7h", "\033[0 q", "\033[?25h"}) {
        EXPECT_NE(way.find(part), std::string::npos) << "no " << part.substr(1) << " sent";
    }
    EXPECT_EQ(s.output().find("\033[?1049h"), std::string::npos) << "alternate screen used";
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sanitizers catch some of these signals themselves; the program's own
// handling is what is under test.
constexpr const char* kLeaveSignalsAlone = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0";

TEST(PosixTerminal, ScreenAndKeysAreTheTerminalsWhateverStandardInputAndOutputAre) {
    testing_support::TempDir dir;
    std::string out = dir / "stdout";
    Options o;
    o.stdinFile = "/dev/null";
    o.stdoutFile = out;
    Session s(o);
    waitForMenu(s);
    s.send("\x03");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
    EXPECT_TRUE(s.textAt(20, 52, "? *Break*")) << s.screenText();
    EXPECT_EQ(fileText(out), "");
    expectTerminalAsFound(s);
}

// Where the cursor is left: ways_out_e2e_test.cpp.
TEST(PosixTerminal, TheLastScreenStandsAndTheTerminalIsAsFound) {
    Session s;
    waitForMenu(s);
    std::string frame = s.row(1);
    s.send("\x03");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
    EXPECT_EQ(s.row(1), frame);
    EXPECT_TRUE(s.cursorVisible());
    expectTerminalAsFound(s);
}

TEST(PosixTerminal, WithoutAUtf8LocaleTheScreenIsPlainAscii) {
    Options o;
    o.env = {{"LC_ALL", "C"}};
    Session s(o);
    waitForMenu(s);
    char block = console::kCp437ToAscii[219];
    EXPECT_EQ(s.row(1), " " + std::string(78, block) + " ");
    for (unsigned char byte : s.output()) ASSERT_LT(byte, 0x80);
}

struct FatalCase {
    const char* name;
    int signal;
};

class PosixFatalSignal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(PosixFatalSignal, PutsTheTerminalBackAndEndsByThatSignal) {
    Options o;
    o.env = {{"ASAN_OPTIONS", kLeaveSignalsAlone}};
    Session s(o);
    waitForMenu(s);
    kill(s.pid(), GetParam().signal);
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 128 + GetParam().signal);
    EXPECT_TRUE(s.cursorVisible());
    expectTerminalAsFound(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, PosixFatalSignal,
                         ::testing::Values(FatalCase{"ABRT", SIGABRT}, FatalCase{"BUS", SIGBUS},
                                           FatalCase{"FPE", SIGFPE}, FatalCase{"ILL", SIGILL},
                                           FatalCase{"SEGV", SIGSEGV}),
                         [](const ::testing::TestParamInfo<FatalCase>& param) {
                             return std::string(param.param.name);
                         });

// The program started by a shell that ignores a signal (as `nohup` and `&` do).
Options withIgnored(const char* signalName) {
    Options o;
    o.program = "/bin/sh";
    o.args = {"-c", std::string("trap '' ") + signalName + "; exec \"$0\"", SECTIII_BINARY};
    return o;
}

TEST(PosixTerminal, AHangUpEndsTheProgramEvenWithHangUpSignalsIgnored) {
    Session s(withIgnored("HUP"));
    waitForMenu(s);
    s.hangUp();
    int status = s.waitExit(1s);
    ASSERT_NE(status, -1) << "still running a second after the hang-up";
    EXPECT_EQ(e2e::exitCodeOf(status), 128 + SIGHUP);
}

TEST(PosixTerminal, AnInterruptInheritedAsIgnoredStaysIgnored) {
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

TEST(PosixTerminal, CtrlZAndCtrlBackslashAreKeysNotSignals) {
    Session s;
    waitForMenu(s);
    s.send(
        "\032\034"
        "7");  // Ctrl-Z, Ctrl-\, 7
    // Neither stopped nor ended the program: the key after them is read.
    ASSERT_TRUE(s.waitForText(20, 52, "? 7")) << s.screenText();
    EXPECT_TRUE(s.running());
    EXPECT_FALSE(modesRestored(s));
    s.send("\x03");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
}

}  // namespace
