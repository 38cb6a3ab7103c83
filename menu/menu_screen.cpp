// The menu screen: a frame of full blocks with the banner, the two panels and the
// status row, then the logotype, date, time, section label and prompt over it.
#include <array>
#include <string_view>

#include "console/console.hpp"
#include "console/logotype.hpp"
#include "menu/menu.hpp"

namespace menu {

namespace {

using console::cp437;

// Rows 1 to 23 as they stand on the screen, each 79 characters from column 1.
// clang-format off
constexpr std::array<std::string_view, 23> kFrameRows = {
    console::cp437<" ██████████████████████████████████████████████████████████████████████████████">.view(),  // 1
    console::cp437<" ████████████                                                     █████████████">.view(),  // 2
    console::cp437<" ████████████                                                     ▒████████████">.view(),  // 3
    console::cp437<" ████████████                                                     ▒████████████">.view(),  // 4
    console::cp437<" ████████████                                                     ▒████████████">.view(),  // 5
    console::cp437<" ████████████                                                     ▒████████████">.view(),  // 6
    console::cp437<" █████████████▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒████████████">.view(),  // 7
    console::cp437<" ██████████████████████████████████████████████████████████████████████████████">.view(),  // 8
    console::cp437<" █       Brellomatic        ██                                                █">.view(),  // 9
    console::cp437<" █        PRESENTS!         ██ 1] A FEW MORE DOS COMMANDS OF INTEREST         █">.view(),  // 10
    console::cp437<" █                          ██                                                █">.view(),  // 11
    console::cp437<" █         TOLVARE          ██ 2] CONFIG.SYS & DEVICE DRIVERS                 █">.view(),  // 12
    console::cp437<" █                          ██                                                █">.view(),  // 13
    console::cp437<" █        Ver. 3.0          ██ 3] COMMON ERRORS & CLOSING COMMENTS            █">.view(),  // 14
    console::cp437<" █████████████████████████████                                                █">.view(),  // 15
    console::cp437<" █                          ██ 4] EXIT PROGRAM/RETURN TO DOS                  █">.view(),  // 16
    console::cp437<" █████████████████████████████                                                █">.view(),  // 17
    console::cp437<" █                          ██ 5] RETURN TO SECTION I (MAIN MENU)             █">.view(),  // 18
    console::cp437<" █  FOR IBM & COMPATIBLES   ██                                                █">.view(),  // 19
    console::cp437<" █                          ██                                                █">.view(),  // 20
    console::cp437<" ██████████████████████████████████████████████████████████████████████████████">.view(),  // 21
    console::cp437<" █                          ███████████████████████                           █">.view(),  // 22
    console::cp437<" ██████████████████████████████████████████████████████████████████████████████">.view(),  // 23
};
// clang-format on

constexpr bool allRowsAre79Wide() {
    // Each row is held in code page 437, one byte to a character, so size() counts screen columns.
    // A row left out of the array would be an empty view of size 0 and fail here too.
    for (std::string_view row : kFrameRows) {
        if (row.size() != 79) return false;
    }
    return true;
}
// Checked while compiling: a row one character short would pull its right border out of line with
// the rows around it.
static_assert(allRowsAre79Wide(), "a frame row is 79 characters");

constexpr int kYellow = 14;
constexpr int kBrightWhite = 15;
constexpr int kBlinkingYellow = 30;

}  // namespace

// Rows count from 1 as on the screen, so row 1 is index 0 and row 23 is index 22. The index is not
// checked: the caller keeps to 1 to 23. The view points at constant data and stays valid.
std::string_view frameRow(int row) {
    return kFrameRows[static_cast<std::size_t>(row - 1)];
}

void drawMenuScreen() {
    using namespace console;
    // The rows go out from wherever the cursor stands, while all later texts go to fixed
    // positions. The cursor must therefore be at row 1, column 1 on entry. The frame comes first
    // because its full-width rows would overwrite the texts.
    for (std::string_view row : kFrameRows) printLine(row);
    for (int k = 1; k <= 4; ++k) {
        // Logotype rows 1 to 4 land on screen rows 2 to 5, inside the blank banner area that
        // begins in column 14.
        moveCursor(k + 1, 16);
        setColour(kYellow);
        printLine(kLogotypeRows[static_cast<std::size_t>(k - 1)]);
    }
    moveCursor(22, 8);
    setColour(kBrightWhite);
    // No line break here, so the date follows on the same row, from column 14.
    printText("DATE: ");
    printLine(dateText());
    moveCursor(22, 57);
    setColour(kBrightWhite);
    printText("TIME: ");
    printLine(timeText());
    moveCursor(16, 9);
    setColour(kBlinkingYellow);
    printLine(" SECTION III");
    moveCursor(20, 33);
    // Ends the blinking colour before the prompt, and is the colour still set when the entry is
    // read.
    setColour(kYellow);
    printLine("MAKE YOUR SELECTION    (1-5)  PRESS ENTER!");
    // Back into the prompt just printed: its first 19 characters fill columns 33 to 51, so column
    // 52 is the first of the four blanks before "(1-5)". A longer or moved prompt needs a new
    // column here.
    moveCursor(20, 52);
}

}  // namespace menu
