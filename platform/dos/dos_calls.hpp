// The BIOS and DOS calls of the DOS back end, and reads and writes of memory
// outside our own segment (video memory, the BIOS data area, memory blocks).
//
// The program is a .COM: CS, DS, ES and SS all hold our segment, and the compiler's
// code relies on that. A call that needs another segment in ES or DS sets it and
// puts ours back within the same asm statement. FS is the one scratch segment
// register: nothing else uses it.
#pragma once

#include <cstdint>

namespace platform::dos {

struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    bool carry = false;  // DOS: the call failed, AX holds the error
    bool zero = false;   // INT 16h AH=11h: no key waiting
};

constexpr std::uint8_t low(std::uint16_t word) {
    return static_cast<std::uint8_t>(word & 0xFF);
}
constexpr std::uint8_t high(std::uint16_t word) {
    return static_cast<std::uint8_t>(word >> 8);
}
constexpr std::uint16_t word(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>(high << 8 | low);
}

// A software interrupt; the number is a template argument because `int` takes an
// immediate.
template <std::uint8_t Number>
inline Registers interrupt(Registers r) {
    std::uint8_t carry, zero;
    asm volatile("int %[number]\n\tsetc %[carry]\n\tsetz %[zero]"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si),
                   "+D"(r.di), [carry] "=qm"(carry), [zero] "=qm"(zero)
                 : [number] "i"(Number)
                 : "memory", "cc");
    r.carry = carry != 0;
    r.zero = zero != 0;
    return r;
}

inline Registers dosCall(Registers r) {
    return interrupt<0x21>(r);
}
inline Registers dosCall(std::uint16_t ax) {
    Registers r;
    r.ax = ax;
    return dosCall(r);
}

// The 16-bit offset of an object of ours, as DOS and the BIOS take it.
template <typename T>
std::uint16_t offsetOf(T* object) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(object));
}

inline std::uint16_t ownSegment() {
    std::uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

// --- memory outside our segment ---
inline std::uint8_t peekByte(std::uint16_t segment, std::uint16_t offset) {
    std::uint8_t value;
    asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<std::uint32_t>(offset))
                 : "memory");
    return value;
}
inline std::uint16_t peekWord(std::uint16_t segment, std::uint16_t offset) {
    std::uint16_t value;
    asm volatile("movw %1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(value)
                 : "r"(segment), "r"(static_cast<std::uint32_t>(offset))
                 : "memory");
    return value;
}
inline void pokeByte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    asm volatile("movw %0, %%fs\n\tmovb %2, %%fs:(%1)"
                 :
                 : "r"(segment), "r"(static_cast<std::uint32_t>(offset)), "q"(value)
                 : "memory");
}
inline void pokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    asm volatile("movw %0, %%fs\n\tmovw %2, %%fs:(%1)"
                 :
                 : "r"(segment), "r"(static_cast<std::uint32_t>(offset)), "r"(value)
                 : "memory");
}

// The BIOS data area, and the text screens of the colour and monochrome adapters.
inline constexpr std::uint16_t kBiosData = 0x0040;
inline constexpr std::uint16_t kColourVideo = 0xB800;
inline constexpr std::uint16_t kMonochromeVideo = 0xB000;

// --- I/O ports ---
inline void outByte(std::uint16_t port, std::uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}
inline std::uint8_t inByte(std::uint16_t port) {
    std::uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

// --- interrupt vectors (INT 21h 35h and 25h) ---
struct FarPointer {
    std::uint16_t offset = 0, segment = 0;
    constexpr bool operator==(const FarPointer&) const = default;
};

inline FarPointer vector(std::uint8_t number) {
    FarPointer pointer;
    std::uint16_t ax = word(0x35, number);
    asm volatile("int $0x21\n\tmovw %%es, %1\n\tpushw %%ds\n\tpopw %%es"
                 : "+a"(ax), "=r"(pointer.segment), "=b"(pointer.offset)
                 :
                 : "memory", "cc");
    return pointer;
}

inline void setVector(std::uint8_t number, FarPointer handler) {
    asm volatile("pushw %%ds\n\tmovw %2, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(word(0x25, number)), "d"(handler.offset), "r"(handler.segment)
                 : "memory", "cc");
}

// --- the end of the process ---
[[noreturn]] inline void exitProcess(std::uint8_t code) {
    asm volatile("int $0x21" : : "a"(word(0x4C, code)));
    __builtin_unreachable();
}

}  // namespace platform::dos
