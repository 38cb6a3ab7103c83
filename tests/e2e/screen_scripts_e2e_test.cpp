// Every key script typed into the real program in a terminal: at each wait for a
// key, and at the end, the terminal shows the cells the screen model shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "console/cp437.hpp"
#include "tests/e2e/pty_harness.hpp"
#include "tests/scripts/screen_scripts.hpp"
#include "tests/temp_dir.hpp"

namespace {

using e2e::Session;
using namespace std::chrono_literals;
using platform::KeyEvent;
using scripts::Display;
using scripts::ScreenScript;

// The terminal's screen as the PC's text display would hold it; the terminal's
// own colours (those of plain output) count as light grey on black.
Display displayOf(const Session& s) {
    Display display;
    for (int row = 1; row <= console::kRows; ++row) {
        for (int column = 1; column <= console::kColumns; ++column) {
            e2e::Cell cell = s.cell(row, column);
            int ch = console::cp437FromUnicode(cell.codePoint);
            int fg = s.pcFg(row, column), bg = s.pcBg(row, column);
            if (fg < 0) fg = 7;
            if (bg < 0) bg = 0;
            display.at(row, column) = {
                static_cast<std::uint8_t>(ch < 0 ? '?' : ch),
                static_cast<std::uint8_t>((cell.blink ? 0x80 : 0) | (bg & 7) << 4 | (fg & 15))};
        }
    }
    display.cursorRow = s.cursorRow();
    display.cursorColumn = s.cursorColumn();
    display.cursorShown = s.cursorVisible();
    return display;
}

// What a terminal sends for a PC key.
std::string bytesOf(KeyEvent key) {
    namespace scan = platform::scan;
    if (key.kind == KeyEvent::Kind::Char) {
        if (key.code == 8) return "\x7f";  // the Backspace key
        if (key.code < 0x80) return std::string(1, static_cast<char>(key.code));
        return std::string(console::utf8Of(static_cast<char>(key.code)));
    }
    switch (key.code) {
        case scan::F1:
            return "\033OP";
        case scan::Up:
            return "\033[A";
        case scan::Down:
            return "\033[B";
        case scan::Right:
            return "\033[C";
        case scan::Left:
            return "\033[D";
        case scan::Home:
            return "\033[H";
        case scan::End:
            return "\033[F";
        case scan::Ins:
            return "\033[2~";
        case scan::Del:
            return "\033[3~";
        default:
            ADD_FAILURE() << "no terminal sequence for scan code " << int{key.code};
            return "";
    }
}

// TOLVARE.EXE in `directory` as the script wants it.
void prepareDirectory(const std::string& directory, const ScreenScript& script) {
    std::string program = directory + "/TOLVARE.EXE";
    switch (script.sectionOne) {
        case scripts::SectionOne::Missing:
            break;
        case scripts::SectionOne::Directory:
            mkdir(program.c_str(), 0755);
            break;
        case scripts::SectionOne::Program:
            std::ofstream(program) << "#!/bin/sh\nexit " << script.programExitCode << "\n";
            chmod(program.c_str(), 0755);
            break;
        case scripts::SectionOne::NotAProgram:
            std::ofstream(program) << "These are words, not a program.\n";
            chmod(program.c_str(), 0755);
            break;
    }
}

std::string describe(const std::vector<std::string>& differences, const Session& s) {
    std::string text;
    for (std::size_t i = 0; i < differences.size() && i < 12; ++i) text += differences[i] + "\n";
    return text + s.screenText();
}

class ScriptInATerminal : public ::testing::TestWithParam<ScreenScript> {};

TEST_P(ScriptInATerminal, ShowsTheModelsCellsAtEveryWait) {
    const ScreenScript& script = GetParam();
    scripts::ModelRun model = scripts::runOnModel(script);
    ASSERT_EQ(model.waits.size(), script.keys.size());
    testing_support::TempDir directory;
    prepareDirectory(directory.path, script);
    e2e::Options options;
    options.cwd = directory.path;
    Session s(options);
    for (std::size_t i = 0; i < script.keys.size(); ++i) {
        ASSERT_TRUE(s.waitUntil([&] { return s.waitsForKey(); }))
            << "wait " << i + 1 << " never came\n"
            << s.screenText();
        s.drain(0ms);
        Display shown = displayOf(s);
        const Display& wanted = model.waits[i];
        auto differences = scripts::differences(wanted, model.waitVaries[i], shown);
        ASSERT_TRUE(differences.empty()) << "at wait " << i + 1 << ":\n"
                                         << describe(differences, s);
        if (wanted.cursorShown) {
            EXPECT_TRUE(shown.cursorShown) << "at wait " << i + 1;
            EXPECT_EQ(shown.cursorRow, wanted.cursorRow) << "at wait " << i + 1;
            // Past the end of a full row the terminal's cursor stays on its last column.
            EXPECT_EQ(shown.cursorColumn, std::min(wanted.cursorColumn, console::kColumns))
                << "at wait " << i + 1;
        }
        // Typed, and read by the program, before the next wait is looked for: a
        // break is one byte on the program's own wake-up pipe.
        long long before = s.bytesRead();
        std::size_t typed = 1;
        if (script.keys[i].kind == KeyEvent::Kind::Break) {
            kill(s.pid(), SIGINT);  // Ctrl-Break, as a terminal gives it
        } else {
            std::string bytes = bytesOf(script.keys[i]);
            typed = bytes.size();
            s.send(bytes);
        }
        ASSERT_TRUE(s.waitUntil([&] {
            long long now = s.bytesRead();
            return now < 0 || now >= before + static_cast<long long>(typed);
        }));
    }
    int status = s.waitExit();
    s.drain(0ms);
    EXPECT_EQ(e2e::exitCodeOf(status), model.exitCode);
    auto differences = scripts::differences(model.last, model.lastVaries, displayOf(s));
    EXPECT_TRUE(differences.empty()) << "at the end:\n" << describe(differences, s);
}

std::string nameOf(const ::testing::TestParamInfo<ScreenScript>& info) {
    std::string name(info.param.name);
    for (char& ch : name) {
        if (ch == '-') ch = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptInATerminal, ::testing::ValuesIn(scripts::screenScripts()),
                         nameOf);

}  // namespace
