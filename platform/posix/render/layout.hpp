// Where the 80x25 screen stands on a terminal of any size: the size bounded, the
// screen centred on the border, the cursor's cell; and the notice shown instead on
// a terminal too small for it.
#pragma once

#include <string>
#include <vector>

#include "console/screen.hpp"

namespace platform::posix {

struct TerminalSize {
    int rows = console::kRows;
    int columns = console::kColumns;
    constexpr bool operator==(const TerminalSize&) const = default;
};

// The smallest terminal the screen is shown on; row 25 is always blank, so 24 rows do.
inline constexpr TerminalSize kSmallestTerminal{console::kViewportRows, console::kColumns};
// The largest terminal drawn as it is. A larger one (a window can claim 65535 by
// 65535) is drawn as this, in its top left corner: the border past it is left alone.
inline constexpr TerminalSize kLargestTerminal{1000, 1000};
// Each side held to 0..kLargestTerminal.
TerminalSize boundedSize(TerminalSize size);

// Where the 80x25 screen stands on a terminal of a given (bounded) size.
struct Layout {
    bool fits = true;           // false: too small, a notice stands instead
    int top = 0;                // 0-based terminal row of screen row 1
    int left = 0;               // 0-based terminal column of screen column 1
    int rows = console::kRows;  // screen rows shown: 25, or 24 on a 24-row terminal
};
Layout layoutFor(TerminalSize size);

// The notice shown on a terminal too small for the screen, word-wrapped to its width.
std::vector<std::string> tooSmallNotice(TerminalSize size);

namespace render {

// The terminal cell (0-based) of the model's cursor: on the screen as shown, the
// cursor past column 80 in column 80.
struct CursorCell {
    int row, column;
};
CursorCell cursorCellOf(const console::Screen& screen, const Layout& layout);

// The screen row (1-based) on which the shell may go on without writing over
// anything the program leaves standing.
int rowBelowText(const console::Screen& screen, const Layout& layout);

// The notice's bytes, plain, from the top left corner of a cleared terminal; the
// rows it takes.
int appendNotice(std::string& out, TerminalSize size);

}  // namespace render

}  // namespace platform::posix
