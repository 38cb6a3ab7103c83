// The terminal back end in the real program: the screen and keys are the
// controlling terminal's whatever standard input and output are, the character
// set follows the locale, and every ending signal leaves the terminal as found.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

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

// A locale whose character set is ISO-8859-1, made for the test in a directory of
// its own (the system need have none installed).
class Latin1Locale {
public:
    Latin1Locale() {
        std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                              "/sectiii-locale-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        dir_ = pattern;
        // It warns of the categories POSIX leaves out; only the character type matters.
        std::string make = "localedef -c -i POSIX -f ISO-8859-1 '" + dir_ + "/latin1' 2>/dev/null";
        int ignored = std::system(make.c_str());
        (void)ignored;
        made_ = access((dir_ + "/latin1/LC_CTYPE").c_str(), R_OK) == 0;
    }
    ~Latin1Locale() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    bool made() const { return made_; }
    Options options() const {
        Options o;
        o.env = {{"LOCPATH", dir_}, {"LC_ALL", "latin1"}};
        return o;
    }

private:
    std::string dir_;
    bool made_ = false;
};

// Under ISO-8859-1 the terminal sends é as one byte, 0xE9: read in the locale's
// character set, it is the code page's é (shown as its ASCII stand-in, as all
// output is outside UTF-8); ©, which the code page lacks, rings the bell.
TEST(PosixTerminal, TypedBytesAreReadInTheLocalesCharacterSet) {
    Latin1Locale locale;
    ASSERT_TRUE(locale.made()) << "localedef could not make an ISO-8859-1 locale";
    Session s(locale.options());
    waitForMenu(s);
    s.send("\xe9");
    ASSERT_TRUE(s.waitForCursor(20, 55)) << s.screenText();
    EXPECT_TRUE(s.textAt(20, 52, "? e"));
    for (int bell = 1; bell <= 2; ++bell) {
        ASSERT_TRUE(s.waitUntil([&] { return s.sleepsInPoll(); }));
        s.send("\xa9");
        ASSERT_TRUE(s.waitUntil([&] { return s.bells() == bell; })) << s.bells();
    }
    s.send("\xe9\r");
    ASSERT_TRUE(s.waitUntil([&] { return s.bells() == 3; }));  // "éé": a wrong entry
    waitForMenu(s);
    for (unsigned char byte : s.output()) ASSERT_LT(byte, 0x80);
}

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
