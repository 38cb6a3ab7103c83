#include "platform/dos/soft_float.hpp"

namespace platform::dos::soft_float {

namespace {

constexpr std::uint32_t kSign = 0x8000'0000u;
constexpr std::uint32_t kExponentMask = 0x7F80'0000u;
constexpr std::uint32_t kFractionMask = 0x007F'FFFFu;
constexpr std::uint32_t kHiddenBit = 0x0080'0000u;
constexpr std::uint32_t kQuietNan = 0x7FC0'0000u;
constexpr int kGuardBits = 3;  // guard, round and sticky below the last place

constexpr bool isNan(std::uint32_t x) {
    return (x & kExponentMask) == kExponentMask && (x & kFractionMask) != 0;
}
constexpr bool isInfinite(std::uint32_t x) {
    return (x & ~kSign) == kExponentMask;
}

// Shifts right, keeping in the lowest bit whether anything shifted out was set.
constexpr std::uint32_t shiftRightSticky(std::uint32_t value, int by) {
    if (by <= 0) return value;
    if (by >= 32) return value != 0 ? 1 : 0;
    std::uint32_t lost = value & ((1u << by) - 1);
    return value >> by | (lost != 0 ? 1 : 0);
}

}  // namespace

std::uint32_t add(std::uint32_t a, std::uint32_t b) {
    if (isNan(a)) return a | kQuietNan;
    if (isNan(b)) return b | kQuietNan;
    if (isInfinite(a)) return isInfinite(b) && (a ^ b) == kSign ? kQuietNan : a;
    if (isInfinite(b)) return b;
    // The larger magnitude first; the result takes its sign.
    if ((a & ~kSign) < (b & ~kSign)) {
        std::uint32_t larger = b;
        b = a;
        a = larger;
    }
    if ((b & ~kSign) == 0) {
        // x + 0 is x, and -0 + -0 is -0; +0 + -0 is +0.
        return (a & ~kSign) == 0 ? (a & b) : a;
    }

    std::uint32_t sign = a & kSign;
    int exponent = static_cast<int>((a & kExponentMask) >> 23);
    int exponentB = static_cast<int>((b & kExponentMask) >> 23);
    // A subnormal has no hidden bit and the exponent of the smallest normal.
    std::uint32_t mantissa = (a & kFractionMask) | (exponent != 0 ? kHiddenBit : 0);
    std::uint32_t mantissaB = (b & kFractionMask) | (exponentB != 0 ? kHiddenBit : 0);
    if (exponent == 0) exponent = 1;
    if (exponentB == 0) exponentB = 1;
    mantissa <<= kGuardBits;
    mantissaB = shiftRightSticky(mantissaB << kGuardBits, exponent - exponentB);

    constexpr std::uint32_t kTop = kHiddenBit << kGuardBits;
    if ((a ^ b) & kSign) {
        mantissa -= mantissaB;
        if (mantissa == 0) return 0;  // an exact zero is +0
        while (mantissa < kTop && exponent > 1) {
            mantissa <<= 1;
            --exponent;
        }
    } else {
        mantissa += mantissaB;
        if (mantissa >= kTop << 1) {
            mantissa = shiftRightSticky(mantissa, 1);
            ++exponent;
        }
    }

    std::uint32_t rest = mantissa & ((1u << kGuardBits) - 1);
    mantissa >>= kGuardBits;
    constexpr std::uint32_t kHalf = 1u << (kGuardBits - 1);
    if (rest > kHalf || (rest == kHalf && (mantissa & 1) != 0)) {
        ++mantissa;
        if (mantissa == kHiddenBit << 1) {
            mantissa >>= 1;
            ++exponent;
        }
    }
    if (exponent >= 255) return sign | kExponentMask;
    // Without the hidden bit the result is subnormal (exponent field 0).
    std::uint32_t field = (mantissa & kHiddenBit) != 0 ? static_cast<std::uint32_t>(exponent) : 0;
    return sign | field << 23 | (mantissa & kFractionMask);
}

int compare(std::uint32_t a, std::uint32_t b, int unordered) {
    if (isNan(a) || isNan(b)) return unordered;
    // Sign and magnitude as one ordered number; -0 and +0 both become 0.
    auto ordered = [](std::uint32_t x) {
        auto magnitude = static_cast<std::int32_t>(x & ~kSign);
        return (x & kSign) != 0 ? -magnitude : magnitude;
    };
    std::int32_t left = ordered(a), right = ordered(b);
    return left < right ? -1 : (left > right ? 1 : 0);
}

}  // namespace platform::dos::soft_float
