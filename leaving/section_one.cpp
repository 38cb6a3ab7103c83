// Choice 5: the stand-by message and the hand-over to the section-I program.
#include "console/console.hpp"
#include "leaving/dos_name.hpp"
#include "leaving/leaving.hpp"
#include "leaving/report.hpp"

namespace leaving {

namespace {

constexpr int kBlack = 0, kYellow = 14;
constexpr std::string_view kQuote{&console::kDoubleQuote, 1};

Report reportFor(platform::FileError error) {
    switch (error) {
        case platform::FileError::AccessDenied:
            return Report::PathFileAccessError;
        case platform::FileError::NoFreeHandle:
            return Report::TooManyFiles;
        case platform::FileError::None:
        case platform::FileError::NotFound:
            break;
    }
    return Report::FileNotFound;
}

}  // namespace

void returnToSectionOne() {
    using namespace console;
    closeAllFiles();
    clearScreen();
    setColour(kBlack, kBlack, kBlack);
    clearScreen();
    setColour(kYellow);
    moveCursor(11, 18);
    printText(kQuote);
    printText(" PLEASE STAND BY, RETURNING TO SECTION I ");
    printLine(kQuote);
    chainProgram("TOLVARE");
}

// Not inlined, so that a report names the place that asked for the hand-over.
[[gnu::noinline]] void chainProgram(std::string_view name) {
    const void* caller = __builtin_return_address(0);
    platform::Process& system = platform::process();
    // What stands on the screen shows while the file is looked for, however long
    // that takes (a slow disk, a network directory).
    console::present();

    BuiltName built = buildFullName(name, system);
    if (!built.ok) endWithErrorReportFrom(reportText(built.problem), caller);
    platform::FileError opened = system.probeProgramFile(built.file());
    if (opened != platform::FileError::None) {
        endWithErrorReportFrom(reportText(reportFor(opened)), caller);
    }

    console::printLine("");
    // From here on nothing is left to go back to.
    restoreStartState();
    endAfterFailedStart(system.startProgram(built.file()));
}

}  // namespace leaving
