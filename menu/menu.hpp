// The main menu: its screen and the loop that reads and dispatches the choice.
#pragma once

#include <string_view>

namespace menu {

// Paints the whole menu in the frame colour the caller has set, with the date and
// time read once; leaves the cursor at row 20, column 52 and the foreground yellow.
void drawMenuScreen();

// Frame row 1 to 23 as stored, in code page 437.
std::string_view frameRow(int row);

// The program's main loop; never returns.
[[noreturn]] void runMainMenu();

}  // namespace menu
