// What only the DOS program does, in DOSBox: the DOS version check, the memory it
// is given, the hand-over to the section-I program (its tail, its memory, the
// machine as found), the state put back on every way out, the critical-error
// handler, redirection, the report's address, keys left for DOS, and the stack
// within its reserve.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "leaving/failed_start.hpp"
#include "platform/process.hpp"
#include "tests/dos/dosbox_run.hpp"
#include "tests/param_names.hpp"

namespace {

using dos_e2e::DosBox;
using dos_e2e::RunnerResult;
using dos_e2e::typed;
using platform::KeyEvent;
using scripts::Display;

constexpr std::uint16_t kTypeAhead = 0xFFFE;  // the next key comes with the one before
constexpr std::uint16_t kDosCtrlC = 0xFFFD;   // INT 23h, as DOS calls it, before the next key
const KeyEvent kCtrlC = KeyEvent::character(3);

std::string rowOf(const RunnerResult& result, int row) {
    return result.last ? result.last->display.rowText(row) : "";
}

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string hex(long value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*lX", digits, value);
    return text;
}

// --- the DOS version ---

struct VersionCase {
    std::string name;
    std::string version;  // as DOSBox's VER SET takes it
    int exitCode;
    std::string output;  // on standard output
    bool runs;
};

class VersionCheck : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionCheck, StopsBefore210AndRunsFromIt) {
    const VersionCase& c = GetParam();
    DosBox box;
    box.installPrograms(false);
    box.keys({kCtrlC});
    ASSERT_TRUE(box.run({"ver set " + c.version, "RUN.COM SECTIII.COM > OUT.TXT"}));
    RunnerResult result = box.result();
    EXPECT_EQ(result.exitCode(), c.exitCode);
    EXPECT_EQ(box.read("OUT.TXT"), c.output);
    EXPECT_EQ(result.waits.size(), c.runs ? 1u : 0u);
    if (!c.runs) {
        // Stopped before it took anything over.
        for (const char* field : {"int1B", "int23", "int24", "break", "mode", "cursor"}) {
            EXPECT_EQ(result.field(std::string("after.") + field),
                      result.field(std::string("before.") + field))
                << field;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dos, VersionCheck,
                         ::testing::Values(VersionCase{"dos_1_stops_at_once", "1 0", 0, "", false},
                                           VersionCase{"dos_2_0_says_it_needs_2_10", "2 0", 1,
                                                       "Requires DOS 2.10 or later\r\n", false},
                                           VersionCase{"dos_2_10_runs", "2 10", 0, "", true}),
                         testing_support::byName);

// --- the memory DOS gives ---

// DOS gives a .COM the largest free block, and DOSBox puts its stack at the top of
// the 64 KiB segment even where that block is smaller. RUN.COM leaves a hole of the
// given size, a block of its own marked above it.
struct MemoryCase {
    std::string name;
    bool enough;
};

class MemoryGiven : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryGiven, IsCheckedAndTheStackStaysWithinIt) {
    const MemoryCase& c = GetParam();
    auto layout = dos_e2e::dosLayout();
    long needs = layout["bss_end"] + layout["stack_reserve"];
    long loads = static_cast<long>(std::filesystem::file_size(SECTIII_COM)) + 256;
    // Short: room to load the file, and about 1 KiB more.
    long hole = c.enough ? needs + 2048 : loads + 1024;
    DosBox box;
    box.installPrograms(false);
    box.keys({kCtrlC});
    ASSERT_TRUE(box.run({"RUN.COM /A" + hex((hole + 15) / 16, 4) + " SECTIII.COM > OUT.TXT"}));
    RunnerResult result = box.result();
    std::printf("a hole of %ld bytes; the program needs %ld\n", hole, needs);
    ASSERT_FALSE(result.field("above").empty()) << "the runner left no hole";
    // Nothing past the memory given is written but the few words DOS itself puts at
    // the top of the segment it starts a .COM in (8 bytes for one that only ends).
    EXPECT_LE(std::stol(result.field("above")), 8);
    if (c.enough) {
        EXPECT_EQ(result.waits.size(), 1u);
        EXPECT_EQ(result.exitCode(), 0);
        EXPECT_EQ(box.read("OUT.TXT"), "");
    } else {
        EXPECT_EQ(result.waits.size(), 0u) << "the menu came";
        EXPECT_EQ(result.exitCode(), 8);
        EXPECT_EQ(box.read("OUT.TXT"), "Not enough memory\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Dos, MemoryGiven,
                         ::testing::Values(MemoryCase{"about_46_kib_is_not_enough", false},
                                           MemoryCase{"less_than_64_kib_is_enough", true}),
                         testing_support::byName);

// --- the hand-over ---

// The section-I program as an .EXE, and as a memory image under the .EXE's name,
// which DOS runs all the same.
struct SectionOneProgram {
    std::string name;
    std::string file;
};

class SectionOneRuns : public ::testing::TestWithParam<SectionOneProgram> {};

TEST_P(SectionOneRuns, GetsTheTailAtLeast560KiBTheMachineAsFoundAndItsExitCodeEndsTheRun) {
    DosBox box;
    box.installPrograms(false);
    box.copy(GetParam().file, "TOLVARE.EXE");
    box.keys(typed("5\r"));
    ASSERT_TRUE(
        box.run({"set PROBE=42", "RUN.COM /K /C0E0F SECTIII.COM 7 alpha /B c:\\x > OUT.TXT"}));
    RunnerResult result = box.result();
    EXPECT_EQ(result.exitCode(), 7);
    ASSERT_TRUE(box.exists("TOLVARE.TXT")) << "the section-I program did not run";
    std::string seen = box.read("TOLVARE.TXT");
    EXPECT_NE(seen.find("tail=[ 7 alpha /B c:\\x]\r\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("PROBE=42;"), std::string::npos) << "a copy of the environment: " << seen;
    EXPECT_EQ(box.read("OUT.TXT"), "TOLVARE on standard output\r\n") << "the standard handles";

    std::smatch memory;
    ASSERT_TRUE(std::regex_search(seen, memory, std::regex("memory=([0-9]+)"))) << seen;
    long given = std::stol(memory[1]);
    EXPECT_GE(given, 560L * 1024) << seen;
    std::printf("memory given to the section-I program: %ld bytes (%ld KiB)\n", given,
                given / 1024);

    // It runs on the machine as this program found it.
    for (const char* field : {"int1B", "int23", "int24", "break", "cursor"}) {
        EXPECT_NE(
            seen.find(std::string(field) + "=" + result.field(std::string("before.") + field)),
            std::string::npos)
            << field << ": " << seen;
    }
}

INSTANTIATE_TEST_SUITE_P(Dos, SectionOneRuns,
                         ::testing::Values(SectionOneProgram{"an_exe", DOS_TOLVARE},
                                           SectionOneProgram{"a_memory_image", DOS_TOLVARE_IMAGE}),
                         testing_support::byName);

// A start that DOS refuses once this program has given its memory back ends as the
// shared table says, written on the stand-by screen as plain output.
struct RefusedStart {
    std::string name;
    std::string dosError;  // hexadecimal
    platform::StartFailure failure;
};

class StartRefused : public ::testing::TestWithParam<RefusedStart> {};

TEST_P(StartRefused, EndsWithTheExitCodeAndTheLinesOfTheFailure) {
    const RefusedStart& c = GetParam();
    DosBox box;
    box.installPrograms(true);
    box.keys(typed("5\r"));
    ASSERT_TRUE(box.run({"RUN.COM /X" + c.dosError + " SECTIII.COM"}));
    RunnerResult result = box.result();
    leaving::FailedStartEnding ending = leaving::failedStartEnding(c.failure);
    EXPECT_EQ(result.exitCode(), ending.exitCode);
    EXPECT_FALSE(box.exists("TOLVARE.TXT"));
    // The stand-by screen as the hand-over leaves it, and the lines below it.
    scripts::ModelRun model = scripts::runOnModel(*scripts::findScript("choice-5-present"));
    Display expected = model.last;
    scripts::writePlain(expected, ending.text);
    ASSERT_TRUE(result.last.has_value());
    auto differences = scripts::differences(expected, model.lastVaries, result.last->display);
    EXPECT_TRUE(differences.empty()) << differences.front() << "\n"
                                     << rowOf(result, 14) << "\n"
                                     << rowOf(result, 15);
}

INSTANTIATE_TEST_SUITE_P(
    Dos, StartRefused,
    ::testing::Values(RefusedStart{"not_enough_memory", "08", platform::StartFailure::OutOfMemory},
                      RefusedStart{"memory_blocks_damaged", "07",
                                   platform::StartFailure::MemoryDamaged},
                      RefusedStart{"bad_format", "0B", platform::StartFailure::BadFormat},
                      RefusedStart{"bad_environment", "0A", platform::StartFailure::BadEnvironment},
                      RefusedStart{"file_gone", "02", platform::StartFailure::Other}),
    testing_support::byName);

// What stands as TOLVARE.EXE decides before anything is given back: a program that
// needs more memory than DOS could give, a file too short for the header it
// begins, an empty one (DOS would run whatever memory holds).
struct SectionOneFile {
    std::string name;
    int exitCode;
    std::string row14, row15;  // what stands there, blanks at the end left off
};

std::string programFile(const std::string& name) {
    std::ifstream in(DOS_TOLVARE, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (name == "needs_more_memory_than_there_is") {
        bytes[10] = bytes[11] = '\xFF';  // the least memory beyond the image: 1 MiB
    } else if (name == "shorter_than_a_header") {
        bytes.resize(20);
    } else if (name == "empty") {
        bytes.clear();
    }
    return bytes;
}

class SectionOneFileTest : public ::testing::TestWithParam<SectionOneFile> {};

TEST_P(SectionOneFileTest, IsRefusedWithTheEndingOfTheFailure) {
    const SectionOneFile& c = GetParam();
    DosBox box;
    box.installPrograms(false);
    box.write("TOLVARE.EXE", programFile(c.name));
    box.keys(typed("5\r"));
    ASSERT_TRUE(box.run({"RUN.COM SECTIII.COM"}));
    RunnerResult result = box.result();
    EXPECT_EQ(result.exitCode(), c.exitCode);
    EXPECT_FALSE(box.exists("TOLVARE.TXT"));
    EXPECT_EQ(trimmed(rowOf(result, 14)), c.row14);
    EXPECT_EQ(trimmed(rowOf(result, 15)), c.row15);
}

INSTANTIATE_TEST_SUITE_P(
    Dos, SectionOneFileTest,
    ::testing::Values(SectionOneFile{"needs_more_memory_than_there_is", 8, "", ""},
                      SectionOneFile{"shorter_than_a_header", 255, "run-time error R6006",
                                     "- bad format on exec"},
                      SectionOneFile{"empty", 255, "run-time error R6006", "- bad format on exec"}),
    testing_support::byName);

TEST(HandOver, WithEveryFileHandleInUseTheReportIsTooManyFiles) {
    DosBox box;
    box.installPrograms(true);
    box.keys(typed("5\rx"));
    ASSERT_TRUE(box.run({"RUN.COM /F SECTIII.COM"}));
    RunnerResult result = box.result();
    EXPECT_EQ(rowOf(result, 14).rfind("Too many files in module SECTIII  at address ", 0), 0u)
        << rowOf(result, 14);
    EXPECT_EQ(result.exitCode(), 0);
}

// --- the state put back ---

struct WayOut {
    std::string name;
    std::vector<KeyEvent> keys;
};

class StatePutBack : public ::testing::TestWithParam<WayOut> {};

TEST_P(StatePutBack, VectorsBreakCheckingAndTheDisplayAreAsFound) {
    DosBox box;
    box.installPrograms(false);
    box.keys(GetParam().keys);
    ASSERT_TRUE(box.run({"RUN.COM /K /C0E0F /B5 /N SECTIII.COM"}));
    RunnerResult result = box.result();
    ASSERT_FALSE(result.waits.empty());
    // While it runs: Ctrl-Break checking off, blinking on, the menu's blue border.
    EXPECT_FALSE(result.waits[0].breakChecking);
    EXPECT_TRUE(result.waits[0].blink);
    EXPECT_EQ(result.waits[0].border, 1);
    EXPECT_EQ(result.field("how"), "0") << "DOS ended the program itself";
    EXPECT_EQ(result.exitCode(), 0);
    for (const char* field : {"int1B", "int23", "int24", "break", "mode", "cursor", "border",
                              "blink", "rows", "height", "colours", "attribute_mode"}) {
        EXPECT_EQ(result.field(std::string("after.") + field),
                  result.field(std::string("before.") + field))
            << field;
    }
}

INSTANTIATE_TEST_SUITE_P(Dos, StatePutBack,
                         ::testing::Values(WayOut{"choice_4", typed("4\r")},
                                           WayOut{"ctrl_c", {kCtrlC}},
                                           WayOut{"ctrl_break", {KeyEvent::breakKey()}},
                                           WayOut{"report", typed("5\rx")}),
                         testing_support::byName);

TEST(VideoMode, AnotherModeIsReplacedByColourTextAndComesBackAtTheEnd) {
    DosBox box;
    box.installPrograms(false);
    box.keys(typed("4\r"));
    ASSERT_TRUE(box.run({"RUN.COM /M01 SECTIII.COM"}));
    RunnerResult result = box.result();
    EXPECT_EQ(result.field("before.mode"), "01");
    ASSERT_FALSE(result.waits.empty());
    EXPECT_EQ(result.waits[0].mode, 3);
    EXPECT_EQ(result.field("after.mode"), "01");
}

// --- critical errors ---

struct CriticalCase {
    std::string name;
    std::string version;
    std::string function;  // the INT 21h function that meets the error
    std::string answer;    // what the handler answered: 03 fail, 00 ignore
    std::string report;
};

class CriticalError : public ::testing::TestWithParam<CriticalCase> {};

TEST_P(CriticalError, IsAnsweredWithoutAskingAndEndsInTheReport) {
    const CriticalCase& c = GetParam();
    DosBox box;
    box.installPrograms(false);
    box.keys(typed("5\rx"));
    ASSERT_TRUE(box.run({"ver set " + c.version, "RUN.COM /E" + c.function + " SECTIII.COM"}));
    RunnerResult result = box.result();
    EXPECT_EQ(result.field("answer"), c.answer);
    EXPECT_EQ(rowOf(result, 14).rfind(c.report + " in module SECTIII  at address ", 0), 0u)
        << rowOf(result, 14);
    EXPECT_EQ(result.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Dos, CriticalError,
    ::testing::Values(CriticalCase{"open_fails", "5 0", "3D", "03", "File not found"},
                      CriticalCase{"directory_fails", "5 0", "47", "03", "Device unavailable"},
                      CriticalCase{"dos_3_0_ignores", "3 0", "3D", "00", "File not found"}),
    testing_support::byName);

// --- redirection ---

struct RedirectionCase {
    std::string name;
    std::string command;
    bool reportOnScreen;
};

class Redirected : public ::testing::TestWithParam<RedirectionCase> {};

TEST_P(Redirected, ReportsWithoutAskingForAKey) {
    const RedirectionCase& c = GetParam();
    DosBox box;
    box.installPrograms(false);
    box.write("IN.TXT", "");
    box.keys(typed("5\r"));
    ASSERT_TRUE(box.run({c.command}));
    RunnerResult result = box.result();
    EXPECT_EQ(result.field("stuck"), "0") << "it waited for a key";
    EXPECT_EQ(result.exitCode(), 0);
    const std::regex report(
        "\r\nFile not found in module SECTIII  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
    if (c.reportOnScreen) {
        EXPECT_EQ(rowOf(result, 14).rfind("File not found in module SECTIII", 0), 0u);
    } else {
        EXPECT_TRUE(std::regex_match(box.read("OUT.TXT"), report)) << box.read("OUT.TXT");
        EXPECT_EQ(rowOf(result, 14), std::string(80, ' '));
    }
    EXPECT_EQ(rowOf(result, 16), std::string(80, ' ')) << "no question on the screen";
}

INSTANTIATE_TEST_SUITE_P(
    Dos, Redirected,
    ::testing::Values(RedirectionCase{"output", "RUN.COM SECTIII.COM > OUT.TXT", false},
                      RedirectionCase{"input", "RUN.COM SECTIII.COM < IN.TXT", true}),
    testing_support::byName);

// --- the report's address ---

TEST(Report, NamesTheRealSegmentAndOffsetOfThePlaceThatAskedForTheHandOver) {
    DosBox box;
    box.installPrograms(false);
    box.keys(typed("5\rx"));
    ASSERT_TRUE(box.run({"RUN.COM SECTIII.COM"}));
    RunnerResult result = box.result();
    std::smatch address;
    std::string row = rowOf(result, 14);
    ASSERT_TRUE(
        std::regex_search(row, address, std::regex("at address ([0-9A-F]{4}):([0-9A-F]{4})")))
        << row;
    EXPECT_EQ(address[1].str(), result.field("child")) << "the program's own segment";
    long offset = std::stol(address[2].str(), nullptr, 16);
    auto layout = dos_e2e::dosLayout();
    // The place after the call, within the routine; the call never returns, so it
    // may be the routine's last instruction.
    EXPECT_GT(offset, layout["caller_start"]);
    EXPECT_LE(offset, layout["caller_end"]);
}

// --- keys typed ahead ---

struct TypedAhead {
    std::string name;
    std::vector<std::uint16_t> words;  // BIOS words, kTypeAhead before a key typed at once
    std::string left;                  // what the BIOS buffer holds after the end
    std::size_t waits;
};

class KeysTypedAhead : public ::testing::TestWithParam<TypedAhead> {};

TEST_P(KeysTypedAhead, AreLeftForDosOrThrownAwayAsTheWayOutSays) {
    const TypedAhead& c = GetParam();
    DosBox box;
    box.installPrograms(false);
    std::string bytes;
    for (std::uint16_t word : c.words) {
        bytes += static_cast<char>(word & 0xFF);
        bytes += static_cast<char>(word >> 8);
    }
    box.write("KEYS.BIN", bytes);
    ASSERT_TRUE(box.run({"RUN.COM SECTIII.COM"}));
    RunnerResult result = box.result();
    EXPECT_EQ(result.field("left"), c.left);
    EXPECT_EQ(result.waits.size(), c.waits);
    EXPECT_EQ(result.exitCode(), 0);
    EXPECT_EQ(result.field("how"), "0") << "DOS ended the program itself";
}

constexpr std::uint16_t kFour = 0x0534, kFive = 0x0635, kEnter = 0x1C0D, kCtrlCWord = 0x2E03;
constexpr std::uint16_t kD = 0x2064, kI = 0x1769, kR = 0x1372, kA = 0x1E61, kX = 0x2D78;

INSTANTIATE_TEST_SUITE_P(
    Dos, KeysTypedAhead,
    ::testing::Values(
        // The exit screen reads no keys: DOS's command line gets them.
        TypedAhead{"exit_screen_leaves_them_for_dos",
                   {kFour, kEnter, kTypeAhead, kD, kTypeAhead, kI, kTypeAhead, kR},
                   "2064,1769,1372",
                   2},
        // Keys typed before the report's question are not its answer.
        TypedAhead{"report_throws_away_those_before_its_question",
                   {kFive, kEnter, kTypeAhead, kA, kX},
                   "",
                   3},
        TypedAhead{"break_throws_away_those_waiting", {kCtrlCWord, kTypeAhead, kA}, "", 1},
        // DOS asks INT 23h what to do when it finds Ctrl-C; the program's handler
        // lets it go on, here to the menu's Ctrl-C of its own.
        TypedAhead{"dos_finding_ctrl_c_does_not_end_it", {kDosCtrlC, kCtrlCWord}, "", 1}),
    testing_support::byName);

// --- waiting ---

// Under a multitasker every wait for a key gives up the time slice.
TEST(Waiting, GivesTheTimeSliceToAMultitasker) {
    const scripts::ScreenScript* script = scripts::findScript("chapter-one");
    ASSERT_NE(script, nullptr);
    DosBox box;
    box.installPrograms(false);
    box.keys(script->keys);
    ASSERT_TRUE(box.run({"RUN.COM /T SECTIII.COM"}));
    RunnerResult result = box.result();
    EXPECT_EQ(result.waits.size(), scripts::runOnModel(*script).waits.size());
    EXPECT_EQ(result.field("slices"), std::to_string(result.waits.size()));
    EXPECT_EQ(result.exitCode(), 0);
}

// --- the stack ---

class Stack : public ::testing::TestWithParam<std::string> {};

TEST_P(Stack, StaysWithinTheReserveTheBuildMeasured) {
    const scripts::ScreenScript* script = scripts::findScript(GetParam());
    ASSERT_NE(script, nullptr);
    auto layout = dos_e2e::dosLayout();
    DosBox box;
    box.installPrograms(false);
    box.keys(script->keys);
    ASSERT_TRUE(box.run({"RUN.COM /S" + hex(layout["bss_end"], 4) + " SECTIII.COM"}));
    RunnerResult result = box.result();
    ASSERT_FALSE(result.field("stack").empty());
    long used = std::stol(result.field("stack"));
    std::printf("%s: %ld bytes of stack used; the build measured %ld for the calls, reserves %ld\n",
                GetParam().c_str(), used, layout["deepest_calls"], layout["stack_reserve"]);
    EXPECT_GT(used, 0);
    EXPECT_LE(used, layout["stack_reserve"]);
}

INSTANTIATE_TEST_SUITE_P(Dos, Stack,
                         ::testing::Values("long-line", "line-editing", "choice-5-missing",
                                           "chapter-three"),
                         [](const auto& c) { return dos_e2e::scriptTestName(c.param); });

}  // namespace
