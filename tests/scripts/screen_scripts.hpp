// The key scripts every platform is checked with, and what the screen must show at
// each wait, as the core draws it on the host's screen model.
//
// A script's keys are typed only when the program waits for a key, one per wait;
// nothing is typed ahead. Each platform's runner (the pseudo-terminal, DOSBox, the
// browser) types them its own way and compares its screen with the model's.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.hpp"
#include "platform/platform.hpp"

namespace scripts {

// What stands in the current directory under the section-I program's name.
enum class SectionOne : std::uint8_t {
    Missing,
    Program,      // a program that ends with the script's `programExitCode`
    Directory,    // a directory of that name
    NotAProgram,  // a file that no system will run
};

struct ScreenScript {
    std::string_view name;  // readable, for test names and folders
    std::vector<platform::KeyEvent> keys;
    SectionOne sectionOne = SectionOne::Missing;
    int programExitCode = 0;
};

const std::vector<ScreenScript>& screenScripts();
// Test frameworks show a script by its name.
void PrintTo(const ScreenScript& script, std::ostream* out);
const ScreenScript* findScript(std::string_view name);

// One cell as PC text video memory holds it: the code page 437 character and the
// attribute (blink << 7 | background << 4 | foreground).
struct DisplayCell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    constexpr bool operator==(const DisplayCell&) const = default;
};

// What the display shows: the cells, and the cursor.
struct Display {
    std::array<DisplayCell, console::kRows * console::kColumns> cells{};
    int cursorRow = 1, cursorColumn = 1;  // 1-based
    bool cursorShown = false;
    console::CursorShape cursorShape = console::CursorShape::Underline;
    int border = 0;  // the colour around the screen

    DisplayCell& at(int row, int column) {
        return cells[(row - 1) * console::kColumns + column - 1];
    }
    const DisplayCell& at(int row, int column) const {
        return cells[(row - 1) * console::kColumns + column - 1];
    }
    std::string rowText(int row) const;  // code page 437 bytes
    // The 4000 bytes of text video memory at B800:0000.
    std::array<std::uint8_t, 4000> videoMemory() const;
    static Display fromVideoMemory(const std::uint8_t* bytes);
    // The screen model as the display shows it once presented.
    static Display fromModel(const console::Screen& screen);
};

// Plain output (a report) lands on the display as a teletype writes it: from the
// cursor, CR and LF, wrapping after column 80, all 25 rows scrolling; each cell it
// writes shows light grey on black.
void writePlain(Display& display, std::string_view text);

// Cells whose characters differ from platform to platform, compared by attribute
// only: wherever the clock's digits stand (found by running the script with two
// clocks) and the address of a report.
using CellMask = std::array<bool, console::kRows * console::kColumns>;

struct ModelRun {
    std::vector<Display> waits;  // the display at each wait, before its key is typed
    std::vector<CellMask> waitVaries;
    Display last;  // the display when the process ended
    CellMask lastVaries{};
    int exitCode = -1;
    int bells = 0;
    std::string output;      // everything written as plain output
    bool outOfKeys = false;  // the program waited once more after the last key
};

// Runs the core on the host's model with the script's keys.
ModelRun runOnModel(const ScreenScript& script);

// The clock the model runs with: the menu shows "07-04-2026" and "10:15:43".
inline constexpr platform::ClockReading kModelClock{2026, 7, 4, 10, 15, 42, 50};

// A mask's cells as runs along the rows.
struct CellRun {
    int row, column, length;
};
std::vector<CellRun> runsOf(const CellMask& mask);

// Where `actual` differs from `expected`, one line each (empty when they agree). A
// blank cell (32, 0 or 255 on both sides) is compared by its background only.
std::vector<std::string> differences(const Display& expected, const CellMask& varies,
                                     const Display& actual);

// One key as the key files write it: "char 49", "ext 59", "break".
std::string keyLine(platform::KeyEvent key);

}  // namespace scripts
