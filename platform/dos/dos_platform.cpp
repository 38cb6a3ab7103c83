#include "platform/dos/dos_platform.hpp"

#include "menu/menu.hpp"
#include "platform/dos/dos_calls.hpp"
#include "platform/dos/pc_device.hpp"
#include "platform/dos/process.hpp"
#include "platform/dos/start_state.hpp"

extern "C" void stopWithMessage();  // start.S: DX the $-text, AL the exit code

namespace platform::dos {

namespace {

constexpr std::uint8_t kNoSuchVersionExitCode = 1;

[[noreturn]] void stopSaying(const char* text, std::uint8_t code) {
    asm volatile("jmp stopWithMessage" : : "d"(offsetOf(text)), "a"(code));
    __builtin_unreachable();
}

}  // namespace

void start() {
    std::uint16_t version = dosCall(0x3000).ax;  // AL major (0 on DOS 1), AH minor
    if (low(version) < 2) {
        asm volatile("int $0x20");  // DOS 1's end of a program; no message
        __builtin_unreachable();
    }
    if (low(version) == 2 && high(version) < 10) {
        stopSaying("Requires DOS 2.10 or later\r\n$", kNoSuchVersionExitCode);
    }
    // The enhanced keyboard functions, where the BIOS says a 101-key keyboard is
    // there (F11, F12, the grey keys).
    bool enhanced = (peekByte(kBiosData, 0x96) & 0x10) != 0;
    startState().takeOver(version);
    pcDevice().start(enhanced, version, startState().monochrome());
    setConsoleDevice(&pcDevice());
    setProcess(&dosProcess());
}

void stopOnFault() {
    startState().restore();
    exitProcess(255);
}

}  // namespace platform::dos

int main() {
    platform::dos::start();
    menu::runMainMenu();
}
