// Over a slow link the terminal's answer to the start-up probe comes late and in
// pieces: the menu is drawn without waiting for it, it is taken whenever it comes
// (REP from then on), however it is cut, and it reaches neither the shell nor
// TOLVARE.EXE when the program ends before it has come.
#include <gtest/gtest.h>
#include <termios.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/model_screens.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/param_names.hpp"
#include "tests/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::Session;
using namespace std::chrono_literals;
using e2e::readFile;
using testing_support::TempDir;

// Far longer than the program takes to draw a screen, well within the second it
// waits for an answer at most.
constexpr e2e::Link kSlowLink{300ms, 0, 0ms};

// The terminal has answered the probe, and the answer has not reached the program.
bool answerOnItsWay(const Session& s) {
    return s.answered().find('R') != std::string::npos && s.answerOnItsWay();
}

// A link quick enough that a wait for the answer at start would get it.
TEST(SlowLink, TheMenuIsDrawnBeforeTheAnswerComes) {
    e2e::Options options;
    options.link = {40ms, 0, 0ms};
    Session s(options);
    // The whole menu, down to the cursor shown at its prompt, has been sent while
    // the answer is still on its way back.
    ASSERT_TRUE(s.waitUntil([&] { return s.output().find("\033[?25h") != std::string::npos; }));
    bool answerIn = s.answered().find('R') != std::string::npos && !s.answerOnItsWay();
    EXPECT_FALSE(answerIn) << "the menu waited for the answer";
    e2e::waitForMenu(s);
}

TEST(SlowLink, AnAnswerThatComesAfterTheEndNeverReachesTheShell) {
    TempDir dir;
    e2e::Options options = e2e::interactiveShell();
    options.cwd = dir.path;
    options.link = kSlowLink;
    Session s(options);
    ASSERT_TRUE(s.waitUntil([&] { return s.rowShowing(e2e::kShellPrompt) != 0; }))
        << s.screenText();
    s.send(std::string(SECTIII_BINARY) + "\r");
    ASSERT_TRUE(s.waitUntil([&] { return answerOnItsWay(s); }));
    s.send("4\r");
    ASSERT_TRUE(s.waitUntil([&] {
        return s.textAt(21, 1, "\" BYE \"") && s.rowShowing(e2e::kShellPrompt);
    })) << s.screenText();
    s.send("echo DONE\r");
    ASSERT_TRUE(s.waitUntil([&] { return s.rowShowing("DONE") != 0; })) << s.screenText();
    EXPECT_TRUE(s.rowIs(s.rowShowing("DONE") - 1, std::string(e2e::kShellPrompt) + "echo DONE"))
        << s.screenText();
}

// TOLVARE.EXE reads two lines: the one typed ahead, and one typed while it runs,
// which holds nothing else.
TEST(SlowLink, AnAnswerThatComesAfterTheHandOverNeverReachesTolvare) {
    TempDir dir;
    std::ofstream(dir / "TOLVARE.EXE")
        << "#!/bin/sh\nIFS= read -r first\nIFS= read -r second\n"
           "printf 'got <%s> <%s>\\n' \"$first\" \"$second\" > got.txt\n";
    fs::permissions(dir / "TOLVARE.EXE", fs::perms(0755));
    e2e::Options options;
    options.cwd = dir.path;
    options.link = kSlowLink;
    Session s(options);
    ASSERT_TRUE(s.waitUntil([&] { return answerOnItsWay(s); }));
    s.send("5\rHELLO\r");
    ASSERT_TRUE(s.waitUntil([&] { return (s.modes().c_lflag & ICANON) != 0; }));
    s.drain();  // whatever was on its way has come
    s.send("X\r");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0) << s.screenText();
    EXPECT_EQ(readFile(dir / "got.txt"), "got <HELLO> <X>\n");
}

struct CutCase {
    const char* name;
    std::size_t pieceBytes;
};

class AnAnswerInPieces : public ::testing::TestWithParam<CutCase> {};

// libvterm answers ESC [ 2 ; 9 R: cut after the ESC, the bracket, the row, the
// semicolon, the column; a piece every 120 ms, three times the wait after which a
// key's unfinished sequence is given up.
TEST_P(AnAnswerInPieces, IsOneAnswerAndTypesNothing) {
    scripts::ModelRun model = e2e::modelRunOf("x\r");
    e2e::Options options;
    options.link = {0ms, GetParam().pieceBytes, 120ms};
    Session s(options);
    e2e::waitForMenu(s);
    ASSERT_TRUE(s.waitUntil([&] { return s.answered().find('R') != std::string::npos; }));
    ASSERT_TRUE(s.waitUntil([&] { return !s.answerOnItsWay(); }));
    std::size_t answered = s.output().size();
    s.drain();
    // Nothing of it stands at the prompt, and the cursor has not moved on.
    EXPECT_EQ(e2e::differencesFromModel(s, model, 0), "") << s.screenText();
    // The grey menu after a wrong entry: drawn with REP now that the answer is in.
    s.send("x");
    ASSERT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 1).empty(); }));
    s.send("\r");
    ASSERT_TRUE(s.waitUntil([&] { return e2e::differencesFromModel(s, model, 2).empty(); }))
        << e2e::differencesFromModel(s, model, 2);
    EXPECT_TRUE(std::regex_search(s.output().substr(answered), std::regex("\033\\[[0-9]*b")))
        << "no REP after the answer";
}

INSTANTIATE_TEST_SUITE_P(Cuts, AnAnswerInPieces,
                         ::testing::Values(CutCase{"EveryByte", 1}, CutCase{"AfterTheBracket", 2},
                                           CutCase{"AfterTheRow", 3},
                                           CutCase{"AfterTheSemicolon", 4},
                                           CutCase{"BeforeTheFinalByte", 5}),
                         testing_support::byName);

// A terminal that never answers: the program waits for the answer on its way out,
// but not for ever, and puts the terminal back.
TEST(SlowLink, LeavingRightAwayFromATerminalThatNeverAnswersEnds) {
    e2e::Options options;
    options.answers = e2e::Answers::Never;
    Session s(options);
    e2e::waitForMenu(s);
    s.send("4\r");
    EXPECT_EQ(e2e::exitCodeOf(s.waitExit()), 0) << s.screenText();
    termios modes = s.modes();
    EXPECT_EQ(modes.c_lflag & (ECHO | ICANON), tcflag_t(ECHO | ICANON));
    EXPECT_TRUE(s.cursorVisible());
}

}  // namespace
