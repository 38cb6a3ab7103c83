// The four screens users see most, cell for cell as the model has them, and again
// after resizes: in libvterm (with REP, and where the terminal does not answer the
// probe, without), in real tmux (REP for ASCII only) and in real GNU screen (no
// erase in colour, no REP), in UTF-8 and with the ASCII stand-ins. tmux and screen
// run in the pseudo-terminal harness, and what they show of the program's window is
// read back through libvterm.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/model_screens.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/param_names.hpp"

namespace {

using e2e::Cell;
using e2e::Session;
using namespace std::chrono_literals;

// Where the program runs, seen through one face.
class Terminal {
public:
    virtual ~Terminal() = default;
    virtual void type(std::string_view keys) = 0;
    virtual void resize(int rows, int columns) = 0;
    virtual bool waitUntil(const std::function<bool()>& pred) = 0;
    virtual Cell cell(int row, int column) const = 0;
    virtual int rows() const = 0;
    virtual int columns() const = 0;
    virtual std::string text() const = 0;
};

// The pseudo-terminal harness: libvterm itself, or tmux or GNU screen shown on it.
class InHarness final : public Terminal {
public:
    explicit InHarness(e2e::Options options) : s_(std::move(options)) {}
    void type(std::string_view keys) override { s_.send(keys); }
    void resize(int rows, int columns) override { s_.resize(rows, columns); }
    bool waitUntil(const std::function<bool()>& pred) override { return s_.waitUntil(pred); }
    Cell cell(int row, int column) const override { return s_.cell(row, column); }
    int rows() const override { return s_.rows(); }
    int columns() const override { return s_.columns(); }
    std::string text() const override { return s_.screenText(); }
    const Session& session() const { return s_; }

private:
    Session s_;
};

using e2e::onPath;

// A directory of its own under $TMPDIR, gone with the object.
class TempDir {
public:
    TempDir() {
        const char* tmp = std::getenv("TMPDIR");
        path_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/sectiii-XXXXXX";
        if (mkdtemp(path_.data()) == nullptr) path_.clear();
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

enum class Host : std::uint8_t { Libvterm, LibvtermNotAnswering, Tmux, Screen };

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
        switch (c.host) {
            case Host::Libvterm:
            case Host::LibvtermNotAnswering: {
                e2e::Options options;
                options.env = {{"LC_ALL", locale}};
                if (c.host == Host::LibvtermNotAnswering) options.answers = e2e::Answers::Never;
                auto harness = std::make_unique<InHarness>(options);
                harness_ = harness.get();
                terminal_ = std::move(harness);
                break;
            }
            case Host::Tmux: {
                // A server of its own, its socket in our directory; no status line.
                std::ofstream(dir_.path() + "/tmux.conf") << "set -g status off\n";
                tmuxEnv_ = {"TMUX_TMPDIR=" + dir_.path()};
                e2e::Options options;
                options.program = onPath("tmux");
                options.args = {"-L",          "sectiii", "-f",  dir_.path() + "/tmux.conf",
                                "new-session", "--",      "env", "LC_ALL=" + locale,
                                SECTIII_BINARY};
                options.env = {{"TMUX_TMPDIR", dir_.path()}};
                options.unsetEnv = {"TMUX"};
                terminal_ = std::make_unique<InHarness>(options);
                break;
            }
            case Host::Screen: {
                std::ofstream(dir_.path() + "/screenrc") << "startup_message off\n";
                std::filesystem::create_directory(dir_.path() + "/sockets");
                std::filesystem::permissions(dir_.path() + "/sockets",
                                             std::filesystem::perms::owner_all);
                e2e::Options options;
                options.program = onPath("screen");
                options.args = {"-c",  dir_.path() + "/screenrc", "-S",          "sectiii",
                                "env", "LC_ALL=" + locale,        SECTIII_BINARY};
                options.env = {{"SCREENDIR", dir_.path() + "/sockets"}};
                screenEnv_ = {"SCREENDIR=" + dir_.path() + "/sockets"};
                terminal_ = std::make_unique<InHarness>(options);
                break;
            }
        }
    }

    // The terminal comes to show the model's display at `wait`, or the test says
    // where not.
    void expectShows(const scripts::ModelRun& model, std::size_t wait, const char* what) {
        bool utf8 = GetParam().utf8;
        auto differences = [&] {
            return e2e::differencesFromModel(
                [this](int row, int column) { return terminal_->cell(row, column); },
                terminal_->rows(), terminal_->columns(), model, wait, utf8);
        };
        EXPECT_TRUE(terminal_->waitUntil([&] { return differences().empty(); }))
            << what << ":\n"
            << differences() << terminal_->text();
    }

