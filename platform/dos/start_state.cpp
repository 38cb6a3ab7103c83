#include "platform/dos/start_state.hpp"

#include "platform/dos/resident.hpp"

namespace platform::dos {

namespace {

constexpr std::uint8_t kColourText = 3;  // 80x25, 16 colours

Registers videoCall(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    return interrupt<0x10>(r);
}

bool isVga() {
    // INT 10h 1A00h, the display combination: only a VGA BIOS answers it.
    return low(videoCall(0x1A00).ax) == 0x1A;
}

void setBlink(bool on) {
    videoCall(0x1003, on ? 1 : 0);
}

FarPointer handlerAddress(void (*handler)()) {
    return {offsetOf(handler), ownSegment()};
}

// The display's state now, from the BIOS and the adapter.
VideoState readVideoState(bool vga) {
    VideoState state;
    Registers mode = videoCall(0x0F00);
    state.mode = low(mode.ax) & 0x7F;
    state.columns = high(mode.ax);
    state.page = high(mode.bx);
    state.cursorShape = videoCall(0x0300, word(state.page, 0)).cx;
    // The BIOS keeps the mode register's blink bit, and (before the VGA) the colour
    // register whose low bits are the border.
    state.blink = (peekByte(kBiosData, 0x65) & 0x20) != 0;
    state.border = vga ? high(videoCall(0x1008).bx) : (peekByte(kBiosData, 0x66) & 0x0F);
    return state;
}

constinit StartState gStartState;

}  // namespace

StartState& startState() {
    return gStartState;
}

void setCursorShape(std::uint16_t shape) {
    videoCall(0x0100, 0, shape);
}

void setBorder(std::uint8_t colour) {
    videoCall(0x0B00, colour);
}

void StartState::takeOver(std::uint16_t dosVersion) {
    vga_ = isVga();
    video_ = readVideoState(vga_);
    // Rows less one, kept by EGA and later BIOSes; 0 where it is not kept.
    std::uint8_t rows = peekByte(kBiosData, 0x84);
    modeChanged_ = video_.mode != kColourText || video_.columns != 80 || video_.page != 0 ||
                   (rows != 0 && rows != 24);
    if (modeChanged_) videoCall(kColourText);
    setBlink(true);

    system_.breakChecking = (dosCall(0x3300).dx & 0xFF) != 0;
    system_.breakVector = vector(0x1B);
    system_.controlCVector = vector(0x23);
    system_.criticalErrorVector = vector(0x24);
    // Fail the call that met the error; DOS before 3.1 knows only ignoring it.
    bool canFail = low(dosVersion) > 3 || (low(dosVersion) == 3 && high(dosVersion) >= 10);
    criticalErrorAction = canFail ? kFailCriticalError : kIgnoreCriticalError;
    taken_ = true;
    Registers off;
    off.ax = 0x3301;
    off.dx = 0;
    dosCall(off);
    setVector(0x1B, handlerAddress(breakHandler));
    setVector(0x23, handlerAddress(controlCHandler));
    setVector(0x24, handlerAddress(criticalErrorHandler));
}

void StartState::restore() {
    if (!taken_) return;
    taken_ = false;
    if (modeChanged_) {
        videoCall(video_.mode);
        if (video_.page != 0) videoCall(word(0x05, video_.page));
    }
    setCursorShape(video_.cursorShape);
    setBlink(video_.blink);
    if (vga_) {
        videoCall(0x1001, word(video_.border, 0));
    } else {
        setBorder(video_.border);
    }
    Registers checking;
    checking.ax = 0x3301;
    checking.dx = system_.breakChecking ? 1 : 0;
    dosCall(checking);
    setVector(0x1B, system_.breakVector);
    setVector(0x23, system_.controlCVector);
    setVector(0x24, system_.criticalErrorVector);
}

}  // namespace platform::dos
