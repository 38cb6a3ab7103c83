// The program among the shell's jobs: started in the background it leaves the
// terminal alone until it may have it, and a report waiting for its key comes back
// whole when the job is brought to the foreground again.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/e2e/menu_ready.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/param_names.hpp"
#include "tests/temp_dir.hpp"

namespace {

using e2e::Session;
using namespace std::chrono_literals;

bool showsSomewhere(const Session& s, const std::string& text) {
    return s.screenText().find(text) != std::string::npos;
}

// A shell whose $TUTORIAL is the program.
e2e::Options shellWithTheTutorial() {
    e2e::Options options = e2e::interactiveShell();
    options.env.emplace_back("TUTORIAL", SECTIII_BINARY);
    return options;
}

void waitForPrompt(Session& s) {
    ASSERT_TRUE(s.waitUntil([&] { return showsSomewhere(s, std::string(e2e::kShellPrompt)); }))
        << s.screenText();
}

// Ignoring SIGTTOU, it would not be stopped when it took the terminal from the
// background, and would draw over the shell and leave the terminal raw: it says so
// and ends instead.
TEST(StartedInTheBackground, IgnoringSigttouItSaysSoAndLeavesTheTerminalAlone) {
    Session s(shellWithTheTutorial());
    waitForPrompt(s);
    s.send("sh -c \"trap '' TTOU; exec \\\"\\$TUTORIAL\\\"\" & wait $!; echo \"status $?\"\r");
    ASSERT_TRUE(s.waitUntil([&] { return 0 != s.rowShowing("status 1"); })) << s.screenText();
    EXPECT_TRUE(showsSomewhere(s, "sectiii: started in the background")) << s.screenText();
    s.drain();
    EXPECT_FALSE(showsSomewhere(s, "MAKE YOUR SELECTION")) << s.screenText();
    EXPECT_TRUE(s.cursorVisible());
    // The shell's own modes stand: output processing on, nothing typed into it.
    EXPECT_NE(s.modes().c_oflag & OPOST, 0u);
    s.send("echo after\r");
    ASSERT_TRUE(s.waitUntil([&] { return 0 != s.rowShowing("after"); })) << s.screenText();
    EXPECT_TRUE(0 != s.rowShowing(std::string(e2e::kShellPrompt) + "echo after")) << s.screenText();
}

// As job control intends: stopped where it would take the terminal, it starts
// when brought to the foreground.
TEST(StartedInTheBackground, OtherwiseItWaitsStoppedForTheForeground) {
    Session s(shellWithTheTutorial());
    waitForPrompt(s);
    s.send("\"$TUTORIAL\" &\r");
    ASSERT_TRUE(s.waitUntil([&] {
        pid_t tutorial = s.firstChild();
        return tutorial > 0 && Session::processState(tutorial) == 'T';
    })) << s.screenText();
    s.drain();
    EXPECT_FALSE(showsSomewhere(s, "MAKE YOUR SELECTION")) << s.screenText();
    s.send("fg\r");
    e2e::waitForMenu(s);
    s.send("4\r");
    ASSERT_TRUE(s.waitUntil([&] { return s.textAt(21, 1, "\" BYE \""); })) << s.screenText();
}

// Stopped at "Hit any key", the screen cleared meanwhile: brought back, it shows
// the stand-by screen and the report again, and a key still ends it.
TEST(BroughtBackToTheForeground, TheReportWaitingForItsKeyIsShownAgain) {
    testing_support::TempDir dir;
    e2e::Options options = shellWithTheTutorial();
    options.cwd = dir.path;
    Session s(options);
    waitForPrompt(s);
    s.send("\"$TUTORIAL\"\r");
    e2e::waitForMenu(s);
    s.send("5\r");
    ASSERT_TRUE(s.waitForText(16, 1, "Hit any key to return to system")) << s.screenText();
    pid_t tutorial = s.firstChild();
    ASSERT_GT(tutorial, 0);
    kill(tutorial, SIGTSTP);
    ASSERT_TRUE(s.waitUntil([&] { return Session::processState(tutorial) == 'T'; }));
    waitForPrompt(s);
    s.send("clear\r");
    ASSERT_TRUE(s.waitUntil([&] { return !showsSomewhere(s, "Hit any key"); })) << s.screenText();
    s.send("fg\r");
    ASSERT_TRUE(s.waitUntil([&] {
        return s.textAt(11, 18, "\" PLEASE STAND BY, RETURNING TO SECTION I \"") &&
               s.textAt(14, 1, "File not found in module SECTIII") &&
               s.textAt(16, 1, "Hit any key to return to system");
    })) << s.screenText();
    s.send("x");
    ASSERT_TRUE(s.waitUntil([&] {
        char state = Session::processState(tutorial);
        return state == 'Z' || state == '?';
    })) << "the key did not end it";
}

// Stopped from outside before the terminal's answer to the start-up probe has come:
// the stop waits for it, so that the shell, which has the terminal meanwhile, does
// not read it as typed.
TEST(StoppedFromOutside, AnAnswerStillOwedIsReadFirst) {
    e2e::Options options = shellWithTheTutorial();
    options.answers = e2e::Answers::Held;
    Session s(options);
    waitForPrompt(s);
    s.send("\"$TUTORIAL\"\r");
    e2e::waitForMenu(s);
    pid_t tutorial = s.firstChild();
    ASSERT_GT(tutorial, 0);
    kill(tutorial, SIGTSTP);
    s.releaseAnswers();
    ASSERT_TRUE(s.waitUntil([&] { return Session::processState(tutorial) == 'T'; }));
    waitForPrompt(s);
    s.send("echo clean\r");
    ASSERT_TRUE(s.waitUntil([&] { return 0 != s.rowShowing("clean"); })) << s.screenText();
    EXPECT_TRUE(0 != s.rowShowing(std::string(e2e::kShellPrompt) + "echo clean")) << s.screenText();
    s.send("fg\r");
    e2e::waitForMenu(s);
}

}  // namespace
