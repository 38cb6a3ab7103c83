// Single-precision addition and comparison in integer arithmetic, for a 386 with
// no maths coprocessor: the compiler calls them for every float operation of the
// program (built with -msoft-float). IEEE 754 binary32, rounding to nearest even.
#pragma once

#include <cstdint>

namespace platform::dos::soft_float {

// a + b, on the bit patterns of two floats.
std::uint32_t add(std::uint32_t a, std::uint32_t b);

// -1, 0 or 1 as a is below, equal to or above b (+0 equals -0); `unordered` when
// either is not a number.
int compare(std::uint32_t a, std::uint32_t b, int unordered);

}  // namespace platform::dos::soft_float
