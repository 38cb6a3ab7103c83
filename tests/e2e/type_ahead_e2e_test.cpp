// Keys typed ahead stay in the terminal for whoever reads next: the shell after
// choice 4, TOLVARE.EXE after choice 5. The program reads no further than the key
// it acts on, and the terminal's answer to its start-up probe reaches neither.
#include <gtest/gtest.h>
#include <termios.h>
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
using e2e::readFile;
using e2e::Session;
using testing_support::TempDir;

// Where the kernel lets no program put input back into its terminal (TIOCSTI),
// keys read past on the way out cannot be given back.
bool inputCanBeGivenBack() {
    std::ifstream setting("/proc/sys/dev/tty/legacy_tiocsti");
    int allowed = 1;
    setting >> allowed;
    return allowed != 0 || geteuid() == 0;
}

TEST(TypeAhead, KeysTypedAfterChoiceFourRunInTheShell) {
    TempDir dir;
    e2e::Options options = e2e::interactiveShell();
    options.cwd = dir.path;
    Session s(options);
    ASSERT_TRUE(s.waitUntil([&] { return s.rowShowing(e2e::kShellPrompt) != 0; }))
        << s.screenText();
    // All at once, as a quick typist types them: the program starts with the rest
    // waiting in the terminal.
    s.send(std::string(SECTIII_BINARY) + "\r4\recho KEPT\r");
    ASSERT_TRUE(s.waitUntil([&] { return s.rowShowing("KEPT") != 0; })) << s.screenText();
    int kept = s.rowShowing("KEPT");
    EXPECT_TRUE(s.rowIs(kept - 1, std::string(e2e::kShellPrompt) + "echo KEPT")) << s.screenText();
    EXPECT_TRUE(s.textAt(21, 1, "\" BYE \"")) << s.screenText();
    // The next prompt stands alone: no answer of the terminal's typed into it.
    ASSERT_TRUE(s.waitUntil([&] { return s.rowIs(kept + 1, e2e::kShellPrompt); }))
        << s.screenText();
    s.drain();
    EXPECT_TRUE(s.rowIs(kept + 1, e2e::kShellPrompt)) << s.screenText();
}

// TOLVARE.EXE reads five characters and tells what it read. (Not a line: Enter
// typed while the shell's line editor reads stays a carriage return, which ends no
// line for a reader in the terminal's line mode.)
void writeLineReader(const TempDir& dir) {
    std::ofstream(dir / "TOLVARE.EXE")
        << "#!/bin/bash\nIFS= read -r -n 5 word\necho \"got <$word>\" > got.txt\n";
    fs::permissions(dir / "TOLVARE.EXE", fs::perms(0755));
}

TEST(TypeAhead, KeysTypedBeforeTheProgramStartedReachTolvare) {
    TempDir dir;
    writeLineReader(dir);
    e2e::Options options = e2e::interactiveShell();
    options.cwd = dir.path;
    Session s(options);
    ASSERT_TRUE(s.waitUntil([&] { return s.rowShowing(e2e::kShellPrompt) != 0; }));
    s.send(std::string(SECTIII_BINARY) + "\r5\rHELLO\r");
    ASSERT_TRUE(s.waitUntil([&] {
        return fs::exists(dir / "got.txt") && !readFile(dir / "got.txt").empty();
    })) << s.screenText();
    EXPECT_EQ(readFile(dir / "got.txt"), "got <HELLO>\n");
}

// TOLVARE.EXE reads two lines: the one typed ahead, then one typed while it runs,
// which holds nothing else (no answer of the terminal's that came between).
void writeTwoLineReader(const TempDir& dir) {
    std::ofstream(dir / "TOLVARE.EXE")
        << "#!/bin/sh\nIFS= read -r first\nIFS= read -r second\n"
           "printf 'got <%s> <%s>\\n' \"$first\" \"$second\" > got.txt\n";
    fs::permissions(dir / "TOLVARE.EXE", fs::perms(0755));
}

// The terminal answers only after the keys have come, so that the program, leaving,
// reads them on its way to the answer: it puts them back for TOLVARE.EXE.
TEST(TypeAhead, KeysTypedBeforeTheAnswerCameReachTolvare) {
    if (!inputCanBeGivenBack()) GTEST_SKIP() << "this kernel lets no program give input back";
    TempDir dir;
    writeTwoLineReader(dir);
    e2e::Options options;
    options.cwd = dir.path;
    options.answers = e2e::Answers::Held;
    Session s(options);
    e2e::waitForMenu(s);
    s.send("5\rHELLO\r");
    s.releaseAnswers();
    // TOLVARE.EXE reads, in the terminal's line mode.
    ASSERT_TRUE(s.waitUntil([&] { return (s.modes().c_lflag & ICANON) != 0; }));
    s.send("X\r");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0) << s.screenText();
    EXPECT_EQ(readFile(dir / "got.txt"), "got <HELLO> <X>\n");
}

}  // namespace
