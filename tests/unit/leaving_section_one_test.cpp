// The return to section I on the model: the stand-by screen, the order of the
// hand-over, and every failure with its report and exit code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "leaving/leaving.hpp"
#include "menu/menu.hpp"
#include "tests/unit/fake_device.hpp"

namespace {

using platform::FileError;
using platform::StartFailure;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using testing_support::FakeDevice;
using testing_support::ProcessExit;

// Runs the hand-over to another program on a FakeDevice whose probe and start results each test
// can choose, then reads the recorded events, output and screen. The fake throws ProcessExit where
// the real program would end, so one test can run a routine to its end twice. Failures fall into
// two groups: those found before the terminal is given back print a report and end with code 0,
// while those of the start itself come after the restore and end with a code of their own. The
// remaining tests cover the address in the report.
constexpr std::string_view kStandBy = "\" PLEASE STAND BY, RETURNING TO SECTION I \"";
// No test here sets a current directory, so this name rests on the one FakeDevice starts with.
constexpr const char* kFullName = R"(C:\TUTOR\DOS\TOLVARE.EXE)";

// Takes any callable, so that the chain and report routines can be run the same way as the return
// to section I. A routine that comes back is recorded as a failure, and -1 matches none of the
// expected codes.
template <typename Routine>
int exitCodeOf(Routine routine) {
    try {
        routine();
    } catch (const ProcessExit& exit) {
        return exit.code;
    }
    ADD_FAILURE() << "the routine returned";
    return -1;
}

int returnToSectionOne() {
    return exitCodeOf([] { leaving::returnToSectionOne(); });
}

// Where a text stands among the events; -1 when absent.
long indexOf(const std::vector<std::string>& events, const std::string& event) {
    auto at = std::find(events.begin(), events.end(), event);
    return at == events.end() ? -1 : at - events.begin();
}

void expectStandByScreen(const console::Screen& screen) {
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const console::Cell& cell = screen.cellAt(row, column);
            SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
            // The line has 43 characters, quotation marks included, and so fills columns 18 to 60.
            // Column minus 18 then runs from 0 to 42 and stays within the text.
            bool inLine = row == 11 && column >= 18 && column <= 60;
            ASSERT_EQ(cell.ch, inLine ? kStandBy[static_cast<std::size_t>(column - 18)] : ' ');
            if (inLine || (row == 25)) {
                // Row 25 is blanked last, in the stand-by yellow.
                ASSERT_EQ(cell.fg, 14);
            } else {
                ASSERT_EQ(cell.fg, 0);
            }
            ASSERT_EQ(cell.bg, 0);
        }
    }
}

// The address shown in a report, or "" when the report has none.
std::string addressIn(const std::string& output) {
    std::size_t at = output.find(" at address ");
    // The searched text is 12 characters long, and an address such as 0000:0000 takes the next 9.
    return at == std::string::npos ? "" : output.substr(at + 12, 9);
}

class ReturnToSectionOne : public ::testing::Test {
protected:
    // Leaves a full menu in white on the screen, so that the stand-by screen has something to
    // clear away.
    void SetUp() override {
        console::setColour(15, 1, 1);
        console::clearScreen();
        menu::drawMenuScreen();
    }
    FakeDevice device;
};

TEST_F(ReturnToSectionOne, HandsOverAfterPuttingEverythingBackWithTheStandByLineStanding) {
    // A waiting key that must still be there at the end.
    device.type("5");
    EXPECT_EQ(returnToSectionOne(), 255);  // the fake's start always fails
    const auto& events = device.events;
    long probe = indexOf(events, std::string("probe ") + kFullName);
    long restore = indexOf(events, "restore");
    long start = indexOf(events, std::string("start ") + kFullName);
    ASSERT_GE(probe, 0);
    // Files are closed twice: first of all, ahead of the probe, and again right before the
    // restore. The second closing is checked by its place, because indexOf would only find the
    // first.
    EXPECT_EQ(events.front(), "close files");
    EXPECT_LT(probe, restore);
    // Nothing may come between the restore and the start.
    EXPECT_EQ(restore + 1, start);
    EXPECT_EQ(events[static_cast<std::size_t>(restore - 1)], "close files");
    // The screen went out whole before the terminal was put back; the cursor stands
    // below the stand-by line.
    expectStandByScreen(device.lastPresented);
    EXPECT_EQ(device.lastPresented.cursorRow(), 13);
    EXPECT_EQ(device.lastPresented.cursorColumn(), 1);
    EXPECT_EQ(device.keys.size(), 1u) << "no key is read or thrown away";
}

// The menu's colour before the call must leave no trace on the stand-by screen.
TEST_F(ReturnToSectionOne, FromAGreyMenuGivesTheSameStandByScreen) {
    console::setColour(7, 1, 1);
    console::clearScreen();
    menu::drawMenuScreen();
    returnToSectionOne();
    expectStandByScreen(device.lastPresented);
}

