// The Linux process services behind the hand-over: finding a DOS name's file as DOS
// would, and what the start makes of the system's refusals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "platform/posix/process.hpp"
#include "tests/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using platform::posix::locateDosName;
using platform::posix::processServices;

// "/tmp/a/b" as DOS writes it: "\TMP\A\B".
std::string dosForm(const std::string& path) {
    std::string out;
    for (char ch : path) {
        out += ch == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    return out;
}

void writeFile(const fs::path& path, const std::string& text, fs::perms mode = fs::perms(0644)) {
    std::ofstream(path) << text;
    fs::permissions(path, mode);
}

// Runs each test in a directory of its own, made the current directory.
class PosixProgramFiles : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        if (previous_ >= 0) {
            EXPECT_EQ(fchdir(previous_), 0);
            close(previous_);
        }
    }
    std::string here(const std::string& file) const { return "C:" + dosForm(dir_) + "\\" + file; }

    testing_support::TempDir scratch_;
    std::string dir_ = scratch_.path;
    int previous_ = -1;
};

TEST_F(PosixProgramFiles, TheExactCapitalsComeFirst) {
    writeFile(dir_ + "/tolvare.exe", "lower");
    writeFile(dir_ + "/TOLVARE.EXE", "upper");
    auto found = locateDosName(here("TOLVARE.EXE"));
    ASSERT_EQ(found.error, 0);
    EXPECT_EQ(found.path, dir_ + "/TOLVARE.EXE");
}

TEST_F(PosixProgramFiles, AnyCaseOfTheNameIsFound) {
    writeFile(dir_ + "/Tolvare.Exe", "mixed", fs::perms(0755));
    auto found = locateDosName(here("TOLVARE.EXE"));
    ASSERT_EQ(found.error, 0);
    EXPECT_EQ(found.path, dir_ + "/Tolvare.Exe");
    EXPECT_EQ(processServices().probeProgramFile({here("TOLVARE.EXE"), true}),
              platform::FileError::None);
}

// Of several names that differ only in case the same one is taken every time, and a
// directory of the name does not hide a file.
TEST_F(PosixProgramFiles, TheChoiceAmongCaseVariantsIsFixed) {
    fs::create_directory(dir_ + "/tolvare.exe");
    writeFile(dir_ + "/Tolvare.exe", "b", fs::perms(0755));
    writeFile(dir_ + "/TOLVARE.Exe", "a", fs::perms(0755));
    auto found = locateDosName(here("TOLVARE.EXE"));
    ASSERT_EQ(found.error, 0);
    EXPECT_EQ(found.path, dir_ + "/TOLVARE.Exe");
}

// What opens but will not do as a program is refused before the hand-over: a FIFO
// (without hanging on it), a file this user may read but not run.
TEST_F(PosixProgramFiles, AFifoOrAFileThatCannotBeRunIsRefusedAtTheProbe) {
    ASSERT_EQ(mkfifo((dir_ + "/PIPE.EXE").c_str(), 0644), 0);
    EXPECT_EQ(processServices().probeProgramFile({here("PIPE.EXE"), true}),
              platform::FileError::NotFound);
    writeFile(dir_ + "/READONLY.EXE", "#!/bin/sh\n", fs::perms(0644));
    EXPECT_EQ(processServices().probeProgramFile({here("READONLY.EXE"), true}),
              platform::FileError::AccessDenied);
}

TEST_F(PosixProgramFiles, OnlyTheCurrentDirectoryIsLookedIn) {
    fs::create_directory(dir_ + "/bin");
    writeFile(dir_ + "/bin/TOLVARE.EXE", "elsewhere");
    EXPECT_EQ(locateDosName(here("TOLVARE.EXE")).error, ENOENT);
    EXPECT_EQ(processServices().probeProgramFile({here("TOLVARE.EXE"), true}),
              platform::FileError::NotFound);
}

TEST_F(PosixProgramFiles, OtherDirectoriesAreFollowedFromTheRootInAnyCase) {
    fs::create_directories(dir_ + "/Games/Old");
    writeFile(dir_ + "/Games/Old/tetra.com", "x");
    ASSERT_EQ(chdir("/"), 0);
    auto found = locateDosName("C:" + dosForm(dir_) + "\\GAMES\\OLD\\TETRA.COM");
    ASSERT_EQ(found.error, 0);
    EXPECT_EQ(found.path, dir_ + "/Games/Old/tetra.com");
    EXPECT_EQ(locateDosName("D:" + dosForm(dir_) + "\\GAMES\\OLD\\TETRA.COM").error, ENOENT);
}

TEST_F(PosixProgramFiles, ADirectoryOfThatNameIsNoProgramFile) {
    fs::create_directory(dir_ + "/TOLVARE.EXE");
    EXPECT_EQ(processServices().probeProgramFile({here("TOLVARE.EXE"), true}),
              platform::FileError::NotFound);
}

