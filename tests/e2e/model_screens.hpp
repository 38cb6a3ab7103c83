// What a terminal of any size shows of the program, held against the screen model's
// display for a key script (tests/scripts): the screen where the program puts it,
// and the border around it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tests/e2e/pty_harness.hpp"
#include "tests/scripts/screen_scripts.hpp"

namespace e2e {

// The model's displays for `keys` typed one at a time, each once the program
// waits for it: waits[0] before the first.
scripts::ModelRun modelRunOf(std::string_view keys);

// One cell as a terminal shows it (1-based).
using CellAt = std::function<Cell(int row, int column)>;

// Where a terminal of `rows` by `columns` differs from the model's display at wait
// `wait`: the screen where the program puts it (centred on a larger terminal, the
// first 24 rows of 24), each cell by its character and colours (a blank by its
// background only, the clock's digits by their colours only), and every cell around
// it blank in the border colour. The first few differences as text, empty when all
// agree. `utf8` false: the display's characters as their ASCII stand-ins.
std::string differencesFromModel(const CellAt& cellAt, int rows, int columns,
                                 const scripts::ModelRun& model, std::size_t wait,
                                 bool utf8 = true);
std::string differencesFromModel(const Session& s, const scripts::ModelRun& model, std::size_t wait,
                                 bool utf8 = true);

}  // namespace e2e
