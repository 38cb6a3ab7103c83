// Choice 5 as a user's terminal shows it: the stand-by screen, the hand-over to
// TOLVARE.EXE in the same process, and the reports when it cannot be started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/e2e/terminal_as_found.hpp"
#include "tests/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::readFile;
using e2e::Session;
using e2e::waitForMenu;

bool matches(const std::string& text, const std::string& pattern) {
    return std::regex_match(text, std::regex(pattern));
}

constexpr int kBlack = 0, kYellow = 14;
constexpr const char* kStandBy = "\" PLEASE STAND BY, RETURNING TO SECTION I \"";
constexpr const char* kPrompt = "Hit any key to return to system";
constexpr const char* kAddress = " at address [0-9A-F]{4}:[0-9A-F]{4} *";

using testing_support::TempDir;

void writeFile(const std::string& path, const std::string& text, fs::perms mode) {
    std::ofstream(path) << text;
    fs::permissions(path, mode);
}

void expectStandByLine(const Session& s) {
    EXPECT_TRUE(s.textAt(11, 18, kStandBy)) << s.screenText();
    for (int column = 18; column <= 60; ++column) {
        if (s.cell(11, column).text == " " || s.cell(11, column).text.empty()) continue;
        EXPECT_EQ(s.pcFg(11, column), kYellow) << column;
        EXPECT_EQ(s.pcBg(11, column), kBlack) << column;
    }
}

// Rows other than these show nothing at all.
void expectOtherRowsBlank(const Session& s, std::set<int> rows) {
    rows.insert(11);
    for (int row = 1; row <= 25; ++row) {
        if (rows.count(row) == 0) {
            EXPECT_EQ(s.row(row), std::string(80, ' ')) << row;
        }
    }
}

// The report row, the empty row and the prompt below the stand-by screen; the
// program still waits for its key.
void expectReportWithPrompt(Session& s, const std::string& message) {
    ASSERT_TRUE(s.waitForText(16, 1, kPrompt)) << s.screenText();
    // Keys typed before the wait for the answer begins are thrown away: a test's
    // answer goes only once the program sleeps in that wait.
    ASSERT_TRUE(s.waitUntil([&] { return s.sleepsInPoll(); })) << "not waiting for its key";
    expectStandByLine(s);
    EXPECT_TRUE(matches(s.row(14), message + " in module SECTIII " + kAddress)) << s.row(14);
    EXPECT_EQ(s.row(15), std::string(80, ' '));
    expectOtherRowsBlank(s, {14, 16});
    // Written in the terminal's own colours, so it can be read.
    for (int column = 1; column <= 31; ++column) {
        EXPECT_EQ(s.cell(14, column).fg, -1) << column;
        EXPECT_EQ(s.cell(14, column).bg, -1) << column;
        EXPECT_EQ(s.cell(16, column).fg, -1) << column;
    }
}

// Choice 5 in `dir` until the report and its prompt, then a key ends the run.
void expectReportedAndEndedByAKey(const std::string& dir, const std::string& message,
                                  e2e::Options options = {}) {
    options.cwd = dir;
    Session s(options);
    waitForMenu(s);
    s.send("5\r");
    expectReportWithPrompt(s, message);
    s.drain();
    ASSERT_TRUE(s.running()) << "the report waits for a key";
    s.send("x");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
    EXPECT_EQ(s.cursorRow(), 17);
    EXPECT_EQ(s.cursorColumn(), 1);
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_TRUE(e2e::modesRestored(s));
}

TEST(ReturnToSectionOneEndToEnd, WithoutTolvareTheReportWaitsForAKey) {
    TempDir dir;
    expectReportedAndEndedByAKey(dir.path, "File not found");
}

// The report is not the screen's: a resize while it waits does not paint it away,
// and the shell goes on below it.
TEST(ReturnToSectionOneEndToEnd, AResizeKeepsTheReportStanding) {
    TempDir dir;
    e2e::Options options;
    options.cwd = dir.path;
    Session s(options);
    waitForMenu(s);
    s.send("5\r");
    expectReportWithPrompt(s, "File not found");
    s.resize(27, 90);
    s.drain();
    s.resize(25, 80);
    s.drain();
    EXPECT_TRUE(s.textAt(16, 1, kPrompt)) << s.screenText();
    EXPECT_TRUE(matches(s.row(14), std::string("File not found in module SECTIII ") + kAddress));
    s.send("x");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
    EXPECT_EQ(s.cursorRow(), 17);
    EXPECT_EQ(s.cursorColumn(), 1);
}

