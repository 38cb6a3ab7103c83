// What the program changes on the PC while it runs, as found at the start, and the
// way back to it: the display (mode, rows and character height, cursor shape,
// blinking, border, the BIOS's colour register) and the system (Ctrl-Break
// checking, the vectors of INT 1Bh, 23h and 24h).
#pragma once

#include <cstdint>

#include "platform/dos/dos_calls.hpp"

namespace platform::dos {

struct VideoState {
    std::uint8_t mode = 3;  // INT 10h AH=0Fh
    std::uint8_t columns = 80;
    std::uint8_t page = 0;
    std::uint8_t rows = 0;    // less one, kept by EGA and later BIOSes (0040:0084); else 0
    std::uint8_t height = 0;  // the character's scan lines, kept with the rows (0040:0085)
    bool text = true;         // a text mode, where blinking means something
    std::uint16_t cursorShape = 0x0607;  // start and end scan lines
    bool blink = true;                   // the attribute's top bit blinks, not brightens
    // The VGA's overscan register; before the VGA, the low five bits of the colour
    // register (the border and its intensity), of which the BIOS keeps a copy.
    std::uint8_t border = 0;
    std::uint8_t colourRegister = 0;  // that copy (0040:0066)
};

struct SystemState {
    bool breakChecking = false;                                   // INT 21h 3300h
    FarPointer breakVector, controlCVector, criticalErrorVector;  // INT 1Bh, 23h, 24h
};

class StartState {
public:
    // Saves what is found, then takes the PC over: 80x25 text on page 0, in colour
    // or, on a monochrome adapter, in its own mode (the mode is set only if another
    // is on), blinking on, Ctrl-Break checking off, and our handlers of Ctrl-Break,
    // Ctrl-C and critical errors. `dosVersion` is INT 21h 30h's answer (AL major, AH
    // minor).
    void takeOver(std::uint16_t dosVersion);
    // Everything back as found; the mode, with its rows, only if it was changed,
    // which clears the screen. Idempotent.
    void restore();
    // The display is a monochrome adapter's: text at B000h, no colours, no border.
    bool monochrome() const { return monochrome_; }

private:
    VideoState video_;
    SystemState system_;
    bool modeChanged_ = false;
    bool vga_ = false;
    bool monochrome_ = false;
    bool taken_ = false;
};

StartState& startState();

void setCursorShape(std::uint16_t shape);
void setBorder(std::uint8_t colour);

}  // namespace platform::dos
