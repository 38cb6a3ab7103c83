// --help and --version, as the whole command line, answer on standard output and
// touch no terminal, with or without one; beside anything else they are arguments
// for TOLVARE.EXE like any other.
#include <gtest/gtest.h>
#include <termios.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/param_names.hpp"
#include "tests/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::readFile;
using e2e::Session;

// One run of the program with a single option. For --version, `starts` is the whole answer apart
// from its newline; for --help it is only how the answer begins.
struct OptionCase {
    const char* name;
    const char* option;
    const char* starts;  // the answer's first line
    bool terminal;       // run on a terminal, else with none at all
};

class AnsweredOption : public ::testing::TestWithParam<OptionCase> {};

// Standard output goes to a file, so the answer can be read there while whatever reaches the
// terminal is counted separately, as something that should not have been written.
TEST_P(AnsweredOption, IsAnsweredOnStandardOutputAndTouchesNoTerminal) {
    const OptionCase& c = GetParam();
    testing_support::TempDir dir;
    e2e::Options options;
    options.args = {c.option};
    options.noControllingTerminal = !c.terminal;
    options.stdoutFile = dir / "out.txt";
    Session s(options);
    termios before{};
    // Without a terminal there are no modes to read; `before` then stays zeroed and is not
    // compared.
    if (c.terminal) before = s.modes();
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
    std::string out = readFile(dir / "out.txt");
    // Searching backwards from position 0 can match only at the very start, so 0 means the answer
    // begins with `starts`; the same words further on would give npos.
    EXPECT_EQ(out.rfind(c.starts, 0), 0u) << out;
    EXPECT_EQ(out.back(), '\n');
    if (std::string(c.option) == "--help") {
        EXPECT_NE(out.find("--version"), std::string::npos) << out;
        EXPECT_NE(out.find("TOLVARE.EXE"), std::string::npos) << out;
    } else {
        EXPECT_EQ(out, std::string(c.starts) + "\n");
    }
    if (c.terminal) {
        // Output still waiting in the terminal has to be collected first, or the empty comparison
        // could pass too early.
        s.drain();
        EXPECT_EQ(s.output(), "") << "the terminal was written to";
        termios after = s.modes();
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, AnsweredOption,
    ::testing::Values(OptionCase{"HelpOnATerminal", "--help", "Usage: sectiii", true},
                      OptionCase{"HelpWithNoTerminal", "--help", "Usage: sectiii", false},
                      OptionCase{"VersionOnATerminal", "--version", "sectiii 3.0", true},
                      OptionCase{"VersionWithNoTerminal", "--version", "sectiii 3.0", false}),
    testing_support::byName);

// Standard output the terminal itself: the answer is all it gets.
TEST(AnsweredOption, OnTheTerminalItselfIsPlainText) {
    e2e::Options options;
    options.args = {"--help"};
    Session s(options);
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0);
    s.drain();
    EXPECT_EQ(s.output().rfind("Usage: sectiii", 0), 0u) << s.output();
    // With no escape character there can be no escape sequence, so no colour or cursor movement
    // either.
    EXPECT_EQ(s.output().find('\033'), std::string::npos) << s.output();
}

// Anything else, these options among it, starts the tutorial, and choice 5 hands
// it all to TOLVARE.EXE.
class PassedOn : public ::testing::TestWithParam<std::vector<std::string>> {};

// A shell script takes the place of TOLVARE.EXE and writes each argument on a line of its own in
// angle brackets: --help and x give "<--help>" and "<x>", so a joined, split or dropped argument
// shows.
TEST_P(PassedOn, ToTolvareAsTheCommandLineTail) {
    testing_support::TempDir dir;
    std::ofstream(dir / "TOLVARE.EXE")
        << "#!/bin/sh\nfor a in \"$@\"; do echo \"<$a>\"; done > args.txt\n";
    // The temporary stream above has closed by now, so the script is complete; a newly created
    // file lacks the execute permission it needs.
    fs::permissions(dir / "TOLVARE.EXE", fs::perms(0755));
    e2e::Options options;
    // The script writes args.txt to its working directory, which must be the one read below.
    options.cwd = dir.path;
    options.args = GetParam();
    Session s(options);
    e2e::waitForMenu(s);
    s.send("5\r");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0) << s.screenText();
    std::string expected;
    for (const std::string& arg : GetParam()) expected += "<" + arg + ">\n";
    EXPECT_EQ(readFile(dir / "args.txt"), expected);
}

// Each is a near miss of an option standing alone: a word after it or before it, capitals, a short
// form, a trailing equals sign.
INSTANTIATE_TEST_SUITE_P(CommandLines, PassedOn,
                         ::testing::Values(std::vector<std::string>{"--help", "x"},
                                           std::vector<std::string>{"x", "--version"},
                                           std::vector<std::string>{"--HELP"},
                                           std::vector<std::string>{"-h"},
                                           std::vector<std::string>{"--help="}),
                         [](const auto& test) {
                             // These parameters have no name field, so the name is built from the
                             // arguments joined by spaces, as in "--help x".
                             std::string words;
                             for (const std::string& arg : test.param) {
                                 words += (words.empty() ? "" : " ") + arg;
                             }
                             return testing_support::nameOf(words);
                         });

}  // namespace
