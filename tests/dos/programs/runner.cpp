// RUN.COM [options] PROGRAM [tail]: runs PROGRAM under DOS with scripted keys and
// writes what a test needs to see, in the current directory.
//
// Keys come from KEYS.BIN (16-bit BIOS words; FFFFh is Ctrl-Break) and are typed
// one at a time, only when the program waits for a key (hooks.S); a key after the
// word FFFEh is typed at once with the one before it, ahead of the program's
// next wait; FFFDh plays what DOS does when it finds Ctrl-C (INT 23h) before the
// next key is typed. At every wait
// the screen is saved as Wnnn.BIN (from W001.BIN), after the program ends as
// LAST.BIN: the 4000 bytes of text video memory (B800h, or B000h in the monochrome
// mode), then the state bytes of writeState(). RESULT.TXT gets, as "name=value"
// fields, the exit code, the waits (at the idle call, at a blocking read), the
// program's PSP, the keys left in the BIOS buffer after it ended, and the machine's
// state before and after.
//
// Options, set before the program runs: /K Ctrl-Break checking on, /Vhh the scan
// lines of the VGA's next text mode (00: 200, 01: 350, 02: 400), /Mhh the video
// mode, /Lhh the ROM font of hh scan lines loaded in it (08: 43 or 50 rows, 0E: 28
// on a VGA), /Bh the border colour, /Chhhh the cursor shape, /N blinking off
// (bright backgrounds), /Ehh a critical error on the first INT 21h call of
// function hh, /Shhhh the lowest offset of the program's stack, to see how deep it
// went, /Xhh the program's EXEC refused with DOS error hh, /T a multitasker played:
// the waits are its time-slice calls (INT 2Fh 1680h), not INT 28h, /F every file
// handle of the program in use from its first wait on, /Ahhhh the program's memory
// cut to a hole of hhhh paragraphs with a marked block of the runner's right above
// it ("above=" counts the bytes of its first 64 KiB found changed afterwards).
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/dos/dos_calls.hpp"
#include "tests/dos/programs/dos_files.hpp"

using namespace platform::dos;
using namespace dos_test;

extern "C" {
void installHooks();
void removeHooks();
std::int32_t execute(const char* path, void* parameterBlock);
extern std::uint8_t criticalErrorDue, criticalErrorFunction, criticalErrorAnswer;
extern std::uint8_t multitaskerPlayed;
extern std::uint16_t execFailure;
void onWait(int kind);
extern char __stack_limit[];  // the top of our stack: all we need of memory
}

namespace {

constexpr std::uint16_t kBreakKey = 0xFFFF;
constexpr std::uint16_t kTypeAhead = 0xFFFE;
constexpr std::uint16_t kDosCtrlC = 0xFFFD;
constexpr std::uint8_t kStuckExitCode = 254;  // the program waited once the keys ran out

struct [[gnu::packed]] ExecBlock {
    std::uint16_t environment;
    std::uint16_t tailOffset, tailSegment;
    std::uint16_t fcb1Offset, fcb1Segment;
    std::uint16_t fcb2Offset, fcb2Segment;
};

std::array<std::uint16_t, 2048> gKeys;
std::uint16_t gKeyCount = 0, gNextKey = 0, gWaits = 0, gIdleWaits = 0, gSliceWaits = 0;
std::uint16_t gRunnerPsp = 0, gChildPsp = 0;
std::uint16_t gInDosSegment = 0, gInDosOffset = 0;
bool gStuck = false;
bool gFillHandles = false;
// Played only once the program has started: the runner's own calls are not its.
std::uint16_t gExecFailure = 0;
bool gCriticalErrorWanted = false;

std::uint16_t videoCall(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                        std::uint16_t* cxOut = nullptr) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r = interrupt<0x10>(r);
    if (cxOut != nullptr) *cxOut = r.cx;
    return r.bx;
}

void setPsp(std::uint16_t psp) {
    Registers r;
    r.ax = 0x5000;
    r.bx = psp;
    dosCall(r);
}

std::uint16_t currentPsp() {
    return dosCall(0x5100).bx;
}

// Only a VGA BIOS answers INT 10h 1A00h, the display combination.
bool isVga() {
    Registers r;
    r.ax = 0x1A00;
    return low(interrupt<0x10>(r).ax) == 0x1A;
}

// The VGA attribute controller's mode register: bit 0 graphics, bit 3 the top
// attribute bit blinks.
std::uint8_t attributeMode() {
    auto status = static_cast<std::uint16_t>(peekWord(kBiosData, 0x63) + 6);
    inByte(status);
    outByte(0x3C0, 0x30);  // register 10h, the screen left on
    std::uint8_t mode = inByte(0x3C1);
    inByte(status);
    outByte(0x3C0, 0x20);
    return mode;
}

