// What the screen model shows while the program waits for each key of a script:
// the cells every terminal must show then.
#pragma once

#include <functional>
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

// One cell as a terminal shows it (1-based).
using CellAt = std::function<Cell(int row, int column)>;

// Where a terminal of `rows` by `columns` differs from the model: the screen where
// the program puts it (centred on a larger terminal, the first 24 rows of 24), each
// cell by its character and colours (a blank by its background only), and every
// cell around it blank in the border colour. The first few differences as text;
// empty when all agree. `utf8` false: the model's characters as their ASCII
// stand-ins.
std::string differencesFromModel(const CellAt& cellAt, int rows, int columns,
                                 const console::Screen& model, bool utf8 = true);
std::string differencesFromModel(const Session& s, const console::Screen& model, bool utf8 = true);

}  // namespace e2e
