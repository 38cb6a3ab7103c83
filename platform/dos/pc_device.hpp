// The console device on the PC: text video memory for the screen (B800h, or B000h
// on a monochrome adapter), the BIOS for the cursor, border and keyboard, the
// speaker for the bell, DOS for the clock.
#pragma once

#include <cstdint>

#include "console/screen.hpp"
#include "platform/dos/dos_calls.hpp"
#include "platform/platform.hpp"

namespace platform::dos {

// The cursor's start and end scan lines: an underline, a half-height block while
// inserting, or hidden. In the 8-line cell that colour BIOSes scale from; the
// monochrome adapter's BIOS scales nothing, and its cell has 14 lines.
inline std::uint16_t cursorShapeOf(const console::Screen& screen, bool monochrome) {
    if (!screen.cursorVisible()) return 0x2000;
    bool block = screen.cursorShape() == console::CursorShape::Block;
    if (monochrome) return block ? 0x060C : 0x0B0C;
    return block ? 0x0407 : 0x0607;
}

class PcDevice final : public ConsoleDevice {
public:
    // `enhancedKeyboard`: the BIOS has the enhanced keyboard functions (10h, 11h).
    // `dosVersion`: INT 21h 30h's answer, for the idle call of a multitasker.
    // `monochrome`: the display is a monochrome adapter's (no colours, no border).
    void start(bool enhancedKeyboard, std::uint16_t dosVersion, bool monochrome);

    void present(const console::Screen& screen) override;
    KeyEvent nextKey(bool wait) override;
    void discardKeys() override;
    void bell() override;
    ClockReading clock() override;
    void releaseScreen() override { released_ = true; }
    void restore() override;

private:
    bool keyWaiting(std::uint16_t& word);
    std::uint16_t readKey();
    void giveUpTimeSlice();

    bool primed_ = false;  // video memory holds what was last presented
    bool monochrome_ = false;
    std::uint8_t border_ = 0;
    std::uint16_t cursorShape_ = 0;
    std::uint16_t cursorPlace_ = 0;
    std::uint8_t keyFunctions_ = 0;  // 00h, or 10h for the enhanced ones
    bool multitaskerIdle_ = false;
    bool released_ = false;
};

PcDevice& pcDevice();

}  // namespace platform::dos
