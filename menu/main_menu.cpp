// The menu loop: the one place where what the user types is interpreted.
#include "console/console.hpp"
#include "leaving/leaving.hpp"
#include "menu/menu.hpp"
#include "tutorial/chapters/chapters.hpp"
#include "tutorial/tutorial.hpp"

namespace menu {

namespace {

constexpr int kBrightWhite = 15;
constexpr int kLightGrey = 7;
constexpr int kBlue = 1;

// Runs the routine of a valid entry; false for every other entry. Only the five
// one-digit entries count, and each starts exactly one routine.
bool dispatch(std::string_view entry) {
    if (entry.size() != 1) return false;
    switch (entry[0]) {
        case '1':
            tutorial::showChapter(tutorial::moreDosCommandsChapter);
            return true;
        case '2':
            tutorial::showChapter(tutorial::configSysChapter);
            return true;
        case '3':
            tutorial::showChapter(tutorial::commonErrorsChapter);
            return true;
        case '4':
            leaving::showExitScreen();
        case '5':
            leaving::returnToSectionOne();
        default:
            return false;
    }
}

}  // namespace

void runMainMenu() {
    using namespace console;
    setScreenWidth(80);
    setColour(kBrightWhite, kBlue, kBlue);
    hideKeyLine();
    clearScreen();
    for (;;) {
        drawMenuScreen();
        Entry entry = readEntry();
        if (dispatch(entry.view())) continue;  // a chapter came back: the menu at once
        // The bell sounds while the wrong entry is still on the screen.
        beep();
        setColour(kLightGrey, kBlue, kBlue);
        clearScreen();
    }
}

}  // namespace menu
