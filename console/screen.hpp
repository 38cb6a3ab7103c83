// The text screen model: 25 rows of 80 cells, the cursor and the colours.
//
// Every rule about writing, wrapping, scrolling and clearing lives here, apart from
// any terminal, so the screens can be drawn and read back cell by cell.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace console {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kViewportRows = 24;  // rows 1 to 24 scroll; row 25 never does

struct Cell {
    char ch = ' ';        // code page 437
    std::uint8_t fg = 7;  // 0 to 15
    std::uint8_t bg = 0;  // 0 to 7
    bool blink = false;
    constexpr bool operator==(const Cell&) const = default;
};

struct ColourState {
    std::uint8_t foreground = 7;  // 0 to 31; 16 and above blink
    std::uint8_t background = 0;  // 0 to 15; 8 to 15 show as the value less 8
    std::uint8_t border = 0;      // 0 to 15
    constexpr bool operator==(const ColourState&) const = default;
};

enum class CursorShape : std::uint8_t { Underline, Block };

// One row's characters, for reading the screen back.
struct RowText {
    std::array<char, kColumns> chars{};
    constexpr std::string_view view() const { return {chars.data(), chars.size()}; }
};

class Screen {
public:
    // --- reading back (1-based positions) ---
    const Cell& cellAt(int row, int column) const { return cells_[row - 1][column - 1]; }
    RowText rowText(int row) const;
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }  // 81 after a write in column 80
    bool cursorVisible() const { return cursorVisible_; }
    CursorShape cursorShape() const { return cursorShape_; }
    const ColourState& colours() const { return colours_; }
    int columns() const { return columns_; }
    bool keyLineShown() const { return keyLineShown_; }
    // Bumped on every change, so a renderer can tell an untouched model at once.
    std::uint32_t revision() const { return revision_; }

    // --- the screen operations ---
    void setScreenWidth(int columns);
    void setColour(int foreground);
    void setColour(int foreground, int background);
    void setColour(int foreground, int background, int border);
    void showKeyLine();
    void hideKeyLine();
    void clearScreen();
    void moveCursor(int row, int column);
    void printText(std::string_view text);
    void printLine(std::string_view text);

    // --- pieces the line editor and the operations share ---
    // Writes one character at the cursor, breaking the line first when the cursor
    // stands past column 80 (step 2 of writing a text).
    void putChar(char ch);
    void lineBreak();
    // Rows 1 to 24 up by one, the new row 24 blank in the current colours.
    void scrollViewport();
    // Writes a cell without moving the cursor.
    void setCell(int row, int column, char ch);
    void setCursorShown(bool shown, CursorShape shape = CursorShape::Underline);
    // The cursor, allowed at column 81 (past the end of a full row).
    void placeCursor(int row, int column);

    // The whole model back to power-on: blank, 7 on 0 on 0, cursor home, legend off.
    void reset();

private:
    Cell blankCell() const;
    void fillRow(int row, Cell cell);
    void drawKeyLine();
    void touch() { ++revision_; }

    std::array<std::array<Cell, kColumns>, kRows> cells_{};
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    bool cursorVisible_ = false;
    CursorShape cursorShape_ = CursorShape::Underline;
    ColourState colours_{};
    int columns_ = kColumns;
    bool keyLineShown_ = false;
    std::uint32_t revision_ = 0;
};

}  // namespace console