TEST_F(PosixProgramFiles, TheCurrentDirectoryIsTheOnlyDrivesDirectory) {
    platform::DirectoryText path;
    ASSERT_EQ(processServices().currentDirectory('C', path), platform::DirectoryStatus::Ok);
    EXPECT_EQ(std::string(path.view()), dir_);
    EXPECT_EQ(processServices().currentDirectory('D', path), platform::DirectoryStatus::Unreadable);
}

// The start replaces the process, so it runs in a child of its own.
TEST_F(PosixProgramFiles, StartRunsTheFileOrSaysWhyNot) {
    writeFile(dir_ + "/OK.EXE", "#!/bin/sh\nexit 42\n", fs::perms(0755));
    writeFile(dir_ + "/TEXT.EXE", "just words, no program\n", fs::perms(0755));
    auto start = [](const std::string& name) {
        std::_Exit(static_cast<int>(processServices().startProgram({name, true})));
    };
    EXPECT_EXIT(start(here("OK.EXE")), ::testing::ExitedWithCode(42), "");
    EXPECT_EXIT(start(here("TEXT.EXE")),
                ::testing::ExitedWithCode(static_cast<int>(platform::StartFailure::BadFormat)), "");
    // One environment string longer than the system takes.
    EXPECT_EXIT(
        {
            setenv("SECTIII_HUGE", std::string(256 * 1024, 'x').c_str(), 1);
            start(here("OK.EXE"));
        },
        ::testing::ExitedWithCode(static_cast<int>(platform::StartFailure::BadEnvironment)), "");
}

// What may befall the name between the probe and the start.
enum class Swap { Nothing, AnotherProgramMovedOverIt, ExchangedWithADirectory, Removed };

struct SwapCase {
    const char* name;
    bool script;  // TOLVARE.EXE a script, else a copy of the shell told to exit with 42
    Swap swap;
    int exitCode;  // of what then runs
};

// Shown by its name, so that the test's name stays the same from build to build.
void PrintTo(const SwapCase& c, std::ostream* out) {
    *out << c.name;
}

class ProbedFileRuns : public PosixProgramFiles, public ::testing::WithParamInterface<SwapCase> {};

// The probe opens the file once and the start runs that open file, so a swap in
// between changes nothing. The script tells by its exit code how it was started:
// 42 by its name, 43 from its descriptor (the name being another file's by then).
TEST_P(ProbedFileRuns, WhateverBecomesOfItsNameAfterTheProbe) {
    const SwapCase& c = GetParam();
    std::string tolvare = dir_ + "/TOLVARE.EXE";
    if (c.script) {
        writeFile(tolvare,
                  "#!/bin/sh\ncase \"$0\" in /dev/fd/*) exit 43;; */TOLVARE.EXE) exit 42;; esac\n"
                  "exit 1\n",
                  fs::perms(0755));
    } else {
        fs::copy_file("/bin/sh", tolvare);
    }
    writeFile(dir_ + "/OTHER.EXE", "#!/bin/sh\nexit 7\n", fs::perms(0755));
    fs::create_directory(dir_ + "/DIR");
    auto probeSwapAndStart = [&] {
        std::string name = here("TOLVARE.EXE");
        char* commandLine[] = {const_cast<char*>("sectiii"), const_cast<char*>("-c"),
                               const_cast<char*>("exit 42")};
        platform::posix::setCommandLine(3, commandLine);
        if (processServices().probeProgramFile({name, true}) != platform::FileError::None)
            std::_Exit(99);
        switch (c.swap) {
            case Swap::Nothing:
                break;
            case Swap::AnotherProgramMovedOverIt:
                rename("OTHER.EXE", "TOLVARE.EXE");
                break;
            case Swap::ExchangedWithADirectory:
                renameat2(AT_FDCWD, "DIR", AT_FDCWD, "TOLVARE.EXE", RENAME_EXCHANGE);
                break;
            case Swap::Removed:
                unlink("TOLVARE.EXE");
                break;
        }
        processServices().closeAllFiles();  // as the restore before the start does
        std::_Exit(100 + static_cast<int>(processServices().startProgram({name, true})));
    };
    EXPECT_EXIT(probeSwapAndStart(), ::testing::ExitedWithCode(c.exitCode), "");
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, ProbedFileRuns,
    ::testing::Values(
        SwapCase{"ScriptLeftAlone", true, Swap::Nothing, 42},
        SwapCase{"ScriptWithAnotherMovedOverIt", true, Swap::AnotherProgramMovedOverIt, 43},
        SwapCase{"ScriptExchangedWithADirectory", true, Swap::ExchangedWithADirectory, 43},
        SwapCase{"ScriptRemoved", true, Swap::Removed, 43},
        SwapCase{"ProgramWithAnotherMovedOverIt", false, Swap::AnotherProgramMovedOverIt, 42},
        SwapCase{"ProgramExchangedWithADirectory", false, Swap::ExchangedWithADirectory, 42},
        SwapCase{"ProgramRemoved", false, Swap::Removed, 42}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
