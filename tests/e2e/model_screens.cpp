/*
 * Turns typed keys into a run of the screen model, then holds a terminal's cells against the
 * display the model had at one of its waits. Screen cells are converted back to a code page 437
 * character and attribute byte and compared by the scripts' own differences function; cells around
 * the screen are checked here against the border colour. Both passes share one count of wrong
 * cells, and an empty result means agreement.
 */
#include "tests/e2e/model_screens.hpp"

#include <algorithm>
#include <vector>

#include "console/cp437.hpp"

namespace e2e {

namespace {

std::uint8_t attributeOf(const Cell& cell) {
    int fg = pcColourOf(cell, true), bg = pcColourOf(cell, false);
    // Blink is bit 7, background bits 4 to 6, foreground bits 0 to 3: blinking yellow (14) on blue
    // (1) gives 0x9E. A negative colour falls back to 7 on 0.
    return static_cast<std::uint8_t>((cell.blink ? 0x80 : 0) | (std::max(bg, 0) & 7) << 4 |
                                     (fg < 0 ? 7 : fg & 15));
}

}  // namespace

scripts::ModelRun modelRunOf(std::string_view keys) {
    scripts::ScreenScript script{"typed", {}};
    for (char key : keys) {
        script.keys.push_back(platform::KeyEvent::character(static_cast<unsigned char>(key)));
    }
    return scripts::runOnModel(script);
}

std::string differencesFromModel(const CellAt& cellAt, int rows, int columns,
                                 const scripts::ModelRun& model, std::size_t wait, bool utf8) {
    // Not empty, so a wait past the end of the run can't pass for agreement.
    if (wait >= model.waits.size()) return "the model never waits that often\n";
    scripts::Display expected = model.waits[wait];
    int shownRows = std::min(rows, console::kRows);
    // A 30 by 100 terminal gives top 2 and left 10; one of 24 rows gives top 0, and row 25 is
    // never read.
    int top = (rows - shownRows) / 2, left = (columns - console::kColumns) / 2;
    std::string out;
    int wrong = 0;

    // What the terminal shows as the display would hold it; a row it cannot show
    // is taken as the model has it.
    scripts::Display shown = expected;
    for (int row = 1; row <= shownRows; ++row) {
        for (int column = 1; column <= console::kColumns; ++column) {
            Cell cell = cellAt(row + top, column + left);
            int ch = console::cp437FromUnicode(cell.codePoint);
            shown.at(row, column) = {static_cast<std::uint8_t>(ch < 0 ? '?' : ch),
                                     attributeOf(cell)};
            if (!utf8) {
                auto& want = expected.at(row, column).ch;
                // Only rows that are shown are changed; an unshown row stays the same in both
                // displays and so can't differ.
                want = static_cast<std::uint8_t>(console::kCp437ToAscii[want]);
            }
        }
    }
    std::vector<std::string> differ = scripts::differences(expected, model.waitVaries[wait], shown);
    for (std::size_t k = 0; k < differ.size() && k < 5; ++k) out += differ[k] + "\n";
    wrong += static_cast<int>(differ.size());

    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            bool inside = row > top && row <= top + shownRows && column > left &&
                          column <= left + console::kColumns;
            if (inside) continue;
            Cell cell = cellAt(row, column);
            bool blank = cell.text.empty() || cell.text == " ";
            if (blank && pcColourOf(cell, false) == expected.border) continue;
            // The limit of five lines counts screen differences too: after three of those, two
            // border cells are still described.
            if (++wrong <= 5) {
                out += "row " + std::to_string(row) + " column " + std::to_string(column) +
                       ": expected the border in colour " + std::to_string(expected.border) +
                       ", got '" + cell.text + "' on " + std::to_string(pcColourOf(cell, false)) +
                       "\n";
            }
        }
    }
    if (wrong > 5) out += std::to_string(wrong) + " cells differ in all\n";
    return out;
}

std::string differencesFromModel(const Session& s, const scripts::ModelRun& model, std::size_t wait,
                                 bool utf8) {
    return differencesFromModel([&s](int row, int column) { return s.cell(row, column); }, s.rows(),
                                s.columns(), model, wait, utf8);
}

}  // namespace e2e
