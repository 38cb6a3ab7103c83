#include "platform/dos/start_state.hpp"

#include "platform/dos/resident.hpp"

namespace platform::dos {

namespace {

constexpr std::uint8_t kColourText = 3;      // 80x25, 16 colours
constexpr std::uint8_t kMonochromeText = 7;  // 80x25 on a monochrome adapter
// The BIOS data area: the mode register (blinking), the colour register, the rows
// less one and the character height.
constexpr std::uint16_t kModeRegister = 0x65, kColourRegister = 0x66, kRows = 0x84,
                        kCharacterHeight = 0x85;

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

// A monochrome BIOS knows no AX=1003h and lets it pass.
void setBlink(bool on) {
    videoCall(0x1003, on ? 1 : 0);
}

// The BIOS's text modes. In the others the attribute's top bit means nothing, and
// its mode register is left as setting the mode leaves it.
bool isTextMode(std::uint8_t mode) {
    return mode <= 3 || mode == kMonochromeText;
}

// A mode set gives a text mode 25 rows; more come from a smaller font: 8 lines
// give 43 rows (EGA) or 50 (VGA), 14 lines 28 (VGA). The ROM's font of the height
// found is loaded again, where the rows are not as found.
void restoreRows(std::uint8_t rows, std::uint8_t height) {
    if (rows == 0) return;  // a BIOS that keeps no rows loads no fonts
    if (peekByte(kBiosData, kRows) == rows && peekByte(kBiosData, kCharacterHeight) == height) {
        return;
    }
    std::uint16_t font = height == 8 ? 0x1112 : height == 14 ? 0x1111 : height == 16 ? 0x1114 : 0;
    if (font != 0) videoCall(font);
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
    state.rows = peekByte(kBiosData, kRows);
    state.height = peekByte(kBiosData, kCharacterHeight);
    state.text = isTextMode(state.mode);
    state.cursorShape = videoCall(0x0300, word(state.page, 0)).cx;
    // The BIOS keeps the mode register's blink bit, and (before the VGA) the colour
    // register whose low bits are the border.
    state.blink = (peekByte(kBiosData, kModeRegister) & 0x20) != 0;
    state.colourRegister = peekByte(kBiosData, kColourRegister);
    state.border = vga ? high(videoCall(0x1008).bx) : state.colourRegister & 0x1F;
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
    // A monochrome display, found in its text mode or (on an EGA) its graphics
    // mode, is used in its own text mode.
    monochrome_ = video_.mode == kMonochromeText || video_.mode == 0x0F;
    std::uint8_t text = monochrome_ ? kMonochromeText : kColourText;
    modeChanged_ = video_.mode != text || video_.columns != 80 || video_.page != 0 ||
                   (video_.rows != 0 && video_.rows != 24);
    if (modeChanged_) videoCall(text);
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
        if (video_.text) restoreRows(video_.rows, video_.height);
        if (video_.page != 0) videoCall(word(0x05, video_.page));
    }
    setCursorShape(video_.cursorShape);
    if (video_.text) setBlink(video_.blink);
    if (vga_) {
        videoCall(0x1001, word(video_.border, 0));
    } else if (!monochrome_) {
        setBorder(video_.border);
    }
    // Setting the border rewrites the BIOS's copy of the colour register (and the
    // VGA's own call leaves it as the program had it).
    pokeByte(kBiosData, kColourRegister, video_.colourRegister);
    Registers checking;
    checking.ax = 0x3301;
    checking.dx = system_.breakChecking ? 1 : 0;
    dosCall(checking);
    setVector(0x1B, system_.breakVector);
    setVector(0x23, system_.controlCVector);
    setVector(0x24, system_.criticalErrorVector);
}

}  // namespace platform::dos