// Blinking as the adapter holds it: the VGA's register, else the BIOS's copy of
// the mode register (the EGA's registers cannot be read).
bool blinkOn() {
    if (isVga()) return (attributeMode() & 0x08) != 0;
    return (peekByte(kBiosData, 0x65) & 0x20) != 0;
}

std::uint16_t textVideo() {
    return peekByte(kBiosData, 0x49) == 7 ? kMonochromeVideo : kColourVideo;
}

std::uint8_t border() {
    return high(videoCall(0x1008));
}

bool breakChecking() {
    return low(dosCall(0x3300).dx) != 0;
}

// The state bytes after the screen: cursor column and row (0-based, page 0), cursor
// end and start lines, border (the adapter's overscan register), blinking, the
// video mode, Ctrl-Break checking.
void writeState(int handle) {
    std::array<std::uint8_t, 16> state{};
    state[0] = peekByte(kBiosData, 0x50);
    state[1] = peekByte(kBiosData, 0x51);
    state[2] = peekByte(kBiosData, 0x60);
    state[3] = peekByte(kBiosData, 0x61);
    state[4] = border();
    state[5] = blinkOn() ? 1 : 0;
    state[6] = peekByte(kBiosData, 0x49);
    state[7] = breakChecking() ? 1 : 0;
    writeFile(handle, state.data(), state.size());
}

void saveScreen(const char* name) {
    int handle = createFile(name);
    if (handle < 0) return;
    writeFar(handle, textVideo(), 0, 4000);
    writeState(handle);
    closeFile(handle);
}

void describeState(Text& out, std::string_view when) {
    out << when;
    for (int number : {0x1B, 0x23, 0x24}) {
        FarPointer at = vector(static_cast<std::uint8_t>(number));
        out << ' ' << "int";
        out.hex(number, 2) << '=';
        out.hex(at.segment, 4) << ':';
        out.hex(at.offset, 4);
    }
    std::uint16_t shape = 0;
    videoCall(0x0300, 0, 0, &shape);
    out << " break=";
    out.decimal(breakChecking() ? 1 : 0) << " mode=";
    out.hex(peekByte(kBiosData, 0x49), 2) << " cursor=";
    out.hex(shape, 4) << " border=";
    out.hex(border(), 2) << " blink=";
    out.decimal(blinkOn() ? 1 : 0) << " rows=";
    // The BIOS data area: rows less one, character height, the colour register.
    out.hex(peekByte(kBiosData, 0x84), 2) << " height=";
    out.hex(peekByte(kBiosData, 0x85), 2) << " colours=";
    out.hex(peekByte(kBiosData, 0x66), 2) << " attribute_mode=";
    if (isVga()) {
        out.hex(attributeMode(), 2);
    } else {
        out << "none";
    }
    out << "\r\n";
}

bool inDos() {
    return gInDosSegment != 0 && peekByte(gInDosSegment, gInDosOffset) != 0;
}

std::uint16_t hexValue(std::string_view digits) {
    std::uint16_t value = 0;
    for (char ch : digits) {
        int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                    : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                    : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                             : -1;
        if (digit < 0) break;
        value = static_cast<std::uint16_t>(value << 4 | digit);
    }
    return value;
}

// INT 21h 48h: a block of memory, its segment (0 when there is none so large).
std::uint16_t allocate(std::uint16_t paragraphs) {
    Registers r;
    r.ax = 0x4800;
    r.bx = paragraphs;
    r = dosCall(r);
    return r.carry ? 0 : r.ax;
}

std::uint16_t largestFreeBlock() {
    Registers r;
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    return dosCall(r).bx;
}

void release(std::uint16_t segment) {
    std::uint16_t ax = 0x4900;
    asm volatile("movw %1, %%es\n\tint $0x21\n\tpushw %%ds\n\tpopw %%es"
                 : "+a"(ax)
                 : "r"(segment)
                 : "memory", "cc");
}

constexpr std::uint8_t kMark = 0xA5;
constexpr std::uint16_t kMarkedParagraphs = 0x1000;  // as far as a 64 KiB segment reaches

