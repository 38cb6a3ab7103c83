// The header of a DOS .EXE ("MZ"), read before the hand-over to learn how much
// memory the program needs.
#pragma once

#include <array>
#include <cstdint>

namespace platform::dos {

inline constexpr std::size_t kProgramHeaderSize = 28;
using ProgramHeaderBytes = std::array<std::uint8_t, kProgramHeaderSize>;

struct ProgramNeeds {
    bool program = false;          // a well-formed .EXE header
    std::uint32_t paragraphs = 0;  // the least memory it runs in, PSP included
};

// `read`: how many bytes of `bytes` the file gave.
constexpr ProgramNeeds programNeeds(const ProgramHeaderBytes& bytes, std::size_t read) {
    auto at = [&](std::size_t offset) {
        return static_cast<std::uint32_t>(bytes[offset] | bytes[offset + 1] << 8);
    };
    ProgramNeeds needs;
    std::uint32_t signature = at(0);
    if (read < kProgramHeaderSize || (signature != 0x5A4D && signature != 0x4D5A)) return needs;
    std::uint32_t lastPage = at(2), pages = at(4), headerParagraphs = at(8);
    std::uint32_t minimumExtra = at(10);
    if (pages == 0 || lastPage >= 512) return needs;
    std::uint32_t fileBytes = pages * 512 - (lastPage == 0 ? 0 : 512 - lastPage);
    if (headerParagraphs * 16 > fileBytes) return needs;
    std::uint32_t imageBytes = fileBytes - headerParagraphs * 16;
    needs.program = true;
    needs.paragraphs = 16 + (imageBytes + 15) / 16 + minimumExtra;  // 16: the PSP
    return needs;
}

}  // namespace platform::dos
