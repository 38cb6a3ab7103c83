#include "platform/posix/render/layout.hpp"

#include <algorithm>

#include "platform/posix/render/sequences.hpp"

namespace platform::posix {

TerminalSize boundedSize(TerminalSize size) {
    return {std::clamp(size.rows, 0, kLargestTerminal.rows),
            std::clamp(size.columns, 0, kLargestTerminal.columns)};
}

Layout layoutFor(TerminalSize size) {
    Layout layout;
    size = boundedSize(size);
    if (size.columns < kSmallestTerminal.columns || size.rows < kSmallestTerminal.rows) {
        layout.fits = false;
        return layout;
    }
    layout.rows = std::min(size.rows, console::kRows);
    layout.top = (size.rows - layout.rows) / 2;
    layout.left = (size.columns - console::kColumns) / 2;
    return layout;
}

std::vector<std::string> tooSmallNotice(TerminalSize size) {
    using render::appendNumber;
    // '~' binds a number to its unit, so no line ends between them.
    std::string text = "This tutorial needs a terminal of at least ";
    appendNumber(text, kSmallestTerminal.columns);
    text += "~columns and ";
    appendNumber(text, kSmallestTerminal.rows);
    text += "~rows. This one has ";
    appendNumber(text, std::max(size.columns, 0));
    text += "~columns and ";
    appendNumber(text, std::max(size.rows, 0));
    text += "~rows: please make it larger.";

    // Word-wrapped, since autowrap is off and a long line would be cut.
    std::size_t width = static_cast<std::size_t>(std::clamp(size.columns, 1, 1000));
    std::vector<std::string> lines;
    std::string line;
    auto flush = [&lines, &line] {
        std::replace(line.begin(), line.end(), '~', ' ');
        lines.push_back(line);
        line.clear();
    };
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = std::min(text.find(' ', at), text.size());
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (word.size() > width) {  // a word wider than the terminal is split
            if (!line.empty()) flush();
            line = word.substr(0, width);
            flush();
            word.erase(0, width);
        }
        if (!line.empty() && line.size() + 1 + word.size() > width) flush();
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (!line.empty()) flush();
    return lines;
}

namespace render {

CursorCell cursorCellOf(const console::Screen& screen, const Layout& layout) {
    return {std::clamp(screen.cursorRow(), 1, layout.rows) - 1 + layout.top,
            std::clamp(screen.cursorColumn(), 1, console::kColumns) - 1 + layout.left};
}

// Below the last row that shows a character, and at the model's cursor or lower
// (the exit screen leaves its cursor a row further down). Blank cells that only
// show a colour do not count.
int rowBelowText(const console::Screen& screen, const Layout& layout) {
    int below = 1;
    for (int row = layout.rows; row >= 1 && below == 1; --row) {
        for (int column = 1; column <= console::kColumns; ++column) {
            char ch = screen.cellAt(row, column).ch;
            if (ch != ' ' && ch != '\0' && ch != '\xFF') {
                below = row + 1;
                break;
            }
        }
    }
    return std::max(below, cursorCellOf(screen, layout).row - layout.top + 1);
}

int appendNotice(std::string& out, TerminalSize size) {
    out += kPlainPen;
    out += kEraseScreen;
    int row = 0;
    for (const std::string& line : tooSmallNotice(size)) {
        if (row >= size.rows) break;
        appendCup(out, row, 0);
        out += line;
        ++row;
    }
    return row;
}

}  // namespace render

}  // namespace platform::posix
