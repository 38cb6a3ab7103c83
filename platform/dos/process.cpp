#include "platform/dos/process.hpp"

#include "leaving/failed_start.hpp"
#include "platform/dos/dos_calls.hpp"
#include "platform/dos/resident.hpp"

// The paragraphs from the PSP to the end of the resident part (a linker symbol
// whose address is the number).
extern "C" char __resident_paragraphs[];

namespace platform::dos {

namespace {

constexpr std::uint16_t kEnvironmentOfPsp = 0x2C;

constinit DosProcess gProcess;

// A full name as DOS takes it, ending in a NUL; false when it does not fit.
template <std::size_t Size>
bool copyAsciiz(std::string_view name, char (&out)[Size]) {
    if (name.size() >= Size) return false;
    for (std::size_t i = 0; i < name.size(); ++i) out[i] = name[i];
    out[name.size()] = '\0';
    return true;
}

bool isDirectory(const char* name) {
    Registers r;
    r.ax = 0x4300;
    r.dx = offsetOf(name);
    r = dosCall(r);
    return !r.carry && (r.cx & 0x10) != 0;
}

FileError fileErrorOf(std::uint16_t dosError, const char* name) {
    switch (dosError) {
        case 4:
            return FileError::NoFreeHandle;
        case 5:
            // DOS refuses to open a directory as "access denied"; but there is no
            // such file, as the other platforms say too.
            return isDirectory(name) ? FileError::NotFound : FileError::AccessDenied;
        default:  // 2 and 3, and a critical error failed by our handler (83)
            return FileError::NotFound;
    }
}

// Whether a standard handle is the console device (IOCTL 4400h: bit 7 a device,
// bit 0 the console's input, bit 1 its output).
bool isConsole(std::uint16_t handle, std::uint16_t consoleBit) {
    Registers r;
    r.ax = 0x4400;
    r.bx = handle;
    r = dosCall(r);
    return !r.carry && (r.dx & 0x80) != 0 && (r.dx & consoleBit) != 0;
}

std::uint16_t residentParagraphs() {
    return offsetOf(__resident_paragraphs);
}

// The largest block DOS could give once everything above the resident part is
// given back: that part, with a free block right above it, or a larger free block
// elsewhere.
std::uint32_t memoryAfterGivingBack() {
    std::uint16_t psp = ownSegment();
    std::uint16_t ours = peekWord(static_cast<std::uint16_t>(psp - 1), 3);
    std::uint32_t freed = ours - residentParagraphs() - 1u;
    auto next = static_cast<std::uint16_t>(psp + ours);
    if (peekWord(next, 1) == 0) freed += peekWord(next, 3) + 1u;
    Registers largest;
    largest.ax = 0x4800;
    largest.bx = 0xFFFF;
    largest = dosCall(largest);
    return largest.bx > freed ? largest.bx : freed;
}

}  // namespace

DosProcess& dosProcess() {
    return gProcess;
}

void DosProcess::exit(int code) {
    exitProcess(static_cast<std::uint8_t>(code));
}

char DosProcess::currentDrive() {
    return static_cast<char>('A' + low(dosCall(0x1900).ax));
}

DirectoryStatus DosProcess::currentDirectory(char drive, DirectoryText& path) {
    char directory[64] = {};
    Registers r;
    r.ax = 0x4700;
    r.dx = static_cast<std::uint16_t>(drive - 'A' + 1);
    r.si = offsetOf(directory);
    if (dosCall(r).carry) return DirectoryStatus::Unreadable;
    path.clear();
    for (std::size_t i = 0; i < sizeof directory && directory[i] != '\0'; ++i) {
        if (!path.push(directory[i])) return DirectoryStatus::TooLong;
    }
    return DirectoryStatus::Ok;
}

FileError DosProcess::probeProgramFile(const ProgramFile& file) {
    needs_ = {};
    char name[129];
    if (!copyAsciiz(file.fullName, name)) return FileError::NotFound;
    Registers open;
    open.ax = 0x3D00;
    open.dx = offsetOf(name);
    open = dosCall(open);
    if (open.carry) return fileErrorOf(open.ax, name);

    ProgramHeaderBytes header{};
    Registers read;
    read.ax = 0x3F00;
    read.bx = open.ax;
    read.cx = kProgramHeaderSize;
    read.dx = offsetOf(header.data());
    read = dosCall(read);
    // The file's size: its end, from a move of the file pointer to it.
    Registers end;
    end.ax = 0x4202;
    end.bx = open.ax;
    end = dosCall(end);
    Registers close;
    close.ax = 0x3E00;
    close.bx = open.ax;
    dosCall(close);
    // A file that cannot be read is as good as missing.
    if (read.carry) return FileError::NotFound;
    std::uint32_t size = end.carry ? read.ax : static_cast<std::uint32_t>(end.dx) << 16 | end.ax;
    needs_ = programNeeds(header, size);
    return FileError::None;
}

StartFailure DosProcess::startProgram(const ProgramFile& file) {
    // An empty file, or one too short for the header it begins; DOS decides on the
    // rest once memory is given back.
    if (!needs_.program) return StartFailure::BadFormat;
    if (needs_.paragraphs > memoryAfterGivingBack()) return StartFailure::OutOfMemory;
    if (!copyAsciiz(file.fullName, handOverPath)) return StartFailure::Other;

    std::uint16_t psp = ownSegment();
    handOverBlock.environment = 0;
    handOverBlock.tailSegment = psp;
    handOverBlock.fcb1Segment = psp;
    handOverBlock.fcb2Segment = psp;
    for (int i = 0; i < kEndings; ++i) {
        leaving::FailedStartEnding ending =
            leaving::failedStartEnding(static_cast<StartFailure>(i));
        Ending& out = handOverEndings[i];
        out.exitCode = static_cast<std::uint8_t>(ending.exitCode);
        out.length = static_cast<std::uint8_t>(ending.text.size());
        for (std::size_t k = 0; k < ending.text.size() && k < sizeof out.text; ++k) {
            out.text[k] = ending.text[k];
        }
    }
    handOver();
}

void DosProcess::writeOutput(std::string_view text) {
    for (char ch : text) writeReportChar(static_cast<unsigned char>(ch));
}

Redirection DosProcess::redirection() {
    return {!isConsole(0, 0x01), !isConsole(1, 0x02)};
}

CodeAddress DosProcess::codeAddress(const void* place) {
    return {ownSegment(), offsetOf(place)};
}

}  // namespace platform::dos