TEST_F(ReturnToSectionOne, MissingProgramIsReportedAndAKeyAfterThePromptEnds) {
    device.probeResult = FileError::NotFound;
    device.type("typed ahead");
    // Handed over only after the discard, as a key pressed in answer to the prompt would be.
    // Without it the wait would find no key, since those typed ahead are thrown away first.
    device.keysAfterDiscard.push_back(platform::KeyEvent::character('q'));
    EXPECT_EQ(returnToSectionOne(), 0);

    // The pattern has to match the whole output, so any further text would fail it. Two spaces
    // stand before "at address".
    EXPECT_THAT(device.output, MatchesRegex("\r\nFile not found in module SECTIII  at address "
                                            "[0-9A-F]{4}:[0-9A-F]{4}\r\n"
                                            "\r\nHit any key to return to system\r\n"));
    // The length of "typed ahead", spaces counted.
    EXPECT_EQ(device.discarded, 11);
    EXPECT_TRUE(device.keys.empty()) << "the key after the prompt was read";
    const auto& events = device.events;
    long prompt = indexOf(events, "output Hit any key to return to system");
    ASSERT_GE(prompt, 0);
    // Typed keys are discarded after the prompt is shown and before the wait, so an old key cannot
    // answer it. The terminal is put back only once the key has been read.
    EXPECT_THAT(std::vector<std::string>(events.begin() + prompt, events.end()),
                ElementsAre("output Hit any key to return to system", "discard", "wait key",
                            "output \r\n", "close files", "restore", "exit 0"));
    EXPECT_EQ(indexOf(events, std::string("start ") + kFullName), -1);
    // The stand-by screen is not touched by the report, and the console's cursor
    // followed the report down: one row for the move, then its four line ends.
    expectStandByScreen(device.lastPresented);
    // The cursor starts from row 13 and four line ends take it to 17: one before the report, two
    // after it and one after the key.
    EXPECT_EQ(console::screen().cursorRow(), 17);
    EXPECT_EQ(console::screen().cursorColumn(), 1);
    EXPECT_EQ(device.lastPresented.cursorRow(), 17);
}

TEST_F(ReturnToSectionOne, AddressIsTheSameOnEveryRun) {
    device.probeResult = FileError::NotFound;
    // With output redirected there is no prompt, so neither run waits for a key.
    device.redirected.output = true;
    returnToSectionOne();
    std::string first = addressIn(device.output);
    // The fake keeps adding to its output, and addressIn finds the first address, so the old text
    // has to go before the second run.
    device.output.clear();
    returnToSectionOne();
    // Checks the form as well, because two reports without an address would both give "" and pass
    // as equal.
    EXPECT_THAT(first, MatchesRegex("[0-9A-F]{4}:[0-9A-F]{4}"));
    EXPECT_EQ(addressIn(device.output), first);
}

struct Redirected {
    bool input, output;
};

// Redirecting either side is enough to drop the prompt, so the three combinations share one
// expected output.
class RedirectedReport : public ::testing::TestWithParam<Redirected> {};

TEST_P(RedirectedReport, HasNoPromptAndEndsAtOnce) {
    FakeDevice device;
    device.probeResult = FileError::NotFound;
    device.redirected = {GetParam().input, GetParam().output};
    device.type("x");
    EXPECT_EQ(returnToSectionOne(), 0);
    EXPECT_THAT(device.output, MatchesRegex("\r\nFile not found in module SECTIII  at address "
                                            "[0-9A-F]{4}:[0-9A-F]{4}\r\n"));
    EXPECT_EQ(device.blockingReads, 0);
    EXPECT_EQ(device.discarded, 0);
    EXPECT_EQ(device.keys.size(), 1u);
    // Output that went elsewhere leaves the console's cursor where it was moved to.
    EXPECT_EQ(console::screen().cursorRow(), GetParam().output ? 13 : 15);
}

INSTANTIATE_TEST_SUITE_P(Handles, RedirectedReport,
                         ::testing::Values(Redirected{true, false}, Redirected{false, true},
                                           Redirected{true, true}),
                         [](const auto& test) {
                             // A row with neither side redirected would get an empty name, which
                             // GoogleTest does not accept.
                             return std::string(test.param.input ? "Input" : "") +
                                    (test.param.output ? "Output" : "");
                         });

// Failures found before anything is given up: a report, exit code 0.
struct ReportCase {
    FileError probe;
    bool directoryReadable;
    const char* report;
};

