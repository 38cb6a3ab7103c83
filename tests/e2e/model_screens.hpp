// What the screen model shows while the program waits for each key of a script:
// the cells every terminal must show then.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/screen.hpp"
#include "tests/e2e/pty_harness.hpp"

namespace e2e {

// The model's screen at each wait for a key while `keys` are typed, each one only
// once the program waits for it; the last is the screen waiting after the last key.
std::vector<console::Screen> modelScreensAtWaits(std::string_view keys);

// The date and time on the menu come from the clock, so their characters differ
// from the model's (their colours do not). 1-based.
bool isClockCell(int row, int column);

// Where the terminal's cells differ from the model's (a blank by its background
// only), the model's row 1 column 1 at terminal row 1 + top, column 1 + left; the
// first few as text, empty when every cell agrees. `utf8` false: the model's
// characters as their ASCII stand-ins.
std::string differencesFromModel(const Session& s, const console::Screen& model, bool utf8 = true,
                                 int top = 0, int left = 0);

}  // namespace e2e