// DOS gives a program the largest free block: this leaves a hole of `paragraphs`
// for it, with the rest of memory above in a block of ours, its start marked.
// The segment of that block, or 0.
std::uint16_t leaveHole(std::uint16_t paragraphs) {
    std::uint16_t hole = allocate(paragraphs);
    if (hole == 0) return 0;
    std::uint16_t rest = largestFreeBlock();
    std::uint16_t above = allocate(rest);
    release(hole);
    if (above == 0) return 0;
    std::uint16_t marked = rest < kMarkedParagraphs ? rest : kMarkedParagraphs;
    for (std::uint16_t paragraph = 0; paragraph < marked; ++paragraph) {
        for (std::uint16_t at = 0; at < 16; ++at) {
            pokeByte(static_cast<std::uint16_t>(above + paragraph), at, kMark);
        }
    }
    return above;
}

// How many bytes of the marked start of the block above the hole have changed.
std::uint32_t changedAbove(std::uint16_t above) {
    std::uint16_t size = peekWord(static_cast<std::uint16_t>(above - 1), 3);
    std::uint16_t marked = size < kMarkedParagraphs ? size : kMarkedParagraphs;
    std::uint32_t changed = 0;
    for (std::uint16_t paragraph = 0; paragraph < marked; ++paragraph) {
        for (std::uint16_t at = 0; at < 16; ++at) {
            if (peekByte(static_cast<std::uint16_t>(above + paragraph), at) != kMark) ++changed;
        }
    }
    return changed;
}

void loadKeys() {
    int handle = openFile("KEYS.BIN");
    if (handle < 0) return;
    gKeyCount = static_cast<std::uint16_t>(readFile(handle, gKeys.data(), sizeof gKeys) / 2);
    closeFile(handle);
}

// Types the next key as the keyboard would.
void typeKey(std::uint16_t key) {
    Registers stuff;
    stuff.ax = 0x0500;
    if (key == kBreakKey) {
        // What the BIOS does for Ctrl-Break: INT 1Bh, then 0000h in the buffer.
        asm volatile("int $0x1B" : : : "memory", "cc");
        stuff.cx = 0;
    } else {
        stuff.cx = key;
    }
    interrupt<0x16>(stuff);
}

}  // namespace

// `kind`: the wait is a blocking BIOS read (0), the idle call (1), a time slice
// given up (2).
extern "C" void onWait(int kind) {
    // A wait inside DOS (its own console input) is not the program's.
    if (inDos()) return;
    gChildPsp = currentPsp();
    if (gWaits == 0) {
        execFailure = gExecFailure;
        criticalErrorDue = gCriticalErrorWanted ? 1 : 0;
    }
    // Every handle of the program taken, on its behalf (DOS closes them at its end).
    while (gFillHandles && openFile("RUN.COM") >= 0) {
    }
    gFillHandles = false;
    setPsp(gRunnerPsp);
    ++gWaits;
    if (kind == 1) ++gIdleWaits;
    if (kind == 2) ++gSliceWaits;
    char name[] = "W000.BIN";
    name[1] = static_cast<char>('0' + gWaits / 100 % 10);
    name[2] = static_cast<char>('0' + gWaits / 10 % 10);
    name[3] = static_cast<char>('0' + gWaits % 10);
    saveScreen(name);
    setPsp(gChildPsp);
    if (gNextKey == gKeyCount) {
        gStuck = true;
        exitProcess(kStuckExitCode);  // ends the program, not the runner
    }
    if (gKeys[gNextKey] == kDosCtrlC && gNextKey + 1 < gKeyCount) {
        asm volatile("int $0x23" : : : "memory", "cc");
        ++gNextKey;
    }
    typeKey(gKeys[gNextKey++]);
    while (gNextKey + 1 < gKeyCount && gKeys[gNextKey] == kTypeAhead) {
        typeKey(gKeys[gNextKey + 1]);
        gNextKey = static_cast<std::uint16_t>(gNextKey + 2);
    }
}