// Besides the wording, the cases check that the terminal is put back once and that no start is
// attempted.
class ReportBeforeTheHandOver : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportBeforeTheHandOver, NamesTheCause) {
    FakeDevice device;
    device.probeResult = GetParam().probe;
    // With no directory for the drive the name cannot be built, so the failure comes before the
    // probe result matters.
    if (!GetParam().directoryReadable) device.directories.clear();
    device.redirected.output = true;
    EXPECT_EQ(returnToSectionOne(), 0);
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // beginning of the output and leaves the address open.
    EXPECT_EQ(device.output.rfind(
                  std::string("\r\n") + GetParam().report + " in module SECTIII  at address ", 0),
              0u)
        << device.output;
    EXPECT_EQ(device.restores, 1);
    EXPECT_EQ(std::count_if(device.events.begin(), device.events.end(),
                            [](const std::string& e) { return e.rfind("start", 0) == 0; }),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, ReportBeforeTheHandOver,
    ::testing::Values(ReportCase{FileError::NotFound, true, "File not found"},
                      ReportCase{FileError::AccessDenied, true, "Path/File access error"},
                      ReportCase{FileError::NoFreeHandle, true, "Too many files"},
                      ReportCase{FileError::None, false, "Device unavailable"}),
    [](const auto& test) {
        // Names the case by its probe result. Only the unreadable directory has None, and a second
        // row with None would need another way to be named, as the names must differ.
        switch (test.param.probe) {
            case FileError::NotFound:
                return "NotFound";
            case FileError::AccessDenied:
                return "AccessDenied";
            case FileError::NoFreeHandle:
                return "NoFreeHandle";
            case FileError::None:
                break;
        }
        return "UnreadableDirectory";
    });

TEST(ChainProgram, ABadNameIsReportedWithoutOpeningAnything) {
    FakeDevice device;
    // Redirected input drops the prompt, so the report ends the program without a key.
    device.redirected.input = true;
    EXPECT_EQ(exitCodeOf([] { leaving::chainProgram("TOO LONG NAME"); }), 0);
    EXPECT_THAT(device.output, ContainsRegex("^\r\nBad file name in module SECTIII  at address "));
    // The refusal comes from building the name, so the file is not even probed.
    EXPECT_TRUE(std::none_of(device.events.begin(), device.events.end(),
                             [](const std::string& e) { return e.rfind("probe", 0) == 0; }));
}

// The typed path is raised to capitals, and its own extension is kept instead of .EXE. The chosen
// failure makes the fake's start end with 8.
TEST(ChainProgram, StartsTheNamedFileAsBuilt) {
    FakeDevice device;
    device.startResult = StartFailure::OutOfMemory;
    EXPECT_EQ(exitCodeOf([] { leaving::chainProgram("a:\\games\\tetra.com"); }), 8);
    // Should both events be absent, this compares -1 with 0 and still fails.
    EXPECT_EQ(indexOf(device.events, R"(start A:\GAMES\TETRA.COM)"),
              indexOf(device.events, "restore") + 1);
}

// Failures once everything has been given up: an exit code, maybe a message.
struct StartCase {
    StartFailure failure;
    int exitCode;
    const char* output;
};

// By now the terminal has been given back, so there is no report with an address and no prompt,
// even though nothing is redirected.
class FailedStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(FailedStart, EndsAtOnceWithItsCode) {
    FakeDevice device;
    device.startResult = GetParam().failure;
    device.type("k");
    EXPECT_EQ(returnToSectionOne(), GetParam().exitCode);
    // Compares the whole output, so the silent failures must print nothing at all.
    EXPECT_EQ(device.output, GetParam().output);
    EXPECT_EQ(device.blockingReads, 0);
    EXPECT_EQ(device.restores, 1);
    EXPECT_EQ(device.events.back(), "exit " + std::to_string(GetParam().exitCode));
}

// The last three share code 255 and are told apart only by their message. OutOfMemory ends
// silently with 8, whereas the text "not enough memory on exec" belongs to Other.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailedStart,
    ::testing::Values(StartCase{StartFailure::OutOfMemory, 8, ""},
                      StartCase{StartFailure::MemoryDamaged, 7, ""},
                      StartCase{StartFailure::BadFormat, 255,
                                "\r\nrun-time error R6006\r\n- bad format on exec\r\n"},
                      StartCase{StartFailure::BadEnvironment, 255,
                                "\r\nrun-time error R6007\r\n- bad environment on exec\r\n"},
                      StartCase{StartFailure::Other, 255,
                                "\r\nrun-time error R6005\r\n- not enough memory on exec\r\n"}),
    [](const auto& test) {
        switch (test.param.failure) {
            // The case Other leaves the switch and gets its name from the return below it.
            case StartFailure::OutOfMemory:
                return "OutOfMemory";
            case StartFailure::MemoryDamaged:
                return "MemoryDamaged";
            case StartFailure::BadFormat:
                return "BadFormat";
            case StartFailure::BadEnvironment:
                return "BadEnvironment";
            case StartFailure::Other:
                break;
        }
        return "Other";
    });

TEST(EndWithErrorReport, ShowsTheCallingPlace) {
    FakeDevice device;
    device.redirected.output = true;
    // One lambda called twice keeps the reporting call at a single place in the code, so both
    // reports must match to the last character. The lambda further down holds the same call with
    // the same text at another place, and only its address may tell it apart.
    auto reportFromHere = [] { leaving::endWithErrorReport("Device unavailable"); };
    EXPECT_EQ(exitCodeOf(reportFromHere), 0);
    std::string first = device.output;
    device.output.clear();
    EXPECT_EQ(exitCodeOf(reportFromHere), 0);
    EXPECT_EQ(device.output, first);
    device.output.clear();
    EXPECT_EQ(exitCodeOf([] { leaving::endWithErrorReport("Device unavailable"); }), 0);
    EXPECT_NE(addressIn(device.output), addressIn(first)) << "another place, another address";
}

}  // namespace
