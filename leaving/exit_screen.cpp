// Choice 4: the contribution notice, the farewell and the end of the program.
#include "leaving/exit_screen.hpp"

#include "console/console.hpp"
#include "leaving/leaving.hpp"
#include "leaving/text_settings.hpp"

namespace leaving {

namespace {

constexpr int kBlack = 0, kRed = 4, kLightGrey = 7, kYellow = 14;
constexpr std::string_view kQuote{&console::kDoubleQuote, 1};

// The pause counter. Volatile, so that the compiler keeps every pass of the count.
volatile float gPauseCounter = 0.0f;

}  // namespace

void countedPause() {
    gPauseCounter = 1.0f;
    while (gPauseCounter <= 1000.0f) {
        gPauseCounter = gPauseCounter + 1.0f;
    }
}

void showExitScreen() {
    using namespace console;
    setColour(kBlack, kBlack, kBlack);
    clearScreen();
    printLine("");
    printLine("");
    for (std::string_view row : contributionBox) {
        setColour(kYellow);
        printLine(row);
    }

    moveCursor(4, kCreditLineColumn);
    setColour(kRed);
    printLine(publisherCreditLine);
    int row = 14;
    for (std::string_view line : remittanceAddressLines) {
        moveCursor(row++, kAddressColumn);
        setColour(kRed);
        printLine(line);
    }
    // Only the cursor moves: the box's lower rows stand as printed.
    for (int i = 0; i < 4; ++i) printLine("");

    setColour(kYellow);
    countedPause();
    printText(kQuote);
    printText(" BYE ");
    printLine(kQuote);
    printLine("");
    setColour(kLightGrey);
    endProgram();
}

}  // namespace leaving
