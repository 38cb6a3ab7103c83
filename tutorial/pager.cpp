// The pager: every page drawn by one fixed sequence of console calls, turned only
// by the space bar.
#include "console/console.hpp"
#include "tutorial/tutorial.hpp"

namespace tutorial {

namespace {
constexpr int kBlue = 1;
constexpr int kBrightWhite = 15;
constexpr int kSpaceBarColour = 4;  // red
constexpr int kFooterRow = 23;
constexpr int kFooterColumn = 22;
}  // namespace

void waitForSpace() {
    // A keystroke already waiting, such as a second press of the space bar on the
    // page before, must not turn this page as well.
    (void)console::pollKey();
    // Exactly " ": an extended key whose scan code happens to be 32 (Alt-D) reads
    // as two characters and is ignored like any other key.
    while (console::waitKey().view() != " ") {
    }
}

void showPage(const TutorialPage& page) {
    console::setColour(kPageColour, kBlue, kBlue);
    console::clearScreen();
    int foreground = kPageColour;
    for (const PageLine& line : page.lines) {
        if (line.colour != foreground) {
            foreground = line.colour;
            console::setColour(foreground);
        }
        console::printLine(line.text);
    }
    console::moveCursor(kFooterRow, kFooterColumn);
    // Set again for the page whose last rows are red; "Press " is yellow everywhere.
    console::setColour(kPageColour);
    console::printText("Press ");
    console::setColour(kSpaceBarColour);
    console::printText("SPACE BAR");
    console::setColour(kPageColour);
    console::printLine(footerText(page.footer));
    waitForSpace();
}

void showChapter(const TutorialChapter& chapter) {
    for (const TutorialPage& page : chapter.pages) showPage(page);
    console::clearScreen();
    console::setColour(kBrightWhite, kBlue, kBlue);
    console::clearScreen();
}

}  // namespace tutorial
