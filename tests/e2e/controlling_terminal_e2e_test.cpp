// The controlling terminal and the environment: the screen and keys are the
// controlling terminal's whatever standard input and output are, a program with no
// terminal says what it needs, and the character set follows the locale.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "console/cp437.hpp"
#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/e2e/terminal_as_found.hpp"
#include "tests/temp_dir.hpp"

namespace {

using e2e::Options;
using e2e::readFile;
using e2e::Session;
using e2e::waitForMenu;

TEST(ControllingTerminal, ScreenAndKeysAreTheTerminalsWhateverStandardInputAndOutputAre) {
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
    EXPECT_EQ(readFile(out), "");
    e2e::expectTerminalAsFound(s);
}

TEST(ControllingTerminal, WithNoneTheProgramSaysWhatItNeedsOnStandardErrorAndExitsWith1) {
    testing_support::TempDir dir;
    std::string out = dir / "out";
    std::string err = dir / "err";
    Options o;
    o.noControllingTerminal = true;
    o.stdoutFile = out;
    o.stderrFile = err;
    Session s(o);
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 1);
    std::string message = readFile(err);
    EXPECT_NE(message.find("terminal"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(readFile(out), "");
}

TEST(Locale, WithoutUtf8TheScreenIsPlainAscii) {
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
        // It warns of the categories POSIX leaves out; only the character type matters.
        std::string make =
            "localedef -c -i POSIX -f ISO-8859-1 '" + dir_.path + "/latin1' 2>/dev/null";
        int ignored = std::system(make.c_str());
        (void)ignored;
        made_ = access((dir_ / "latin1/LC_CTYPE").c_str(), R_OK) == 0;
    }
    bool made() const { return made_; }
    Options options() const {
        Options o;
        o.env = {{"LOCPATH", dir_.path}, {"LC_ALL", "latin1"}};
        return o;
    }

private:
    testing_support::TempDir dir_;
    bool made_ = false;
};

// Under ISO-8859-1 the terminal sends é as one byte, 0xE9: read in the locale's
// character set, it is the code page's é (shown as its ASCII stand-in, as all
// output is outside UTF-8); ©, which the code page lacks, rings the bell.
TEST(Locale, TypedBytesAreReadInTheLocalesCharacterSet) {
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

}  // namespace
