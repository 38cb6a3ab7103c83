// The tutorial's entry point.
#include <cstdio>
#include <string_view>

#include "menu/menu.hpp"
#include "platform/posix/posix_platform.hpp"
#include "platform/posix/process.hpp"

namespace {

// Answers a lone help or version request before any terminal set-up; otherwise stores the
// arguments for TOLVARE.EXE, takes over the terminal and runs the menu.
constexpr std::string_view kUsage =
    "Usage: sectiii [ARGUMENT]...\n"
    "Section III of the TOLVARE tutorial for newcomers to DOS PCs, on this terminal.\n"
    "At the menu, type a choice from 1 to 5 and press Enter. The arguments are passed\n"
    "on unchanged to TOLVARE.EXE, which choice 5 runs from the current directory.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

// Only as the whole command line: with anything else beside them they are arguments
// for TOLVARE.EXE like any other.
bool answeredOnStandardOutput(int argc, char** argv) {
    // The count includes the program name, so 2 means one argument; this also keeps a null argv[1]
    // out of the string_view.
    if (argc != 2) return false;
    std::string_view option = argv[1];
    if (option == "--help") {
        std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    } else if (option == "--version") {
        // Joined at compile time, so SECTIII_VERSION must be a string literal.
        std::fputs("sectiii " SECTIII_VERSION "\n", stdout);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Signal dispositions are noted first because start() installs handlers, and the launched program
// must inherit the original ones. A failed flush turns the help or version exit code into 1.
int main(int argc, char** argv) {
    platform::posix::noteStartSignals();
    if (answeredOnStandardOutput(argc, argv)) return std::fflush(stdout) == 0 ? 0 : 1;
    platform::posix::setCommandLine(argc, argv);
    platform::posix::start(argc, argv);
    menu::runMainMenu();
}
