// Kinds of terminal. The four screens users see most, cell for cell as the model
// has them, and again after resizes: in libvterm (with REP, and where the terminal
// does not answer the probe, without), in real tmux (REP for ASCII only) and in real
// GNU screen (no erase in colour, no REP), in UTF-8 and with the ASCII stand-ins;
// tmux and screen run in the pseudo-terminal harness, and what they show of the
// program's window is read back through libvterm. Then the start-up probe, the
// Linux console's cursor, and the terminal types that cannot show the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/model_screens.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/e2e/terminal_as_found.hpp"
#include "tests/param_names.hpp"
#include "tests/temp_dir.hpp"

namespace {

using e2e::Options;
using e2e::Session;
using e2e::waitForMenu;

using e2e::onPath;

// Runs a command and waits for it, its output thrown away.
void run(std::vector<std::string> words, const std::vector<std::string>& env) {
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings = env;
    pid_t pid = fork();
    if (pid == 0) {
        for (auto& setting : settings) putenv(setting.data());
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
}

// Where the program runs: in the harness's libvterm itself, or in tmux or GNU
// screen shown on it.
enum class Host : std::uint8_t { Libvterm, LibvtermNotAnswering, Tmux, Screen };

struct TerminalCase {
    const char* name;
    Host host;
    bool utf8;
};

class FourScreens : public ::testing::TestWithParam<TerminalCase> {
protected:
    void SetUp() override {
        const TerminalCase& c = GetParam();
        std::string locale = c.utf8 ? "C.UTF-8" : "C";
        Options options;
        switch (c.host) {
            case Host::Libvterm:
            case Host::LibvtermNotAnswering:
                options.env = {{"LC_ALL", locale}};
                if (c.host == Host::LibvtermNotAnswering) options.answers = e2e::Answers::Never;
                break;
            case Host::Tmux:
                // A server of its own, its socket in our directory; no status line.
                std::ofstream(dir_ / "tmux.conf") << "set -g status off\n";
                tmuxEnv_ = {"TMUX_TMPDIR=" + dir_.path};
                options.program = onPath("tmux");
                options.args = {"-L",          "sectiii", "-f",  dir_ / "tmux.conf",
                                "new-session", "--",      "env", "LC_ALL=" + locale,
                                SECTIII_BINARY};
                options.env = {{"TMUX_TMPDIR", dir_.path}};
                options.unsetEnv = {"TMUX"};
                break;
            case Host::Screen:
                std::ofstream(dir_ / "screenrc") << "startup_message off\n";
                std::filesystem::create_directory(dir_ / "sockets");
                std::filesystem::permissions(dir_ / "sockets", std::filesystem::perms::owner_all);
                options.program = onPath("screen");
                options.args = {"-c",  dir_ / "screenrc",  "-S",          "sectiii",
                                "env", "LC_ALL=" + locale, SECTIII_BINARY};
                options.env = {{"SCREENDIR", dir_ / "sockets"}};
                screenEnv_ = {"SCREENDIR=" + dir_ / "sockets"};
                break;
        }
        terminal_ = std::make_unique<Session>(options);
    }

    // The terminal comes to show the model's display at `wait`, or the test says
    // where not.
    void expectShows(const scripts::ModelRun& model, std::size_t wait, const char* what) {
        bool utf8 = GetParam().utf8;
        auto differences = [&] { return e2e::differencesFromModel(*terminal_, model, wait, utf8); };
        EXPECT_TRUE(terminal_->waitUntil([&] { return differences().empty(); }))
            << what << ":\n"
            << differences() << terminal_->screenText();
    }

    // The harness kills the client; the server (tmux's) or session (screen's) would
    // stay, detached, with the program in it.
    void TearDown() override {
        terminal_.reset();
        if (!tmuxEnv_.empty()) run({onPath("tmux"), "-L", "sectiii", "kill-server"}, tmuxEnv_);
        if (!screenEnv_.empty()) run({onPath("screen"), "-S", "sectiii", "-X", "quit"}, screenEnv_);
    }

    testing_support::TempDir dir_;
    std::vector<std::string> tmuxEnv_, screenEnv_;
    std::unique_ptr<Session> terminal_;
};

TEST_P(FourScreens, ShowTheModelsCellsAlsoAfterResizes) {
    scripts::ModelRun model = e2e::modelRunOf("x\r1\r ");
    ASSERT_EQ(model.waits.size(), 6u);
    expectShows(model, 0, "the first menu");
    terminal_->resize(30, 100);
    expectShows(model, 0, "the menu, 100x30");
    terminal_->resize(25, 80);
    expectShows(model, 0, "the menu, 80x25 again");
    terminal_->send("x");
    expectShows(model, 1, "x typed");
    terminal_->send("\r");
    expectShows(model, 2, "the grey menu");
    terminal_->send("1");
    expectShows(model, 3, "1 typed");
    terminal_->send("\r");
    expectShows(model, 4, "page 1 of chapter one");
    terminal_->send(" ");
    expectShows(model, 5, "page 2");
    terminal_->resize(30, 100);
    expectShows(model, 5, "page 2, 100x30");
    terminal_->resize(24, 80);
    expectShows(model, 5, "page 2, 80x24");
    terminal_->resize(25, 80);
    expectShows(model, 5, "page 2, 80x25 again");

    Host host = GetParam().host;
    if (host == Host::Libvterm || host == Host::LibvtermNotAnswering) {
        // REP ("ESC [ n b") goes only to a terminal that answered the probe. (Under
        // tmux and screen the harness sees what they send, not the program.)
        const std::string& output = terminal_->output();
        std::string drawn = output.substr(output.find("\033[6n") + 4);
        bool repeated = std::regex_search(drawn, std::regex("\033\\[[0-9]*b"));
        EXPECT_EQ(repeated, host == Host::Libvterm);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, FourScreens,
                         ::testing::Values(TerminalCase{"LibvtermUtf8", Host::Libvterm, true},
                                           TerminalCase{"LibvtermAscii", Host::Libvterm, false},
                                           TerminalCase{"LibvtermNotAnsweringTheProbeUtf8",
                                                        Host::LibvtermNotAnswering, true},
                                           TerminalCase{"TmuxUtf8", Host::Tmux, true},
                                           TerminalCase{"TmuxAscii", Host::Tmux, false},
                                           TerminalCase{"GnuScreenUtf8", Host::Screen, true},
                                           TerminalCase{"GnuScreenAscii", Host::Screen, false}),
                         testing_support::byName);

// Keys typed while the program waits for the terminal's answer at start are kept,
// in order: here they choose chapter one before the answer comes.
TEST(StartUpProbe, KeysTypedBeforeTheAnswerAreKeptInOrder) {
    scripts::ModelRun model = e2e::modelRunOf("1\r");
    Options options;
    options.answers = e2e::Answers::Held;
    Session s(options);
    ASSERT_TRUE(s.waitUntil([&] { return s.answered().find("R") != std::string::npos; }))
        << "the program never asked where the cursor stands";
    s.send("1\r");
    s.releaseAnswers();
    EXPECT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 2).empty(); }))
        << e2e::differencesFromModel(s, model, 2) << s.screenText();
}

