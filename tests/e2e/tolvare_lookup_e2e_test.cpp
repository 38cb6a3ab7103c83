// Choice 5 runs the TOLVARE.EXE of the current directory itself, whatever that
// directory's name holds (a directory unpacked from an archive can be named to look
// like a path elsewhere), and looks at what the file is before opening it, so that
// a FIFO's waiting writer is not woken.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/param_names.hpp"
#include "tests/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::Session;
using testing_support::TempDir;

void writeProgram(const fs::path& path, int exitCode) {
    std::ofstream(path) << "#!/bin/sh\nexit " << exitCode << "\n";
    fs::permissions(path, fs::perms(0755));
}

constexpr int kOwn = 42, kOther = 7;

struct DirectoryCase {
    const char* name;
    const char* current;  // the current directory, under the test's own
    const char* other;    // where another TOLVARE.EXE stands, if anywhere
    bool holdsOne;        // the current directory holds one of its own
};

class CurrentDirectoryNamed : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(CurrentDirectoryNamed, ChoiceFiveRunsItsOwnTolvareOrNone) {
    const DirectoryCase& c = GetParam();
    TempDir dir;
    fs::path current = fs::path(dir.path) / c.current;
    fs::create_directories(current);
    if (c.holdsOne) writeProgram(current / "TOLVARE.EXE", kOwn);
    if (*c.other != '\0') {
        fs::create_directories(fs::path(dir.path) / c.other);
        writeProgram(fs::path(dir.path) / c.other / "TOLVARE.EXE", kOther);
    }
    e2e::Options options;
    options.cwd = current;
    Session s(options);
    e2e::waitForMenu(s);
    s.send("5\r");
    if (c.holdsOne) {
        EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), kOwn) << s.screenText();
        return;
    }
    ASSERT_TRUE(s.waitForText(16, 1, "Hit any key to return to system")) << s.screenText();
    EXPECT_TRUE(s.textAt(14, 1, "File not found in module SECTIII")) << s.screenText();
    ASSERT_TRUE(s.waitUntil([&] { return s.sleepsInPoll(); }));
    s.send("k");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
}

INSTANTIATE_TEST_SUITE_P(Names, CurrentDirectoryNamed,
                         ::testing::Values(
                             // As a path it would lead up two and into c.
                             DirectoryCase{"BackslashesAndDotDotsLeadingElsewhere",
                                           R"(a/b/x\..\..\c)", "a/c", true},
                             DirectoryCase{"EmptyWithAParentsProgram", R"(pc/b\..)", "pc", false},
                             DirectoryCase{"EndingInBackslashDot", R"(a\.)", "a", true},
                             DirectoryCase{"ADoubleBackslash", R"(c\\d)", "c/d", true},
                             DirectoryCase{"AColonAndABackslash", R"(x:y\z)", "", true}),
                         testing_support::byName);

// A writer waits in open() for a reader of the FIFO named TOLVARE.EXE: it is no
// program, and nothing opens it for reading.
TEST(TolvareAsAFifo, IsNoProgramAndItsWriterKeepsWaiting) {
    TempDir dir;
    std::string fifo = dir / "TOLVARE.EXE";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0755), 0);
    pid_t writer = fork();
    if (writer == 0) {
        int fd = open(fifo.c_str(), O_WRONLY);
        if (fd >= 0) {
            ssize_t ignored = write(fd, "x", 1);
            (void)ignored;
        }
        _exit(0);
    }
    ASSERT_GT(writer, 0);
    e2e::Options options;
    options.cwd = dir.path;
    Session s(options);
    e2e::waitForMenu(s);
    ASSERT_TRUE(s.waitUntil([&] { return Session::processState(writer) == 'S'; }))
        << "the writer never waited";
    s.send("5\r");
    ASSERT_TRUE(s.waitForText(16, 1, "Hit any key to return to system")) << s.screenText();
    EXPECT_TRUE(s.textAt(14, 1, "File not found in module SECTIII")) << s.screenText();
    // Keys typed before the wait for the answer are thrown away.
    ASSERT_TRUE(s.waitUntil([&] { return s.sleepsInPoll(); }));
    s.send("k");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
    int status = 0;
    EXPECT_EQ(waitpid(writer, &status, WNOHANG), 0) << "the writer was woken";
    kill(writer, SIGKILL);
    waitpid(writer, &status, 0);
}

}  // namespace
