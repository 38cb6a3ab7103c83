/*
 * Keeps the screen as a grid of cells and applies the rules for colours, wrapping, scrolling and
 * the key legend to it. Printing goes down from whole texts to single characters to cells, and
 * each written cell takes the colours current at that moment, so a colour change leaves older
 * cells alone. Changes raise the revision number, by which a reader can tell that the model is no
 * longer the one it last saw.
 */
#include "console/screen.hpp"

namespace console {

namespace {
constexpr std::uint8_t low4(int value) {
    return static_cast<std::uint8_t>(value & 15);
}
}  // namespace

RowText Screen::rowText(int row) const {
    RowText text;
    for (int column = 0; column < kColumns; ++column)
        text.chars[column] = cells_[row - 1][column].ch;
    return text;
}

// Foreground 20 on background 9 becomes a blinking cell of 4 on 1: the blink is split off from the
// colour, and the background keeps three bits.
Cell Screen::blankCell() const {
    return Cell{' ', low4(colours_.foreground), static_cast<std::uint8_t>(colours_.background & 7),
                colours_.foreground >= 16};
}

void Screen::fillRow(int row, Cell cell) {
    for (Cell& c : cells_[row - 1]) c = cell;
}

void Screen::setScreenWidth(int columns) {
    if (columns == columns_) return;
    // A real change of mode clears the screen, as the display adapter does.
    columns_ = columns;
    clearScreen();
}

void Screen::setColour(int foreground) {
    colours_.foreground = static_cast<std::uint8_t>(foreground & 31);
    touch();
}

void Screen::setColour(int foreground, int background) {
    setColour(foreground);
    colours_.background = low4(background);
}

void Screen::setColour(int foreground, int background, int border) {
    setColour(foreground, background);
    colours_.border = low4(border);
}

void Screen::showKeyLine() {
    keyLineShown_ = true;
    drawKeyLine();
}

void Screen::hideKeyLine() {
    // With the legend already off, row 25 may hold ordinary text, which must not be wiped.
    if (!keyLineShown_) return;
    keyLineShown_ = false;
    fillRow(kRows, blankCell());
    touch();
}

// The legend: the ten function-key numbers, each followed by its (empty) label
// shown in reverse.
void Screen::drawKeyLine() {
    Cell blank = blankCell();
    fillRow(kRows, blank);
    Cell reverse = blank;
    reverse.fg = blank.bg;
    reverse.bg = static_cast<std::uint8_t>(blank.fg & 7);
    auto& row = cells_[kRows - 1];
    for (int key = 1; key <= 10; ++key) {
        int at = (key - 1) * 8;
        if (key == 10) {
            row[at] = Cell{'1', blank.fg, blank.bg, blank.blink};
            row[at + 1] = Cell{'0', blank.fg, blank.bg, blank.blink};
            at += 2;
        } else {
            row[at] = Cell{static_cast<char>('0' + key), blank.fg, blank.bg, blank.blink};
            at += 1;
        }
        // Each key has 8 columns: its number, six label cells and a gap. Key 10 starts at index 72
        // with two digits, so its label fills 74 to 79 and leaves no gap.
        for (int k = 0; k < 6 && at < kColumns; ++k) row[at++] = reverse;
    }
    touch();
}

void Screen::clearScreen() {
    Cell blank = blankCell();
    for (int row = 1; row <= kViewportRows; ++row) fillRow(row, blank);
    if (keyLineShown_) {
        drawKeyLine();
    } else {
        fillRow(kRows, blank);
    }
    cursorRow_ = 1;
    cursorColumn_ = 1;
    touch();
}

void Screen::moveCursor(int row, int column) {
    placeCursor(row, column);
}

void Screen::placeCursor(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
    touch();
}

void Screen::scrollViewport() {
    // Runs from the top down, so each row is copied up before it is itself overwritten. The cursor
    // stays where it is.
    for (int row = 0; row + 1 < kViewportRows; ++row) cells_[row] = cells_[row + 1];
    fillRow(kViewportRows, blankCell());
    touch();
}

void Screen::lineBreak() {
    if (cursorRow_ < kViewportRows) {
        ++cursorRow_;
    } else if (cursorRow_ == kViewportRows) {
        scrollViewport();
    }
    // On row 25 (only reachable with the legend off) the row never scrolls: the
    // cursor goes back to its first column.
    cursorColumn_ = 1;
    touch();
}

void Screen::setCell(int row, int column, char ch) {
    Cell cell = blankCell();
    cell.ch = ch;
    cells_[row - 1][column - 1] = cell;
    touch();
}

void Screen::putChar(char ch) {
    // The wrap waits for the next character, so writing in column 80 of row 24 does not scroll by
    // itself.
    if (cursorColumn_ > kColumns) lineBreak();
    setCell(cursorRow_, cursorColumn_, ch);
    ++cursorColumn_;
}

void Screen::printText(std::string_view text) {
    // At column 75 there is room for 6: a text of 6 stays on the row, one of 7 starts on the next.
    // From column 1 a longer text is simply wrapped by putChar.
    int room = kColumns + 1 - cursorColumn_;
    if (static_cast<int>(text.size()) > room && cursorColumn_ != 1) lineBreak();
    for (char ch : text) putChar(ch);
}

void Screen::printLine(std::string_view text) {
    printText(text);
    lineBreak();
}

void Screen::setCursorShown(bool shown, CursorShape shape) {
    cursorVisible_ = shown;
    cursorShape_ = shape;
    touch();
}

void Screen::reset() {
    // The revision is carried over the reset, since falling back to 0 could make a changed model
    // look like one already seen.
    std::uint32_t revision = revision_;
    *this = Screen{};
    revision_ = revision + 1;
}

}  // namespace console
