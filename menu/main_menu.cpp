// The menu loop. For now it sets the console up, draws the menu and reads entries;
// an entry that starts nothing rings the bell and brings the menu back in grey.
#include "console/console.hpp"
#include "menu/menu.hpp"

namespace menu {

void runMainMenu() {
    using namespace console;
    setScreenWidth(80);
    setColour(15, 1, 1);
    hideKeyLine();
    clearScreen();
    for (;;) {
        drawMenuScreen();
        Entry entry = readEntry();
        (void)entry;
        beep();
        setColour(7, 1, 1);
        clearScreen();
    }
}

}  // namespace menu
