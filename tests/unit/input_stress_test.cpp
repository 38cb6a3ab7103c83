// A million seeded random keystrokes through the key decoder and the line editor.
#include <gtest/gtest.h>

#include <random>

#include "tests/fuzz/input_driver.hpp"

namespace {

TEST(InputStress, AMillionRandomBytesKeepTheEditorSound) {
    std::mt19937 random(20261220);
    // Mostly printable keys and editing keys, with escape sequences, UTF-8 lead
    // bytes and plain garbage mixed in.
    const std::string_view pieces[] = {"\033[D", "\033[C", "\033[2~", "\033[3~",  "\033[H",
                                       "\033[F", "\033OP", "\033[[A", "\x7f",     "\b",
                                       "\r",     "\n",     "\033",    "\xc3\xa9", ","};
    fuzzing::InputDriver driver;
    std::uniform_int_distribution<int> kind(0, 9), byte(0, 255), gap(0, 60);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> printable(32, 126);
    long keys = 0;
    while (keys < 1'000'000) {
        int k = kind(random);
        if (k < 6) {
            driver.feed(static_cast<std::uint8_t>(printable(random)), 1);
        } else if (k < 9) {
            for (char ch : pieces[piece(random)]) driver.feed(static_cast<std::uint8_t>(ch), 0);
        } else {
            driver.feed(static_cast<std::uint8_t>(byte(random)), gap(random));
        }
        ++keys;
    }
    EXPECT_GT(driver.entries(), 1000u);
}

}  // namespace
