/*
 * Holds the screen as character and attribute byte pairs with a 1-based cursor. A copy replaces
 * all of it from the model; teletype then writes on from the cursor that copy left, even a hidden
 * one. Plain output changes neither the border nor the cursor's shape.
 */
#include "platform/web/display.hpp"

namespace platform::web {

void Display::copy(const console::Screen& screen) {
    for (int row = 1; row <= console::kRows; ++row) {
        for (int column = 1; column <= console::kColumns; ++column) {
            const console::Cell& cell = screen.cellAt(row, column);
            cells_[offset(row, column)] = static_cast<std::uint8_t>(cell.ch);
            cells_[offset(row, column) + 1] = attributeOf(cell);
        }
    }
    cursorRow_ = screen.cursorRow();
    // A hardware cursor has no column 81: it waits in column 80.
    cursorColumn_ =
        screen.cursorColumn() > console::kColumns ? console::kColumns : screen.cursorColumn();
    if (!screen.cursorVisible()) {
        cursor_ = CursorMode::Hidden;
    } else {
        cursor_ = screen.cursorShape() == console::CursorShape::Block ? CursorMode::HalfBlock
                                                                      : CursorMode::Underline;
    }
    border_ = screen.colours().border & 15;
}

void Display::teletype(char ch) {
    if (ch == '\r') {
        cursorColumn_ = 1;
    } else if (ch == '\n') {
        if (cursorRow_ == console::kRows) {
            scroll();
        } else {
            ++cursorRow_;
        }
    } else {
        cells_[offset(cursorRow_, cursorColumn_)] = static_cast<std::uint8_t>(ch);
        cells_[offset(cursorRow_, cursorColumn_) + 1] = kPlainAttribute;
        if (++cursorColumn_ > console::kColumns) {
            cursorColumn_ = 1;
            // The wrap comes as soon as column 80 is filled, so a full row followed by CR LF
            // advances two rows, not one.
            teletype('\n');
        }
    }
}

void Display::scroll() {
    constexpr int kRowBytes = console::kColumns * 2;
    // Each byte comes from 160 further on, so ascending order reads it before it is overwritten.
    for (int i = 0; i < kBytes - kRowBytes; ++i) cells_[i] = cells_[i + kRowBytes];
    for (int i = kBytes - kRowBytes; i < kBytes; i += 2) {
        cells_[i] = ' ';
        cells_[i + 1] = kPlainAttribute;
    }
}

}  // namespace platform::web
