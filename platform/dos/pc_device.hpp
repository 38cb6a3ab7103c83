// The console device on the PC: text video memory at B800h for the screen, the BIOS
// for the cursor, border and keyboard, the speaker for the bell, DOS for the clock.
#pragma once

#include <cstdint>

#include "console/screen.hpp"
#include "platform/platform.hpp"

namespace platform::dos {

// A cell as video memory holds it: the character, then blink << 7 | background << 4
// | foreground.
constexpr std::uint16_t videoWordOf(const console::Cell& cell) {
    auto attribute =
        static_cast<std::uint16_t>((cell.blink ? 0x80 : 0) | (cell.bg & 7) << 4 | (cell.fg & 15));
    return static_cast<std::uint16_t>(attribute << 8 | static_cast<std::uint8_t>(cell.ch));
}

// The cursor's start and end scan lines, in the 8-line cell the BIOS scales from:
// an underline, a half-height block while inserting, or hidden.
inline std::uint16_t cursorShapeOf(const console::Screen& screen) {
    if (!screen.cursorVisible()) return 0x2000;
    return screen.cursorShape() == console::CursorShape::Block ? 0x0407 : 0x0607;
}

class PcDevice final : public ConsoleDevice {
public:
    // `enhancedKeyboard`: the BIOS has the enhanced keyboard functions (10h, 11h).
    // `dosVersion`: INT 21h 30h's answer, for the idle call of a multitasker.
    void start(bool enhancedKeyboard, std::uint16_t dosVersion);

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
    std::uint8_t border_ = 0;
    std::uint16_t cursorShape_ = 0;
    std::uint16_t cursorPlace_ = 0;
    std::uint8_t keyFunctions_ = 0;  // 00h, or 10h for the enhanced ones
    bool multitaskerIdle_ = false;
    bool released_ = false;
};

PcDevice& pcDevice();

}  // namespace platform::dos