// Started with no standard handles at all: they hold /dev/null from the start, so
// nothing of the program's own takes their numbers, and a closed standard output
// counts as the console: the report is still seen and waits for its key.
TEST(ReturnToSectionOneEndToEnd, WithTheStandardHandlesClosedTheReportIsStillSeen) {
    TempDir dir;
    e2e::Options options;
    options.closeStandardHandles = true;
    options.cwd = dir.path;
    Session s(options);
    waitForMenu(s);
    for (int fd = 0; fd <= 2; ++fd) {
        std::error_code ignored;
        std::string where = "/proc/" + std::to_string(s.pid()) + "/fd/" + std::to_string(fd);
        EXPECT_EQ(fs::read_symlink(where, ignored), fs::path("/dev/null")) << fd;
    }
    s.send("5\r");
    expectReportWithPrompt(s, "File not found");
    s.send("x");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
    EXPECT_EQ(s.cursorRow(), 17);
    EXPECT_TRUE(e2e::modesRestored(s));
}

TEST(ReturnToSectionOneEndToEnd, ATolvareOnTheSearchPathIsNotLookedFor) {
    TempDir dir, bin;
    writeFile(bin / "TOLVARE.EXE", "#!/bin/sh\nexit 3\n", fs::perms(0755));
    e2e::Options options;
    options.env = {{"PATH", bin.path + ":" + std::getenv("PATH")}};
    expectReportedAndEndedByAKey(dir.path, "File not found", options);
}

TEST(ReturnToSectionOneEndToEnd, KeysTypedBeforeThePromptAreNotItsAnswer) {
    TempDir dir;
    e2e::Options options;
    options.cwd = dir.path;
    Session s(options);
    waitForMenu(s);
    s.send("5\rabc");
    expectReportWithPrompt(s, "File not found");
    s.drain();
    ASSERT_TRUE(s.running()) << s.screenText();
    s.send(" ");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
}

TEST(ReturnToSectionOneEndToEnd, ADeletedCurrentDirectoryIsADeviceUnavailable) {
    TempDir parent;
    std::string dir = parent / "gone";
    fs::create_directory(dir);
    e2e::Options options;
    options.cwd = dir;
    Session s(options);
    waitForMenu(s);
    fs::remove(dir);
    s.send("5\r");
    expectReportWithPrompt(s, "Device unavailable");
    s.send("\r");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
}

// The mode that gives the user who runs the program `bits` (4 read, 1 run) on a
// file or directory. Under root, who may read every file, that user is nobody and
// gets the bits of others; any other user owns the files and gets the owner's.
fs::perms modeFor(unsigned bits) {
    return geteuid() == 0 ? fs::perms(0700 | bits << 3 | bits)
                          : fs::perms(bits << 6 | bits << 3 | bits);
}

struct AccessCase {
    const char* name;
    unsigned directoryBits;  // for the current directory
    unsigned fileBits;       // for TOLVARE.EXE
    bool runs;               // else the report "Path/File access error"
};

// Shown by its name, so that the test's name stays the same from build to build.
void PrintTo(const AccessCase& c, std::ostream* out) {
    *out << c.name;
}

class TolvareAccess : public ::testing::TestWithParam<AccessCase> {};

