// The header of a DOS .EXE ("MZ"), read before the hand-over to learn how much
// memory the program needs. DOS loads a file without it, whatever its name, as a
// memory image (a .COM).
#pragma once

#include <array>
#include <cstdint>

namespace platform::dos {

inline constexpr std::size_t kProgramHeaderSize = 28;
using ProgramHeaderBytes = std::array<std::uint8_t, kProgramHeaderSize>;

struct ProgramNeeds {
    bool program = false;          // a well-formed .EXE header, or a memory image
    std::uint32_t paragraphs = 0;  // the least memory it runs in, PSP included
};

// A memory image shares one 64 KiB segment with its PSP and a stack of at least
// 256 bytes.
inline constexpr std::uint32_t kImageStackParagraphs = 16, kSegmentParagraphs = 0x1000;

// `bytes`: the file's first bytes (zeros past its end); `fileBytes`: its size.
constexpr ProgramNeeds programNeeds(const ProgramHeaderBytes& bytes, std::uint32_t fileBytes) {
    auto at = [&](std::size_t offset) {
        return static_cast<std::uint32_t>(bytes[offset] | bytes[offset + 1] << 8);
    };
    ProgramNeeds needs;
    std::uint32_t signature = at(0);
    bool header = fileBytes >= 2 && (signature == 0x5A4D || signature == 0x4D5A);
    if (!header) {
        // An empty file would run whatever memory holds: refused.
        if (fileBytes == 0) return needs;
        needs.program = true;
        std::uint32_t paragraphs = 16 + (fileBytes + 15) / 16 + kImageStackParagraphs;
        needs.paragraphs = paragraphs < kSegmentParagraphs ? paragraphs : kSegmentParagraphs;
        return needs;
    }
    if (fileBytes < kProgramHeaderSize) return needs;
    std::uint32_t lastPage = at(2), pages = at(4), headerParagraphs = at(8);
    std::uint32_t minimumExtra = at(10);
    if (pages == 0 || lastPage >= 512) return needs;
    // The load module's size, from the header (the file may hold more: overlays).
    std::uint32_t moduleBytes = pages * 512 - (lastPage == 0 ? 0 : 512 - lastPage);
    if (headerParagraphs * 16 > moduleBytes) return needs;
    std::uint32_t imageBytes = moduleBytes - headerParagraphs * 16;
    needs.program = true;
    needs.paragraphs = 16 + (imageBytes + 15) / 16 + minimumExtra;  // 16: the PSP
    return needs;
}

}  // namespace platform::dos
