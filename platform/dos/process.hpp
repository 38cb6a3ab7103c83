// Process and file services on DOS: INT 21h for the drive, the directory, the
// program file and plain output, and the hand-over through EXEC (hand_over.S).
#pragma once

#include "platform/dos/program_header.hpp"
#include "platform/process.hpp"

namespace platform::dos {

class DosProcess final : public Process {
public:
    [[noreturn]] void exit(int code) override;
    char currentDrive() override;
    DirectoryStatus currentDirectory(char drive, DirectoryText& path) override;
    // Reads the .EXE header too, to learn how much memory the program needs.
    FileError probeProgramFile(const ProgramFile& file) override;
    // Returns only for a failure found before anything is given back; after that
    // the process ends in hand_over.S, as leaving::failedStartEnding says.
    StartFailure startProgram(const ProgramFile& file) override;
    void writeOutput(std::string_view text) override;
    Redirection redirection() override;
    // The only file opened, the program's, is closed within probeProgramFile.
    void closeAllFiles() override {}
    // The real segment and offset.
    CodeAddress codeAddress(const void* place) override;

private:
    ProgramNeeds needs_;
};

DosProcess& dosProcess();

}  // namespace platform::dos