// TOLVARE.EXE is a copy of the shell, which the command-line tail tells to exit
// with 42. What the system would run is run, readable or not; the rest is denied.
TEST_P(TolvareAccess, RunsWhatTheSystemWouldRunAndDeniesTheRest) {
    const AccessCase& c = GetParam();
    TempDir dir;
    std::error_code copied;
    fs::copy_file("/bin/sh", dir / "TOLVARE.EXE", copied);
    ASSERT_FALSE(copied) << copied.message();
    e2e::Options options;
    options.args = {"-c", "exit 42"};
    TempDir binaryCopy;
    if (geteuid() == 0) {
        // Run as nobody, from a copy of the program that nobody may run.
        fs::copy_file(SECTIII_BINARY, binaryCopy / "sectiii", copied);
        ASSERT_FALSE(copied) << copied.message();
        fs::permissions(binaryCopy.path, fs::perms(0755));
        fs::permissions(binaryCopy / "sectiii", fs::perms(0755));
        options.program = binaryCopy / "sectiii";
        options.runAsUid = 65534;
        options.runAsGid = 65534;
    }
    fs::permissions(dir / "TOLVARE.EXE", modeFor(c.fileBits));
    if (geteuid() != 0 && c.fileBits == 1 && access((dir / "TOLVARE.EXE").c_str(), R_OK) == 0) {
        GTEST_SKIP() << "this user reads even a file without read permission";
    }
    options.cwd = dir.path;
    Session s(options);
    ASSERT_TRUE(
        s.waitUntil([&] { return s.textAt(20, 33, "MAKE YOUR SELECTION") || !s.running(); }));
    if (!s.running()) {
        int status = s.waitExit();
        if (options.runAsUid >= 0 && e2e::exitCodeOf(status) == 125) {
            GTEST_SKIP() << "cannot become user 65534 here";
        }
        FAIL() << "the program ended at start: " << status << "\n" << s.screenText();
    }
    waitForMenu(s);
    fs::permissions(dir.path, modeFor(c.directoryBits));
    s.send("5\r");
    if (c.runs) {
        EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 42) << s.screenText();
        expectStandByLine(s);
        expectOtherRowsBlank(s, {});
        return;
    }
    expectReportWithPrompt(s, "Path/File access error");
    s.send("k");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, TolvareAccess,
                         ::testing::Values(AccessCase{"DirectoryNotEntered", 4, 5, false},
                                           AccessCase{"FileNeitherReadNorRun", 5, 0, false},
                                           AccessCase{"FileReadButNotRun", 5, 4, false},
                                           AccessCase{"ExecuteOnlyFile", 5, 1, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// The lowest descriptor number the process does not use.
int lowestFreeDescriptor(pid_t pid) {
    std::set<int> used;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        used.insert(std::stoi(entry.path().filename().string()));
    }
    int fd = 0;
    while (used.count(fd) != 0) ++fd;
    return fd;
}

TEST(ReturnToSectionOneEndToEnd, WithNoDescriptorFreeItIsTooManyFiles) {
    TempDir dir;
    writeFile(dir / "TOLVARE.EXE", "#!/bin/sh\nexit 3\n", fs::perms(0755));
    e2e::Options options;
    options.cwd = dir.path;
    Session s(options);
    waitForMenu(s);
    // From the menu on, every descriptor the program may have is in use.
    rlimit limit{}, found{};
    ASSERT_EQ(prlimit(s.pid(), RLIMIT_NOFILE, nullptr, &found), 0);
    limit = found;
    limit.rlim_cur = static_cast<rlim_t>(lowestFreeDescriptor(s.pid()));
    ASSERT_EQ(prlimit(s.pid(), RLIMIT_NOFILE, &limit, nullptr), 0);
    s.send("5\r");
    expectReportWithPrompt(s, "Too many files");
    // Given back, so that nothing after the report (a sanitizer's report, say) fails.
    ASSERT_EQ(prlimit(s.pid(), RLIMIT_NOFILE, &found, nullptr), 0);
    s.send("k");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
}

class RedirectedReportEndToEnd : public ::testing::TestWithParam<bool> {};

TEST_P(RedirectedReportEndToEnd, HasNoPromptAndEndsAtOnce) {
    bool outputRedirected = GetParam();
    TempDir dir;
    e2e::Options options;
    options.cwd = dir.path;
    if (outputRedirected) {
        options.stdoutFile = dir / "report.txt";
    } else {
        options.stdinFile = "/dev/null";
    }
    Session s(options);
    waitForMenu(s);
    s.send("5\r");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0) << s.screenText();
    expectStandByLine(s);
    if (outputRedirected) {
        std::string report = readFile(dir / "report.txt");
        EXPECT_TRUE(matches(report,
                            "\r\nFile not found in module SECTIII  at address "
                            "[0-9A-F]{4}:[0-9A-F]{4}\r\n"))
            << report;
        expectOtherRowsBlank(s, {});
    } else {
        EXPECT_TRUE(matches(s.row(14), std::string("File not found in module SECTIII ") + kAddress))
            << s.row(14);
        expectOtherRowsBlank(s, {14});
        EXPECT_EQ(s.cursorRow(), 15);
    }
    EXPECT_EQ(s.output().find(kPrompt), std::string::npos);
    EXPECT_TRUE(e2e::modesRestored(s));
}

INSTANTIATE_TEST_SUITE_P(Handles, RedirectedReportEndToEnd, ::testing::Values(true, false),
                         [](const auto& test) { return test.param ? "Output" : "Input"; });

class NoProgram : public ::testing::TestWithParam<const char*> {};

// Plain words, or a script whose interpreter is missing: the system will not run it.
TEST_P(NoProgram, EndsWithR6006And255) {
    TempDir dir;
    writeFile(dir / "TOLVARE.EXE", GetParam(), fs::perms(0755));
    e2e::Options options;
    options.cwd = dir.path;
    Session s(options);
    waitForMenu(s);
    s.send("5\r");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 255) << s.screenText();
    expectStandByLine(s);
    EXPECT_TRUE(s.textAt(14, 1, "run-time error R6006")) << s.screenText();
    EXPECT_TRUE(s.textAt(15, 1, "- bad format on exec")) << s.screenText();
    EXPECT_EQ(s.output().find(kPrompt), std::string::npos);
    EXPECT_TRUE(e2e::modesRestored(s));
}

