// libFuzzer target: any bytes at the menu's prompt. Each input byte comes with a
// second byte that says how long after the previous one it arrived, so the fuzzer
// reaches the lone-Esc and unfinished-sequence timeouts too.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/input_driver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::InputDriver driver;
    for (std::size_t i = 0; i + 1 < size; i += 2) driver.feed(data[i], data[i + 1] % 64);
    return 0;
}