int main() {
    gRunnerPsp = ownSegment();
    {
        std::uint16_t es, bx;
        asm volatile("movb $0x34, %%ah\n\tint $0x21\n\tmovw %%es, %0\n\tpushw %%ds\n\tpopw %%es"
                     : "=r"(es), "=b"(bx)
                     :
                     : "ax", "memory", "cc");
        gInDosSegment = es;
        gInDosOffset = bx;
    }

    // The command tail, from our PSP: options, the program, its tail.
    std::uint8_t length = peekByte(gRunnerPsp, 0x80);
    char line[128] = {};
    for (std::uint16_t i = 0; i < length && i < 127; ++i) {
        line[i] = static_cast<char>(peekByte(gRunnerPsp, static_cast<std::uint16_t>(0x81 + i)));
    }
    std::string_view rest(line, length < 127 ? length : 127);
    std::uint16_t stackFloor = 0;
    std::uint16_t holeParagraphs = 0;
    bool fillHandles = false;
    char program[80] = {};
    for (;;) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        std::size_t end = rest.find(' ');
        std::string_view word = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        if (word.size() >= 2 && word[0] == '/') {
            std::string_view value = word.substr(2);
            switch (word[1] | 0x20) {
                case 'k': {
                    Registers on;
                    on.ax = 0x3301;
                    on.dx = 1;
                    dosCall(on);
                    break;
                }
                case 'm':
                    videoCall(hexValue(value) & 0xFF);
                    break;
                case 'v':
                    videoCall(static_cast<std::uint16_t>(0x1200 | (hexValue(value) & 0xFF)), 0x30);
                    break;
                case 'l': {
                    std::uint16_t height = hexValue(value);
                    videoCall(height == 8 ? 0x1112 : height == 14 ? 0x1111 : 0x1114);
                    break;
                }
                case 'a':
                    holeParagraphs = hexValue(value);
                    break;
                case 'b':
                    videoCall(0x0B00, hexValue(value));
                    break;
                case 'c':
                    videoCall(0x0100, 0, hexValue(value));
                    break;
                case 'n':
                    videoCall(0x1003, 0);
                    break;
                case 'e':
                    criticalErrorFunction = static_cast<std::uint8_t>(hexValue(value));
                    gCriticalErrorWanted = true;
                    break;
                case 's':
                    stackFloor = hexValue(value);
                    break;
                case 't':
                    multitaskerPlayed = 1;
                    break;
                case 'f':
                    fillHandles = true;
                    break;
                case 'x':
                    gExecFailure = hexValue(value);
                    break;
            }
            continue;
        }
        for (std::size_t i = 0; i < word.size() && i + 1 < sizeof program; ++i)
            program[i] = word[i];
        break;
    }
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // The program's tail: its length, the text with the blank before it, CR.
    static char tail[128];
    tail[0] = static_cast<char>(rest.size() + (rest.empty() ? 0 : 1));
    std::size_t at = 1;
    if (!rest.empty()) tail[at++] = ' ';
    for (char ch : rest) tail[at++] = ch;
    tail[at] = '\r';
    loadKeys();

    Text result;
    describeState(result, "before");

    // Everything above our stack is given back, for the program.
    Registers shrink;
    shrink.ax = 0x4A00;
    shrink.bx = static_cast<std::uint16_t>((offsetOf(__stack_limit) + 15u) / 16u);
    dosCall(shrink);
    std::uint16_t above = holeParagraphs != 0 ? leaveHole(holeParagraphs) : 0;

    static ExecBlock block;
    block = {0, offsetOf(tail), gRunnerPsp, 0x5C, gRunnerPsp, 0x6C, gRunnerPsp};
    gFillHandles = fillHandles;
    installHooks();
    std::int32_t started = execute(program, &block);
    removeHooks();

    saveScreen("LAST.BIN");
    describeState(result, "after");
    if (started == 0) {
        std::uint16_t ended = dosCall(0x4D00).ax;
        result << "exit=";
        result.decimal(low(ended)) << " how=";
        result.decimal(high(ended)) << "\r\n";
    } else {
        result << "error=";
        result.decimal(static_cast<std::uint32_t>(-started)) << "\r\n";
    }
    if (above != 0) {
        result << "above=";
        result.decimal(changedAbove(above)) << "\r\n";
    }
    result << "waits=";
    result.decimal(gWaits) << " idle=";
    result.decimal(gIdleWaits) << " slices=";
    result.decimal(gSliceWaits) << "\r\nchild=";
    result.hex(gChildPsp, 4) << "\r\nleft=";
    // Keys the program left in the BIOS buffer, for DOS to read.
    Registers look;
    for (bool first = true;; first = false) {
        look.ax = 0x0100;
        if (interrupt<0x16>(look).zero) break;
        look.ax = 0x0000;
        if (!first) result << ',';
        result.hex(interrupt<0x16>(look).ax, 4);
    }
    result << "\r\nstuck=";
    result.decimal(gStuck ? 1 : 0) << "\r\nanswer=";
    result.hex(criticalErrorAnswer, 2) << "\r\n";
    if (stackFloor != 0 && gChildPsp != 0) {
        // The start-up filled the free stack with 5Ah: the lowest byte changed is
        // as deep as the stack went (below the top, where DOS put it at FFFEh).
        std::uint16_t deepest = stackFloor;
        while (deepest < 0xFFFE && peekByte(gChildPsp, deepest) == 0x5A) ++deepest;
        result << "stack=";
        result.decimal(0xFFFEu - deepest) << "\r\n";
    }
    result.save("RESULT.TXT");
    return 0;
}
