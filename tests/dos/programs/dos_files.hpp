// Files and texts for the DOS test programs: create, write (from any segment),
// read, and a small text buffer for the results they write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos/dos_calls.hpp"

namespace dos_test {

using platform::dos::dosCall;
using platform::dos::offsetOf;
using platform::dos::Registers;

// A handle, or -1.
inline int createFile(const char* name) {
    Registers r;
    r.ax = 0x3C00;
    r.dx = offsetOf(name);
    r = dosCall(r);
    return r.carry ? -1 : r.ax;
}

inline int openFile(const char* name) {
    Registers r;
    r.ax = 0x3D00;
    r.dx = offsetOf(name);
    r = dosCall(r);
    return r.carry ? -1 : r.ax;
}

inline std::uint16_t readFile(int handle, void* into, std::uint16_t size) {
    Registers r;
    r.ax = 0x3F00;
    r.bx = static_cast<std::uint16_t>(handle);
    r.cx = size;
    r.dx = offsetOf(into);
    r = dosCall(r);
    return r.carry ? 0 : r.ax;
}

// Writes `size` bytes from segment:offset.
inline void writeFar(int handle, std::uint16_t segment, std::uint16_t offset, std::uint16_t size) {
    asm volatile("pushw %%ds\n\tmovw %4, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(std::uint16_t{0x4000}), "b"(static_cast<std::uint16_t>(handle)), "c"(size),
                   "d"(offset), "r"(segment)
                 : "memory", "cc");
}

inline void writeFile(int handle, const void* data, std::uint16_t size) {
    writeFar(handle, platform::dos::ownSegment(), offsetOf(data), size);
}

inline void closeFile(int handle) {
    Registers r;
    r.ax = 0x3E00;
    r.bx = static_cast<std::uint16_t>(handle);
    dosCall(r);
}

// A text of at most 1 KiB, built and then written to a file.
class Text {
public:
    Text& operator<<(std::string_view text) {
        for (char ch : text) push(ch);
        return *this;
    }
    Text& operator<<(char ch) {
        push(ch);
        return *this;
    }
    Text& decimal(std::uint32_t value) {
        char digits[10];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0) push(digits[--count]);
        return *this;
    }
    Text& hex(std::uint32_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
            push("0123456789ABCDEF"[(value >> shift) & 15]);
        }
        return *this;
    }
    std::string_view view() const { return {chars_, size_}; }

    // Writes the text to a new file `name`.
    void save(const char* name) const {
        int handle = createFile(name);
        if (handle < 0) return;
        writeFile(handle, chars_, static_cast<std::uint16_t>(size_));
        closeFile(handle);
    }

private:
    void push(char ch) {
        if (size_ < sizeof chars_) chars_[size_++] = ch;
    }
    char chars_[1024] = {};
    std::size_t size_ = 0;
};

}  // namespace dos_test
