// TOLVARE.EXE for the tests: the section-I program stand-in. It writes to
// TOLVARE.TXT what it was given (its command tail, its memory, its environment)
// and what it finds of the machine (the vectors of INT 1Bh, 23h, 24h, Ctrl-Break
// checking, the cursor shape); says so on standard output when that is not the
// console; and ends with the exit code that the first number of its tail names (0
// without one).
#include <cstdint>
#include <string_view>

#include "platform/dos/dos_calls.hpp"
#include "tests/dos/programs/dos_files.hpp"

using namespace platform::dos;
using namespace dos_test;

extern "C" std::uint16_t pspSegment;

int main() {
    Text out;
    std::uint8_t length = peekByte(pspSegment, 0x80);
    char tail[128] = {};
    for (std::uint16_t i = 0; i < length && i < 127; ++i) {
        tail[i] = static_cast<char>(peekByte(pspSegment, static_cast<std::uint16_t>(0x81 + i)));
    }
    std::string_view given(tail, length < 127 ? length : 127);
    out << "tail=[" << given << "]\r\n";
    // The block DOS gave: from the PSP up to the segment in the PSP at offset 2.
    std::uint32_t paragraphs = peekWord(pspSegment, 2) - pspSegment;
    out << "memory=";
    out.decimal(paragraphs * 16) << "\r\n";
    for (int number : {0x1B, 0x23, 0x24}) {
        FarPointer at = vector(static_cast<std::uint8_t>(number));
        out << "int";
        out.hex(number, 2) << '=';
        out.hex(at.segment, 4) << ':';
        out.hex(at.offset, 4) << "\r\n";
    }
    // The environment: strings ending in NUL, an empty one last.
    std::uint16_t environment = peekWord(pspSegment, 0x2C);
    out << "environment=";
    for (std::uint16_t at = 0; at < 1024 && peekByte(environment, at) != 0; ++at) {
        for (; peekByte(environment, at) != 0; ++at)
            out << static_cast<char>(peekByte(environment, at));
        out << ';';
    }
    out << "\r\n";
    out << "break=";
    out.decimal(low(dosCall(0x3300).dx) != 0 ? 1 : 0) << "\r\n";
    Registers cursor;
    cursor.ax = 0x0300;
    out << "cursor=";
    out.hex(interrupt<0x10>(cursor).cx, 4) << "\r\n";
    out.save("TOLVARE.TXT");

    Registers handle;
    handle.ax = 0x4400;
    handle.bx = 1;
    handle = dosCall(handle);
    if (!handle.carry && (handle.dx & 0x82) != 0x82) {
        constexpr std::string_view kSaid = "TOLVARE on standard output\r\n";
        writeFile(1, kSaid.data(), kSaid.size());
    }

    std::uint32_t code = 0;
    std::size_t i = given.find_first_of("0123456789");
    while (i < given.size() && given[i] >= '0' && given[i] <= '9')
        code = code * 10 + (given[i++] - '0');
    return static_cast<int>(code & 0xFF);
}