// The Linux console takes no DECSCUSR (it would show a stray "q"): its own cursor
// sizes stand in, and the restore gives back its default.
TEST(CursorShapes, OnTheLinuxConsoleTheConsolesOwnSequencesAreUsed) {
    Options o;
    o.env = {{"TERM", "linux"}};
    Session s(o);
    waitForMenu(s);
    s.send("\033[2~");  // Ins: the insert cursor
    ASSERT_TRUE(s.waitUntil([&] { return s.output().find("\033[?4c") != std::string::npos; }));
    s.send("\x03");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
    EXPECT_NE(s.output().find("\033[?2c"), std::string::npos);
    EXPECT_NE(s.output().find("\033[?0c"), std::string::npos);
    EXPECT_EQ(s.output().find(" q"), std::string::npos);
}

// A terminal that cannot place the cursor (or says nothing of its type) is told so
// in one line and sent nothing else.
struct TerminalTypeCase {
    const char* name;
    const char* term;  // nullptr: not set
};

class TerminalTypeThatCannotShowTheScreen : public ::testing::TestWithParam<TerminalTypeCase> {};

TEST_P(TerminalTypeThatCannotShowTheScreen, GetsOneLineAndExitCode1) {
    Options o;
    if (GetParam().term == nullptr) {
        o.unsetEnv = {"TERM"};
    } else {
        o.env = {{"TERM", GetParam().term}};
    }
    Session s(o);
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 1);
    s.drain();
    const std::string& out = s.output();
    EXPECT_NE(out.find("cannot show the tutorial"), std::string::npos) << out;
    EXPECT_NE(out.find("TERM"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.find('\033'), std::string::npos) << "a sequence was sent: " << out;
    EXPECT_TRUE(e2e::modesRestored(s));
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalTypeThatCannotShowTheScreen,
                         ::testing::Values(TerminalTypeCase{"Dumb", "dumb"},
                                           TerminalTypeCase{"Unset", nullptr},
                                           TerminalTypeCase{"Empty", ""},
                                           TerminalTypeCase{"Unknown", "unknown"}),
                         testing_support::byName);

}  // namespace
