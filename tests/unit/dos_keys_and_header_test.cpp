// Pure parts of the DOS back end: BIOS keyboard words to PC keys, and what an .EXE
// header says of a program.
#include <gtest/gtest.h>

#include "platform/dos/bios_keys.hpp"
#include "platform/dos/program_header.hpp"

namespace {

using platform::KeyEvent;
using platform::dos::keyOfBiosWord;
using platform::dos::ProgramHeaderBytes;
using platform::dos::programNeeds;

struct KeyCase {
    const char* what;
    std::uint16_t word;
    KeyEvent key;
};

TEST(DosKeys, BiosWordsBecomePcKeys) {
    const KeyCase cases[] = {
        {"a letter", 0x1E61, KeyEvent::character('a')},
        {"Enter", 0x1C0D, KeyEvent::character(13)},
        {"Ctrl-C", 0x2E03, KeyEvent::character(3)},
        {"F1", 0x3B00, KeyEvent::extended(59)},
        {"F11 (enhanced)", 0x8500, KeyEvent::extended(133)},
        {"the grey Left of an enhanced keyboard", 0x4BE0, KeyEvent::extended(75)},
        {"the keypad's Enter", 0xE00D, KeyEvent::character(13)},
        {"Alt and 224 on the keypad", 0x00E0, KeyEvent::character(0xE0)},
        {"Ctrl-Break", 0x0000, KeyEvent::breakKey()},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(keyOfBiosWord(c.word), c.key) << c.what;
}

// A header with the given fields (the rest zero).
ProgramHeaderBytes header(std::uint16_t signature, std::uint16_t lastPage, std::uint16_t pages,
                          std::uint16_t headerParagraphs, std::uint16_t minimumExtra) {
    ProgramHeaderBytes bytes{};
    auto put = [&](std::size_t at, std::uint16_t value) {
        bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
        bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    put(0, signature);
    put(2, lastPage);
    put(4, pages);
    put(8, headerParagraphs);
    put(10, minimumExtra);
    return bytes;
}

struct HeaderCase {
    const char* what;
    ProgramHeaderBytes bytes;
    std::size_t read;
    bool program;
    std::uint32_t paragraphs;
};

TEST(DosProgramHeader, SaysWhetherAFileIsAProgramAndTheMemoryItNeeds) {
    const HeaderCase cases[] = {
        // 3 pages less 88 bytes: 1448; less 32 of header: 1416 bytes, 89 paragraphs;
        // with the PSP (16) and 257 more.
        {"a small program", header(0x5A4D, 424, 3, 2, 257), 28, true, 16 + 89 + 257},
        {"a full last page", header(0x5A4D, 0, 2, 2, 0), 28, true, 16 + 62},
        {"the old signature", header(0x4D5A, 0, 1, 2, 0), 28, true, 16 + 30},
        {"not a program", header(0x6854, 0, 1, 2, 0), 28, false, 0},
        {"shorter than a header", header(0x5A4D, 0, 1, 2, 0), 20, false, 0},
        {"no pages", header(0x5A4D, 0, 0, 2, 0), 28, false, 0},
        {"a last page past 512", header(0x5A4D, 600, 1, 2, 0), 28, false, 0},
        {"a header longer than the file", header(0x5A4D, 0, 1, 40, 0), 28, false, 0},
    };
    for (const HeaderCase& c : cases) {
        platform::dos::ProgramNeeds needs = programNeeds(c.bytes, c.read);
        EXPECT_EQ(needs.program, c.program) << c.what;
        EXPECT_EQ(needs.paragraphs, c.paragraphs) << c.what;
    }
}

}  // namespace
