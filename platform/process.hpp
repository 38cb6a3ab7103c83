// Process and file services: ending the process, plain output for reports, and
// what handing the process to another program needs.
//
// Names given here are DOS names ("C:\TUTOR\TOLVARE.EXE"); each platform maps them
// to its own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/text.hpp"

namespace platform {

// The longest full file name the system takes. DOS takes 128 characters; on a
// hosted system (Linux) a current directory is often longer than that, so there
// the limit is the system's own path length.
inline constexpr std::size_t kMaxFullName = __STDC_HOSTED__ ? 4096 : 128;

// A directory path as the platform reports it, at most as long as a full name.
using DirectoryText = console::FixedText<kMaxFullName>;

enum class DirectoryStatus : std::uint8_t {
    Ok,
    Unreadable,  // the drive has no current directory that can be read (deleted, say)
    TooLong,     // it does not fit in a DirectoryText
};

// Why a file could not be opened.
enum class FileError : std::uint8_t {
    None,
    NotFound,      // the file or its directory is missing, or any reason not below
    AccessDenied,  // the system refuses this user the file or its directory
    NoFreeHandle,  // every file handle of the process is in use
};

// Why the start of another program failed once this one had given up its settings.
enum class StartFailure : std::uint8_t {
    OutOfMemory,     // not enough memory for the other program
    MemoryDamaged,   // the system found its memory bookkeeping damaged
    BadFormat,       // the file is not a program the system will run
    BadEnvironment,  // the environment was refused (too long, say)
    Other,
};

// A program file as chainProgram names it: its full DOS name, and whether that
// name stands for the current directory of the current drive itself (it gave no
// drive of its own, no root and no directory that leads elsewhere).
struct ProgramFile {
    std::string_view fullName;  // "C:\TUTOR\TOLVARE.EXE"
    // A platform whose own directory names are not DOS names (Linux, where a
    // directory's name may hold a backslash or be longer than 8.3) looks for the
    // file in the current directory itself, and not along the directories its
    // DOS name spells out.
    bool inCurrentDirectory = false;

    // The last part of the name: "TOLVARE.EXE".
    constexpr std::string_view fileName() const {
        return fullName.substr(fullName.rfind('\\') + 1);
    }
};

// A place in the program's code as a report names it: a segment and an offset.
struct CodeAddress {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};

// Which standard handles are not the console.
struct Redirection {
    bool input = false;
    bool output = false;
};

class Process {
public:
    // Ends the process with `code`. Everything the caller wanted put back has been
    // put back by then.
    [[noreturn]] virtual void exit(int code) = 0;

    // The current drive, as a capital letter.
    virtual char currentDrive() = 0;
    // The current directory of `drive` from its root, its parts separated by '\' or
    // '/' (nothing, or a lone separator, at the root), in the platform's own letters.
    virtual DirectoryStatus currentDirectory(char drive, DirectoryText& path) = 0;

    // Opens the program file for reading, reads its program header and closes it
    // again. A platform may instead keep it open for startProgram, so that the file
    // checked is the file that runs (closeAllFiles leaves it, and it does not
    // outlive the start); there a file that may be run but not read is run too.
    virtual FileError probeProgramFile(const ProgramFile& file) = 0;
    // Runs the program file in this process's place, with this program's
    // command-line tail, its environment and its standard handles, and no other
    // handle of ours. Returns only when that failed.
    virtual StartFailure startProgram(const ProgramFile& file) = 0;

    // Plain character output to standard output. Where standard output is the
    // console, the text shows in the console's normal colours.
    virtual void writeOutput(std::string_view text) = 0;
    virtual Redirection redirection() = 0;
    // Closes every file the program has opened through these services.
    virtual void closeAllFiles() = 0;

    // Where `place`, an address in the program's code, stands. Unless the platform
    // can name the real segment and offset, it is measured from a fixed point of
    // the program, so that it is the same on every run wherever the program is
    // loaded.
    virtual CodeAddress codeAddress(const void* place);

protected:
    ~Process() = default;
};

void setProcess(Process* process);
Process& process();

// Measured from a function of the program (inline, so that no source file of the
// core holds the class's key function and its type information).
inline CodeAddress Process::codeAddress(const void* place) {
    auto from = reinterpret_cast<std::uintptr_t>(&process);
    auto offset = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(place) - from);
    return {static_cast<std::uint16_t>(offset >> 16), static_cast<std::uint16_t>(offset)};
}

}  // namespace platform
