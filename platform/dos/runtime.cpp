// What the compiler's code calls on its own in a program with no C library: the
// memory functions, the float helpers of -msoft-float, and the few C++ runtime
// hooks the core's objects refer to.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/dos/dos_platform.hpp"
#include "platform/dos/soft_float.hpp"

extern "C" {

void* memset(void* to, int value, std::size_t size) {
    auto* out = static_cast<unsigned char*>(to);
    while (size-- != 0) *out++ = static_cast<unsigned char>(value);
    return to;
}

void* memcpy(void* to, const void* from, std::size_t size) {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    while (size-- != 0) *out++ = *in++;
    return to;
}

void* memmove(void* to, const void* from, std::size_t size) {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    if (out < in) {
        while (size-- != 0) *out++ = *in++;
    } else {
        while (size-- != 0) out[size] = in[size];
    }
    return to;
}

int memcmp(const void* left, const void* right, std::size_t size) {
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    for (; size != 0; --size, ++a, ++b) {
        if (*a != *b) return *a - *b;
    }
    return 0;
}

void* memchr(const void* where, int value, std::size_t size) {
    const auto* in = static_cast<const unsigned char*>(where);
    for (; size != 0; --size, ++in) {
        if (*in == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(in);
    }
    return nullptr;
}

std::size_t strlen(const char* text) {
    std::size_t size = 0;
    while (text[size] != '\0') ++size;
    return size;
}

float __addsf3(float a, float b) {
    using platform::dos::soft_float::add;
    return std::bit_cast<float>(
        add(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b)));
}

// At most 0 when a <= b; above 0 when a > b or either is not a number.
int __lesf2(float a, float b) {
    return platform::dos::soft_float::compare(std::bit_cast<std::uint32_t>(a),
                                              std::bit_cast<std::uint32_t>(b), 1);
}

// A pure virtual function is never called: every device and service is complete.
void __cxa_pure_virtual() {
    platform::dos::stopOnFault();
}

}  // extern "C"

// The polymorphic classes' deleting destructors refer to these; nothing is ever
// allocated.
void operator delete(void*) noexcept {}
void operator delete(void*, std::size_t) noexcept {}

namespace std {
// string_view::substr checks its position through this even without exceptions.
// The core never passes a position past the end; were it to, stopping is safer
// than going on with a wrong view.
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) {
    platform::dos::stopOnFault();
}
}  // namespace std