INSTANTIATE_TEST_SUITE_P(Files, NoProgram,
                         ::testing::Values("plain words, no program\n",
                                           "#!/no/such/interpreter\nexit 0\n"),
                         [](const auto& test) {
                             return std::string(test.param[0] == '#' ? "MissingInterpreter"
                                                                     : "PlainWords");
                         });

// While it lives, the program is started with SIGUSR1 ignored and SIGUSR2 blocked,
// as a careless parent might leave them.
class CarelessParentSignals {
public:
    CarelessParentSignals() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGUSR1, &ignore, &oldAction_);
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGUSR2);
        sigprocmask(SIG_BLOCK, &block, &oldMask_);
    }
    ~CarelessParentSignals() {
        sigaction(SIGUSR1, &oldAction_, nullptr);
        sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
    }

private:
    struct sigaction oldAction_ {};
    sigset_t oldMask_{};
};

// TOLVARE.EXE is a copy of cat here: it opens nothing of its own, so what it holds
// open while it reads is what it was given.
TEST(ReturnToSectionOneEndToEnd, TolvareRunsAsTheSameProcessWithOnlyTheStandardHandles) {
    TempDir dir;
    fs::copy_file("/bin/cat", dir / "TOLVARE.EXE");
    e2e::Options options;
    options.cwd = dir.path;
    std::optional<CarelessParentSignals> careless(std::in_place);
    options.inheritSignals = true;
    Session s(options);
    careless.reset();
    waitForMenu(s);
    s.send("5\r");
    std::string exe = "/proc/" + std::to_string(s.pid()) + "/exe";
    ASSERT_TRUE(s.waitUntil([&] {
        std::error_code ignored;
        return fs::read_symlink(exe, ignored) == fs::path(dir / "TOLVARE.EXE");
    })) << "the same process runs TOLVARE.EXE";
    // It waits for input with the terminal in its ordinary modes.
    ASSERT_TRUE(s.waitUntil([&] { return (s.modes().c_lflag & ICANON) != 0; }));
    EXPECT_TRUE(e2e::modesRestored(s));
    // Nothing but the stand-by message stands before TOLVARE draws anything.
    expectStandByLine(s);
    expectOtherRowsBlank(s, {});
    s.send("from section I\r");
    ASSERT_TRUE(s.waitUntil([&] {
        return s.output().find("from section I\r\nfrom section I") != std::string::npos;
    })) << s.screenText();
    // By the time it echoes, the exec has finished closing what was ours.
    std::set<std::string> descriptors;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(s.pid()) + "/fd")) {
        descriptors.insert(entry.path().filename().string());
    }
    EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1", "2"}));
    std::string status = readFile("/proc/" + std::to_string(s.pid()) + "/status");
    // Signals 32 and 33 are the C library's own: no program can set them, and each
    // new program's C library claims them afresh, so they are left out.
    auto mask = [&](const char* field) {
        std::size_t at = status.find(field);
        if (at == std::string::npos) return ~0ull;
        return std::stoull(status.substr(at + std::strlen(field), 16), nullptr, 16) & ~(3ull << 31);
    };
    // What the program was given is handed on, as a plain exec would.
    EXPECT_EQ(mask("SigBlk:\t"), 1ull << (SIGUSR2 - 1)) << status;
    EXPECT_EQ(mask("SigIgn:\t"), 1ull << (SIGUSR1 - 1)) << status;
    s.send("\x04");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
}

TEST(ReturnToSectionOneEndToEnd, TolvareGetsTheCommandLineAndEnvironmentAndGivesTheExitCode) {
    TempDir dir;
    writeFile(dir / "TOLVARE.EXE",
              "#!/bin/sh\n"
              "{ echo \"pid $$\"; for a in \"$@\"; do echo \"arg <$a>\"; done;"
              " echo \"mark <$SECTIII_MARK>\"; } > report.txt\n"
              "exit 42\n",
              fs::perms(0755));
    e2e::Options options;
    options.cwd = dir.path;
    options.args = {"one", "two words", ""};
    options.env = {{"SECTIII_MARK", "handed over"}};
    Session s(options);
    waitForMenu(s);
    s.send("5\r");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 42) << s.screenText();
    EXPECT_EQ(readFile(dir / "report.txt"), "pid " + std::to_string(s.pid()) +
                                                "\narg <one>\narg <two words>\narg <>\n"
                                                "mark <handed over>\n");
    expectStandByLine(s);
}

TEST(ReturnToSectionOneEndToEnd, TolvareIsFoundInAnyCaseOfItsName) {
    TempDir dir;
    writeFile(dir / "tolvare.exe", "#!/bin/sh\nexit 7\n", fs::perms(0755));
    e2e::Options options;
    options.cwd = dir.path;
    Session s(options);
    waitForMenu(s);
    s.send("5\r");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 7) << s.screenText();
}

}  // namespace
