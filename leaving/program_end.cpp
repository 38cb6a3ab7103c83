// How the program ends: the start-up undone, the error report, the exit codes of a
// failed hand-over.
#include <cstdint>

#include "console/console.hpp"
#include "leaving/failed_start.hpp"
#include "leaving/leaving.hpp"
#include "leaving/report.hpp"

namespace leaving {

namespace {

// The module name as the report shows it: eight characters, the name and a blank.
constexpr std::string_view kModuleName = "SECTIII ";
constexpr std::string_view kLineEnd = "\r\n";

// Plain output for a report. Where it lands on the console, the console's cursor
// follows it, so that the cursor is left below the report and not over it.
class ReportWriter {
public:
    ReportWriter(platform::Process& system, bool onConsole)
        : system_(system), onConsole_(onConsole) {}

    void write(std::string_view text) {
        system_.writeOutput(text);
        if (onConsole_) {
            for (char ch : text) follow(ch);
        }
    }

private:
    static void follow(char ch) {
        console::Screen& screen = console::screen();
        int column = screen.cursorColumn();
        if (ch == '\r') {
            screen.placeCursor(screen.cursorRow(), 1);
        } else if (ch == '\n') {
            screen.lineBreak();
            screen.placeCursor(screen.cursorRow(), column);
        } else if (column <= console::kColumns) {
            screen.placeCursor(screen.cursorRow(), column + 1);
        }
    }

    platform::Process& system_;
    bool onConsole_;
};

// Plain output goes on from where the device's cursor stands, and a device need
// not move a hidden cursor: shown for one frame, it is put where the console's is.
void placeDeviceCursor() {
    console::Screen& screen = console::screen();
    screen.setCursorShown(true);
    console::present();
    screen.setCursorShown(false);
    console::present();
}

}  // namespace

void closeAllFiles() {
    platform::process().closeAllFiles();
}

void restoreStartState() {
    closeAllFiles();
    // The display mode is never changed on the way (the screen is 80 columns from
    // start to end), so nothing clears it here and the last screen stays standing.
    console::Screen& screen = console::screen();
    for (int column = 1; column <= console::kColumns; ++column) {
        screen.setCell(console::kRows, column, ' ');
    }
    console::present();
    platform::consoleDevice().restore();
}

void endProcess(int code) {
    platform::process().exit(code);
    __builtin_unreachable();  // exit() does not return, though a virtual call hides it
}

void endProgram() {
    restoreStartState();
    endProcess(0);
}

AddressText addressOf(const void* place) {
    platform::CodeAddress address = platform::process().codeAddress(place);
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    AddressText text;
    for (std::uint16_t group : {address.segment, address.offset}) {
        if (!text.empty()) text.push(':');
        for (int shift = 12; shift >= 0; shift -= 4) text.push(kDigits[(group >> shift) & 15u]);
    }
    return text;
}

void endWithErrorReportFrom(std::string_view message, const void* place) {
    platform::Process& system = platform::process();
    platform::Redirection redirected = system.redirection();
    // Screen output would go on below the report.
    console::printLine("");
    placeDeviceCursor();

    // On the console the report stands over the screen, outside the model: a
    // resize must not paint it away.
    if (!redirected.output) platform::consoleDevice().releaseScreen();
    ReportWriter out(system, !redirected.output);
    out.write(kLineEnd);
    out.write(message);
    out.write(" in ");
    out.write("module ");
    out.write(kModuleName);
    out.write(" at address ");
    out.write(addressOf(place));
    out.write(kLineEnd);
    closeAllFiles();
    if (!redirected.input && !redirected.output) {
        out.write(kLineEnd);
        out.write("Hit any key to return to system");
        countedPause();
        // Keys typed before the question are not its answer.
        platform::ConsoleDevice& keyboard = platform::consoleDevice();
        keyboard.discardKeys();
        keyboard.nextKey(true);
        out.write(kLineEnd);
    }
    restoreStartState();
    endProcess(0);
}

[[gnu::noinline]] void endWithErrorReport(std::string_view message) {
    endWithErrorReportFrom(message, __builtin_return_address(0));
}

void endAfterFailedStart(platform::StartFailure failure) {
    FailedStartEnding ending = failedStartEnding(failure);
    if (!ending.text.empty()) platform::process().writeOutput(ending.text);
    endProcess(ending.exitCode);
}

}  // namespace leaving
