// What the compiler and the standard headers call in a freestanding wasm32 build
// with no C library. Built with -fno-builtin, so that these loops are not turned
// back into calls of themselves.
#include <cstddef>

extern "C" {

void* memset(void* to, int value, std::size_t size) {
    auto* p = static_cast<unsigned char*>(to);
    while (size--) *p++ = static_cast<unsigned char>(value);
    return to;
}

void* memcpy(void* to, const void* from, std::size_t size) {
    auto* p = static_cast<unsigned char*>(to);
    auto* q = static_cast<const unsigned char*>(from);
    while (size--) *p++ = *q++;
    return to;
}

void* memmove(void* to, const void* from, std::size_t size) {
    auto* p = static_cast<unsigned char*>(to);
    auto* q = static_cast<const unsigned char*>(from);
    if (p < q) {
        while (size--) *p++ = *q++;
    } else {
        p += size;
        q += size;
        while (size--) *--p = *--q;
    }
    return to;
}

int memcmp(const void* a, const void* b, std::size_t size) {
    auto* p = static_cast<const unsigned char*>(a);
    auto* q = static_cast<const unsigned char*>(b);
    for (; size; --size, ++p, ++q) {
        if (*p != *q) return *p - *q;
    }
    return 0;
}

void* memchr(const void* in, int value, std::size_t size) {
    auto* p = static_cast<const unsigned char*>(in);
    for (; size; --size, ++p) {
        if (*p == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(p);
    }
    return nullptr;
}

std::size_t strlen(const char* text) {
    std::size_t size = 0;
    while (text[size]) ++size;
    return size;
}

void __cxa_pure_virtual() {
    __builtin_trap();
}

[[noreturn]] void abort() {
    __builtin_trap();
}

// What __builtin_return_address becomes on wasm32. WebAssembly code has no
// address a program can read, so the error report's place is measured from 0.
void* emscripten_return_address(int) {
    return nullptr;
}
}

// string_view's range checks call this through the standard headers; nothing in the
// program passes a position out of range.
namespace std {
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) {
    __builtin_trap();
}
}  // namespace std
