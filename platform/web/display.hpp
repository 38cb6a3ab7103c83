// What the page shows, as PC video memory: the model's cells, and the plain output
// of a report written over them as a teletype writes it.
#pragma once

#include <array>
#include <cstdint>

#include "console/screen.hpp"

namespace platform::web {

// How the page draws the cursor.
enum class CursorMode : std::int32_t { Hidden = 0, Underline = 1, HalfBlock = 2 };

inline constexpr std::uint8_t kPlainAttribute = 0x07;  // light grey on black

// The video memory attribute of a cell: blink << 7 | background << 4 | foreground.
constexpr std::uint8_t attributeOf(const console::Cell& cell) {
    return static_cast<std::uint8_t>((cell.blink ? 0x80 : 0) | (cell.bg & 7) << 4 | (cell.fg & 15));
}

class Display {
public:
    static constexpr int kBytes = console::kRows * console::kColumns * 2;

    // The model's cells, cursor and border. A cursor past column 80 shows in it.
    void copy(const console::Screen& screen);
    // One character of plain output at the cursor: CR, LF, or a character in
    // light grey on black; the line wraps at column 80 and all 25 rows scroll.
    void teletype(char ch);

    const std::uint8_t* cells() const { return cells_.data(); }
    std::uint8_t character(int row, int column) const { return cells_[offset(row, column)]; }
    std::uint8_t attribute(int row, int column) const { return cells_[offset(row, column) + 1]; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    CursorMode cursor() const { return cursor_; }
    int border() const { return border_; }

private:
    static constexpr int offset(int row, int column) {
        return ((row - 1) * console::kColumns + (column - 1)) * 2;
    }
    void scroll();

    std::array<std::uint8_t, kBytes> cells_{};
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    CursorMode cursor_ = CursorMode::Hidden;
    int border_ = 0;
};

}  // namespace platform::web
