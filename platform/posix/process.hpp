// Process and file services for Linux.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/process.hpp"

namespace platform::posix {

// The process services of this platform, installed by start().
Process& processServices();

// Keeps the command line, whose tail a hand-over passes on to the other program.
void setCommandLine(int argc, char** argv);

// Notes which signals the program was given ignored and blocked at its start, so
// that a hand-over passes them on so. Called first of all, before any handler.
void noteStartSignals();

// Opens /dev/null on each of the standard handles (0 to 2) that is closed, and
// remembers which were. Called first of all, before anything else opens a file,
// so that no descriptor of ours (the terminal, the wake-up pipe) takes a standard
// handle's number and is written to as standard output.
void openClosedStandardHandles();
// The terminal, to which plain output goes when standard output was closed at
// start: a closed handle counts as the console, never as redirected.
void setConsoleForClosedHandles(int tty);
// Told of each plain output that goes to a terminal, so that the terminal's way
// out knows where that output has left the cursor.
void setTerminalOutputObserver(std::function<void(std::string_view)> observer);

// The file a full DOS name stands for, each directory looked up from the root (drive
// C: is the root of the file system). A part matches an entry without regard to
// case, the exact capitals first, as on DOS. (A file in the current directory is
// looked for in that directory itself, whatever its DOS name says.)
struct LocatedFile {
    int error = 0;  // 0, or the errno that ended the search
    std::string path;
};
LocatedFile locateDosName(std::string_view fullName);

}  // namespace platform::posix
