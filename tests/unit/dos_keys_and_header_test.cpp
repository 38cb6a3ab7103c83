// Pure parts of the DOS back end: BIOS keyboard words to PC keys, what an .EXE
// header says of a program, and the attributes written for the model's colours.
#include <gtest/gtest.h>

#include "platform/dos/bios_keys.hpp"
#include "platform/dos/program_header.hpp"
#include "platform/dos/video_cells.hpp"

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
    std::uint32_t fileBytes;
    bool program;
    std::uint32_t paragraphs;
};

TEST(DosProgramHeader, SaysWhetherAFileIsAProgramAndTheMemoryItNeeds) {
    const HeaderCase cases[] = {
        // 3 pages less 88 bytes: 1448; less 32 of header: 1416 bytes, 89 paragraphs;
        // with the PSP (16) and 257 more.
        {"a small program", header(0x5A4D, 424, 3, 2, 257), 1448, true, 16 + 89 + 257},
        {"a full last page", header(0x5A4D, 0, 2, 2, 0), 1024, true, 16 + 62},
        {"the old signature", header(0x4D5A, 0, 1, 2, 0), 512, true, 16 + 30},
        {"overlays after the load module", header(0x5A4D, 0, 1, 2, 0), 9000, true, 16 + 30},
        {"shorter than a header", header(0x5A4D, 0, 1, 2, 0), 20, false, 0},
        {"no pages", header(0x5A4D, 0, 0, 2, 0), 28, false, 0},
        {"a last page past 512", header(0x5A4D, 600, 1, 2, 0), 28, false, 0},
        {"a header longer than the file", header(0x5A4D, 0, 1, 40, 0), 28, false, 0},
        // Without the signature DOS loads the file as it stands: 1000 bytes are 63
        // paragraphs, with the PSP and a stack of 256 bytes; at most a segment.
        {"a memory image", header(0x6854, 0, 1, 2, 0), 1000, true, 16 + 63 + 16},
        {"a one-byte image", header(0x00C3, 0, 0, 0, 0), 1, true, 16 + 1 + 16},
        {"an image larger than a segment", header(0x6854, 0, 1, 2, 0), 200000, true, 0x1000},
        {"a lone M", header(0x004D, 0, 0, 0, 0), 1, true, 16 + 1 + 16},
        {"an empty file", header(0, 0, 0, 0, 0), 0, false, 0},
    };
    for (const HeaderCase& c : cases) {
        platform::dos::ProgramNeeds needs = programNeeds(c.bytes, c.fileBytes);
        EXPECT_EQ(needs.program, c.program) << c.what;
        EXPECT_EQ(needs.paragraphs, c.paragraphs) << c.what;
    }
}

// The attributes the program's screens use, and what each adapter is given for
// them: the same on a colour adapter but for the blanks of a black screen; on a
// monochrome one, the yellow that stands out intense, the rest normal.
struct AttributeCase {
    const char* what;
    std::uint8_t colour;
    bool blank;
    std::uint8_t colourAdapter, monochrome;
};

TEST(DosAttributes, ColoursBecomeWhatEachAdapterShows) {
    const AttributeCase cases[] = {
        {"the menu's white on blue", 0x1F, false, 0x1F, 0x07},
        {"the menu's yellow on blue", 0x1E, false, 0x1E, 0x0F},
        {"blinking yellow on blue", 0x9E, false, 0x9E, 0x8F},
        {"the grey menu's grey on blue", 0x17, false, 0x17, 0x07},
        {"the logotype's red on blue", 0x14, false, 0x14, 0x07},
        {"the exit screen's yellow on black", 0x0E, false, 0x0E, 0x0F},
        {"the exit screen's red on black", 0x04, false, 0x04, 0x07},
        {"a report's grey on black", 0x07, false, 0x07, 0x07},
        {"a blank of a blue screen", 0x1F, true, 0x1F, 0x07},
        {"a blank of a black screen", 0x00, true, 0x07, 0x07},
        {"a blinking blank of a black screen", 0x80, true, 0x07, 0x07},
        {"a blank, blue on blue", 0x11, true, 0x17, 0x07},
        {"a blank, grey on grey", 0x77, true, 0x70, 0x70},
        {"text grey on grey", 0x77, false, 0x77, 0x00},
        {"black on light grey", 0x70, false, 0x70, 0x70},
        {"white on light grey", 0x7F, false, 0x7F, 0x70},
        {"black on blue", 0x10, false, 0x10, 0x70},
        {"blue on black", 0x01, false, 0x01, 0x01},
        {"light blue on black", 0x09, false, 0x09, 0x0F},
        {"dark grey on black", 0x08, false, 0x08, 0x07},
        {"text the colour of its background", 0x44, false, 0x44, 0x00},
    };
    for (const AttributeCase& c : cases) {
        EXPECT_EQ(platform::dos::colourAdapterAttribute(c.colour, c.blank), c.colourAdapter)
            << c.what;
        EXPECT_EQ(platform::dos::monochromeAttribute(c.colour, c.blank), c.monochrome) << c.what;
    }
}

// Whatever the colours, a monochrome adapter shows a character the colour adapter
// shows, and none it hides.
TEST(DosAttributes, MonochromeShowsWhatColourShowsAndHidesWhatItHides) {
    for (int colour = 0; colour < 256; ++colour) {
        auto attribute = static_cast<std::uint8_t>(colour);
        bool seen = (colour & 15) != (colour >> 4 & 7);
        std::uint8_t mono = platform::dos::monochromeAttribute(attribute, false);
        bool shownInMonochrome = (mono & 0x77) != 0x00;
        EXPECT_EQ(shownInMonochrome, seen) << std::hex << colour;
        if (seen) {
            EXPECT_EQ(mono & 0x80, colour & 0x80) << "blinking, " << std::hex << colour;
        }
    }
}

}  // namespace
