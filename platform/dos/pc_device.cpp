#include "platform/dos/pc_device.hpp"

#include <array>

#include "platform/dos/bios_keys.hpp"
#include "platform/dos/dos_calls.hpp"
#include "platform/dos/resident.hpp"
#include "platform/dos/start_state.hpp"
#include "platform/dos/video_cells.hpp"

namespace platform::dos {

namespace {

constexpr std::uint16_t kBiosTicks = 0x6C;  // timer ticks since midnight, 18.2 a second

constinit PcDevice gDevice;
// What video memory shows, as last presented (outside the device, so that it is
// uninitialised data and takes no room in the file).
std::array<std::uint16_t, console::kRows * console::kColumns> gShown;

// Sleeps until the next interrupt (a key, the timer).
void halt() {
    asm volatile("sti\n\thlt" : : : "memory");
}

}  // namespace

PcDevice& pcDevice() {
    return gDevice;
}

void PcDevice::start(bool enhancedKeyboard, std::uint16_t dosVersion, bool monochrome) {
    monochrome_ = monochrome;
    keyFunctions_ = enhancedKeyboard ? 0x10 : 0x00;
    // INT 2Fh came with DOS 3; before it the vector may lead nowhere.
    multitaskerIdle_ = low(dosVersion) >= 3;
    primed_ = false;
    border_ = 0xFF;
    cursorShape_ = 0xFFFF;
    cursorPlace_ = 0xFFFF;
}

void PcDevice::present(const console::Screen& screen) {
    if (released_) return;
    std::uint16_t video = monochrome_ ? kMonochromeVideo : kColourVideo;
    std::uint16_t index = 0;
    for (int row = 1; row <= console::kRows; ++row) {
        for (int column = 1; column <= console::kColumns; ++column, ++index) {
            std::uint16_t cell = videoWordOf(screen.cellAt(row, column), monochrome_);
            if (primed_ && gShown[index] == cell) continue;
            pokeWord(video, static_cast<std::uint16_t>(index * 2), cell);
            gShown[index] = cell;
        }
    }
    primed_ = true;

    // A monochrome adapter has no border.
    if (!monochrome_ && screen.colours().border != border_) {
        border_ = screen.colours().border;
        setBorder(border_);
    }
    // Past the end of a full row the cursor shows in its last column.
    int column =
        screen.cursorColumn() > console::kColumns ? console::kColumns : screen.cursorColumn();
    std::uint16_t place = word(static_cast<std::uint8_t>(screen.cursorRow() - 1),
                               static_cast<std::uint8_t>(column - 1));
    if (place != cursorPlace_) {
        cursorPlace_ = place;
        Registers r;
        r.ax = 0x0200;
        r.dx = place;
        interrupt<0x10>(r);
    }
    std::uint16_t shape = cursorShapeOf(screen, monochrome_);
    if (shape != cursorShape_) {
        cursorShape_ = shape;
        setCursorShape(shape);
    }
}

bool PcDevice::keyWaiting(std::uint16_t& word) {
    Registers r;
    r.ax = static_cast<std::uint16_t>((keyFunctions_ + 1) << 8);
    r = interrupt<0x16>(r);
    word = r.ax;
    return !r.zero;
}

std::uint16_t PcDevice::readKey() {
    Registers r;
    r.ax = static_cast<std::uint16_t>(keyFunctions_ << 8);
    return interrupt<0x16>(r).ax;
}

// The idle call lets resident programs work (INT 28h) and a multitasker run
// others (INT 2Fh 1680h); with neither, the processor sleeps until an interrupt.
void PcDevice::giveUpTimeSlice() {
    interrupt<0x28>({});
    std::uint16_t word;
    if (breakPressed != 0 || keyWaiting(word)) return;
    if (multitaskerIdle_) {
        Registers r;
        r.ax = 0x1680;
        if (low(interrupt<0x2F>(r).ax) == 0) return;
    }
    halt();
}

KeyEvent PcDevice::nextKey(bool wait) {
    for (;;) {
        std::uint16_t word;
        if (breakPressed != 0) {
            breakPressed = 0;
            // The BIOS also leaves 0000h in the buffer for the same keystroke.
            if (keyWaiting(word) && word == 0) readKey();
            return KeyEvent::breakKey();
        }
        if (keyWaiting(word)) return keyOfBiosWord(readKey());
        if (!wait) return KeyEvent::none();
        giveUpTimeSlice();
    }
}

void PcDevice::discardKeys() {
    std::uint16_t word;
    while (keyWaiting(word)) readKey();
    breakPressed = 0;
}

// A short tone of the speaker: timer channel 2 at 880 Hz for two ticks of the
// BIOS clock, a tenth of a second or so.
void PcDevice::bell() {
    constexpr std::uint16_t kDivisor = 1193182 / 880;
    outByte(0x43, 0xB6);
    outByte(0x42, low(kDivisor));
    outByte(0x42, high(kDivisor));
    std::uint8_t gate = inByte(0x61);
    outByte(0x61, gate | 3);
    std::uint16_t from = peekWord(kBiosData, kBiosTicks);
    while (static_cast<std::uint16_t>(peekWord(kBiosData, kBiosTicks) - from) < 2) halt();
    outByte(0x61, gate & 0xFC);
}

ClockReading PcDevice::clock() {
    Registers date = dosCall(0x2A00);
    Registers time = dosCall(0x2C00);
    // At midnight the date may have turned between the two calls.
    Registers dateAfter = dosCall(0x2A00);
    if (dateAfter.dx != date.dx || dateAfter.cx != date.cx) {
        date = dateAfter;
        time = dosCall(0x2C00);
    }
    ClockReading reading;
    reading.year = date.cx;
    reading.month = high(date.dx);
    reading.day = low(date.dx);
    reading.hour = high(time.cx);
    reading.minute = low(time.cx);
    reading.second = high(time.dx);
    reading.hundredths = low(time.dx);
    return reading;
}

void PcDevice::restore() {
    startState().restore();
}

}  // namespace platform::dos