    // The harness kills the client; the server (tmux's) or session (screen's) would
    // stay, detached, with the program in it.
    void TearDown() override {
        terminal_.reset();
        if (!tmuxEnv_.empty()) run({onPath("tmux"), "-L", "sectiii", "kill-server"}, tmuxEnv_);
        if (!screenEnv_.empty()) run({onPath("screen"), "-S", "sectiii", "-X", "quit"}, screenEnv_);
    }

    TempDir dir_;
    std::vector<std::string> tmuxEnv_, screenEnv_;
    std::unique_ptr<Terminal> terminal_;
    InHarness* harness_ = nullptr;  // libvterm itself, whose input can be seen
};

TEST_P(FourScreens, ShowTheModelsCellsAlsoAfterResizes) {
    scripts::ModelRun model = e2e::modelRunOf("x\r1\r ");
    ASSERT_EQ(model.waits.size(), 6u);
    expectShows(model, 0, "the first menu");
    terminal_->resize(30, 100);
    expectShows(model, 0, "the menu, 100x30");
    terminal_->resize(25, 80);
    expectShows(model, 0, "the menu, 80x25 again");
    terminal_->type("x");
    expectShows(model, 1, "x typed");
    terminal_->type("\r");
    expectShows(model, 2, "the grey menu");
    terminal_->type("1");
    expectShows(model, 3, "1 typed");
    terminal_->type("\r");
    expectShows(model, 4, "page 1 of chapter one");
    terminal_->type(" ");
    expectShows(model, 5, "page 2");
    terminal_->resize(30, 100);
    expectShows(model, 5, "page 2, 100x30");
    terminal_->resize(24, 80);
    expectShows(model, 5, "page 2, 80x24");
    terminal_->resize(25, 80);
    expectShows(model, 5, "page 2, 80x25 again");

    if (harness_ != nullptr) {
        // REP ("ESC [ n b") goes only to a terminal that answered the probe.
        const std::string& output = harness_->session().output();
        std::string drawn = output.substr(output.find("\033[6n") + 4);
        bool repeated = std::regex_search(drawn, std::regex("\033\\[[0-9]*b"));
        EXPECT_EQ(repeated, GetParam().host == Host::Libvterm);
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
    e2e::Options options;
    options.answers = e2e::Answers::Held;
    Session s(options);
    ASSERT_TRUE(s.waitUntil([&] { return s.answered().find("R") != std::string::npos; }))
        << "the program never asked where the cursor stands";
    s.send("1\r");
    s.releaseAnswers();
    EXPECT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 2).empty(); }))
        << e2e::differencesFromModel(s, model, 2) << s.screenText();
}

// Whatever size the terminal claims, the program keeps running in little memory,
// and shows the whole screen again once the size is back to 80x25. Only the
// pseudo-terminal's size changes: the emulator reading it stays 80x25.
struct SizeCase {
    const char* name;
    unsigned short rows, columns;
};

class AnyWindowSize : public ::testing::TestWithParam<SizeCase> {};

long peakResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

void setWindowSize(const Session& s, unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    ioctl(s.master(), TIOCSWINSZ, &size);
}

TEST_P(AnyWindowSize, TheProgramRunsOnInLittleMemory) {
    const SizeCase& c = GetParam();
    scripts::ModelRun model = e2e::modelRunOf("xy");
    Session s;
    ASSERT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 0).empty(); }));
    std::size_t before = s.output().size();
    setWindowSize(s, c.rows, c.columns);
    // A key's echo comes after the resize has been dealt with; on a terminal too
    // small the notice stands instead, on a cleared screen.
    s.send("x");
    ASSERT_TRUE(s.waitUntil([&] {
        std::string after = s.output().substr(before);
        return after.find('x') != std::string::npos ||
               after.find("\033[0m\033[2J") != std::string::npos;
    }));
    EXPECT_TRUE(s.running());
    EXPECT_LT(peakResidentKib(s.pid()), 128 * 1024);
    setWindowSize(s, 25, 80);
    s.send("y");
    EXPECT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 2).empty(); }))
        << e2e::differencesFromModel(s, model, 2) << s.screenText();
}

INSTANTIATE_TEST_SUITE_P(Sizes, AnyWindowSize,
                         ::testing::Values(SizeCase{"None", 0, 0}, SizeCase{"OneCell", 1, 1},
                                           SizeCase{"Rows500Columns200", 500, 200},
                                           SizeCase{"Rows46341Columns46341", 46341, 46341},
                                           SizeCase{"Rows65535Columns65535", 65535, 65535}),
                         testing_support::byName);

}  // namespace
