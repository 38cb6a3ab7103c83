// The ways out of the tutorial: the exit screen, the return to section I, and the
// operations that end the process or hand it to another program.
#pragma once

#include <string_view>

namespace leaving {

// Choice 4: the contribution notice on a black screen, the counted pause, the
// farewell line, and the end of the program with exit code 0.
[[noreturn]] void showExitScreen();

// A busy count of 1,000 passes, the same length on every run of one machine.
void countedPause();

// Choice 5: the stand-by message, then the section-I program in this one's place.
[[noreturn]] void returnToSectionOne();

// Runs the program file `name` (as a user would type it to DOS) in this program's
// place, or ends the process with a report or an exit code when that cannot be done.
[[noreturn]] void chainProgram(std::string_view name);

// Writes "<message> in module SECTIII  at address XXXX:XXXX" to standard output,
// asks for a key when the console is not redirected, and ends with exit code 0.
[[noreturn]] void endWithErrorReport(std::string_view message);

// Closes every file the program has open (it keeps none open between operations).
void closeAllFiles();

// Undoes the start-up: files closed, the function-key row blanked, the terminal's
// modes, cursor and attributes put back. The screen keeps its contents.
void restoreStartState();

// restoreStartState, then the end of the process with exit code 0.
[[noreturn]] void endProgram();

}  // namespace leaving
