// The DOS program's single-precision add and compare, in integer arithmetic, against
// the host's floating point: the edge cases, and a fixed sweep of bit patterns.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "platform/dos/soft_float.hpp"

namespace {

using platform::dos::soft_float::add;
using platform::dos::soft_float::compare;

// Comparing patterns instead of values tells +0 from -0, which == calls equal.
std::uint32_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// The software sum's bits are the hardware's; any not-a-number stands for another.
::testing::AssertionResult addsAsTheHardware(std::uint32_t a, std::uint32_t b) {
    float want = std::bit_cast<float>(a) + std::bit_cast<float>(b);
    std::uint32_t got = add(a, b);
    if (std::isnan(want) ? std::isnan(std::bit_cast<float>(got)) : got == bits(want)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << std::hex << a << " + " << b << ": expected " << bits(want) << ", got " << got;
}

::testing::AssertionResult comparesAsTheHardware(std::uint32_t a, std::uint32_t b) {
    float x = std::bit_cast<float>(a), y = std::bit_cast<float>(b);
    // 2 means unordered: it is passed to compare as the answer for a not-a-number, and cannot be
    // confused with -1, 0 or 1.
    int want = std::isnan(x) || std::isnan(y) ? 2 : (x < y ? -1 : (x > y ? 1 : 0));
    int got = compare(a, b, 2);
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << std::hex << a << " against " << b << ": expected " << want << ", got " << got;
}

struct Pair {
    const char* what;
    float a, b;
};

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kSmallest = std::numeric_limits<float>::denorm_min();
// For float, min() is the least positive normal value, not the most negative one. Half of it is
// subnormal, and two such halves must add up to a normal number again.
constexpr float kSmallestNormal = std::numeric_limits<float>::min();

// At 16777216, which is 2 to the 24th, neighbouring floats are 2 apart, so adding 1 lands halfway:
// the even neighbour is 16777216 itself, but from 16777218 it is 16777220. With 1.0000001 the sum
// is past halfway and goes up to 16777218.
const Pair kPairs[] = {
    {"the counted pause's step", 1000.0f, 1.0f},
    {"a tie rounds to even", 16777216.0f, 1.0f},
    {"a tie rounds up to even", 16777218.0f, 1.0f},
    {"just over a tie rounds up", 16777216.0f, 1.0000001f},
    {"opposite signs cancel to +0", 3.5f, -3.5f},
    {"a borrow renormalises", 1.0f, -1.1920929e-7f},
    {"far apart", 1e30f, 1e-30f},
    {"far apart, opposite signs", 1e30f, -1e-30f},
    {"two subnormals", kSmallest, kSmallest},
    {"subnormals become normal", kSmallestNormal / 2, kSmallestNormal / 2},
    {"normal minus normal is subnormal", kSmallestNormal * 1.5f, -kSmallestNormal},
    {"overflow to infinity", 3.4e38f, 3.4e38f},
    {"infinity and a number", kInfinity, 1.0f},
    {"infinity minus infinity", kInfinity, -kInfinity},
    {"not a number", kNan, 1.0f},
    {"-0 + -0", -0.0f, -0.0f},
    {"+0 + -0", 0.0f, -0.0f},
    {"x + 0", 2.5f, 0.0f},
};

TEST(DosSoftFloat, EdgeCasesAddAndCompareAsTheHardware) {
    for (const Pair& pair : kPairs) {
        SCOPED_TRACE(pair.what);
        EXPECT_TRUE(addsAsTheHardware(bits(pair.a), bits(pair.b)));
        EXPECT_TRUE(addsAsTheHardware(bits(pair.b), bits(pair.a)));
        EXPECT_TRUE(comparesAsTheHardware(bits(pair.a), bits(pair.b)));
        EXPECT_TRUE(comparesAsTheHardware(bits(pair.b), bits(pair.a)));
    }
    EXPECT_EQ(compare(bits(0.0f), bits(-0.0f), 2), 0);
}

// Random patterns, and pairs of near exponents where cancellation and rounding
// matter most; the seed is fixed, so every run checks the same ones.
TEST(DosSoftFloat, ASweepOfPatternsAddsAndComparesAsTheHardware) {
    std::mt19937 engine(13);
    auto random = [&engine] { return static_cast<std::uint32_t>(engine()); };
    int failures = 0;
    for (int i = 0; i < 400000 && failures < 5; ++i) {
        std::uint32_t a = random(), b = random();
        if (i % 2 == 1) {
            int shift = static_cast<int>(random() % 5) - 2;
            // Keeps a's sign and exponent and moves the exponent by -2 to 2: from 130 it gives 128
            // to 132. At the ends of the range the unsigned sum wraps, 0 less 1 giving 255, which
            // is still a pattern to test.
            b = (a & 0xFF800000u) + static_cast<std::uint32_t>(shift * (1 << 23));
            // The fraction bits are zero so far, so the OR fills them with random ones; the XOR
            // flips the sign in about half of these pairs, turning sums into differences.
            b = (b ^ (random() & 0x80000000u)) | (random() & 0x007FFFFFu);
        }
        if (!addsAsTheHardware(a, b) || !comparesAsTheHardware(a, b)) {
            // A check that passed has an empty message, so the text comes just from what failed.
            ADD_FAILURE() << addsAsTheHardware(a, b).message()
                          << comparesAsTheHardware(a, b).message();
            ++failures;
        }
    }
}

}  // namespace
