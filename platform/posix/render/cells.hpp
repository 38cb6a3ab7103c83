// The cells: the pen they are written in, what the terminal shows and what it
// should show, when two of them look the same, and where they differ.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "console/screen.hpp"
#include "platform/posix/render/layout.hpp"
#include "platform/posix/terminal_traits.hpp"

namespace platform::posix::render {

struct Pen {
    std::uint8_t fg = 7, bg = 0;  // bg 0-15: the border may be a bright colour
    bool blink = false;
    constexpr bool operator==(const Pen&) const = default;
};

struct TermCell {
    char ch = ' ';  // code page 437
    Pen pen{};
    bool known = false;  // false: the terminal's contents there are unknown
};

inline constexpr int kCells = console::kRows * console::kColumns;

// Where the cursor stands, as far as it is known (0-based terminal cells).
struct CursorPlace {
    std::optional<int> row, column;
    constexpr bool operator==(const CursorPlace&) const = default;
};

// What the terminal shows, as far as it is known.
struct Shown {
    std::array<TermCell, kCells> cells{};  // the screen's area, row by row
    // The colour of the cells left and right of the screen's area on each row (all
    // of a row outside it in [0]), where it is known.
    std::array<std::array<std::optional<std::uint8_t>, 2>, kLargestTerminal.rows> border{};
    CursorPlace cursor;
    Pen pen{};
    bool penKnown = false;

    // Nothing on the terminal is known any more; the pen is kept.
    void forgetContents();
};

// The model as the terminal should show it.
struct Wanted {
    std::array<TermCell, kCells> cells{};
    std::uint8_t border = 0;

    // The model's cells; each background's count of cells among the rows shown.
    std::array<int, 8> take(const console::Screen& screen, int rowsShown);
    // The colours the model writes in next (a key's echo, say).
    static Pen penOfNextWrite(const console::Screen& screen);
};

std::string_view glyphOf(Charset charset, char ch);

// The characters that show as a blank, in UTF-8 and in the ASCII stand-ins.
extern const std::array<std::array<bool, 256>, 2> kBlankGlyphs;
// A blank shows only its background.
inline bool isBlankGlyph(Charset charset, char ch) {
    return kBlankGlyphs[charset == Charset::Ascii ? 1 : 0][static_cast<unsigned char>(ch)];
}
// A blank shows only its background, so only that counts.
inline bool looksSame(Charset charset, const TermCell& shown, const TermCell& want) {
    if (!shown.known) return false;
    if (isBlankGlyph(charset, want.ch)) {
        return isBlankGlyph(charset, shown.ch) && shown.pen.bg == want.pen.bg;
    }
    return shown.ch == want.ch && shown.pen == want.pen;
}

// Whether the terminal repeats `glyph` on REP.
bool mayRepeat(Repeats repeats, std::string_view glyph);
// A run of `count` cells of one glyph of `bytes` bytes: printed each time, or
// printed once and repeated by REP where the terminal repeats it and that is
// shorter.
struct GlyphRun {
    bool repeated;
    std::size_t bytes;
};
GlyphRun glyphRun(int count, std::size_t bytes, bool repeats);

// Bytes no way costs: what cannot be done.
inline constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max() / 4;

// The terminal's cells for one frame: the screen's area where the layout puts it,
// the border around it; what each shows and should show, and where they differ.
class Cells {
public:
    Cells(Charset charset, TerminalSize size, const Layout& layout, const Wanted& wanted,
          Shown& shown)
        : charset_(charset), size_(size), layout_(layout), wanted_(wanted), shown_(shown) {}

    TerminalSize size() const { return size_; }
    std::string_view glyph(char ch) const { return glyphOf(charset_, ch); }
    bool isBlank(char ch) const { return isBlankGlyph(charset_, ch); }
    bool rowHasScreen(int row) const {
        return row >= layout_.top && row < layout_.top + layout_.rows;
    }
    bool inScreen(int row, int column) const {
        return rowHasScreen(row) && column >= layout_.left &&
               column < layout_.left + console::kColumns;
    }
    // The border cells of a row: [0] left of the screen (all of a row outside it),
    // [1] right of it.
    int sideOf(int row, int column) const {
        return rowHasScreen(row) && column >= layout_.left ? 1 : 0;
    }
    int sideEnd(int row, int side) const {
        return side == 0 && rowHasScreen(row) ? layout_.left : size_.columns;
    }
    // The next column after `column` that may differ from it: the next cell on the
    // screen, or the end of the border's side.
    int nextColumn(int row, int column) const {
        return inScreen(row, column) ? column + 1 : sideEnd(row, sideOf(row, column));
    }

    TermCell wantAt(int row, int column) const {
        if (inScreen(row, column)) return wanted_.cells[screenIndex(row, column)];
        return TermCell{' ', Pen{7, wanted_.border, false}, true};
    }
    TermCell shownAt(int row, int column) const {
        if (inScreen(row, column)) return shown_.cells[screenIndex(row, column)];
        std::optional<std::uint8_t> colour =
            shown_.border[static_cast<std::size_t>(row)][sideOf(row, column)];
        if (!colour) return TermCell{};
        return TermCell{' ', Pen{7, *colour, false}, true};
    }
    bool changed(int row, int column) const {
        return !looksSame(charset_, shownAt(row, column), wantAt(row, column));
    }
    // Whether any cell of a row outside the screen's area shows wrong.
    bool borderRowChanged(int row) const {
        return shown_.border[static_cast<std::size_t>(row)][0] != wanted_.border;
    }
    // The first changed column from `from` on, up to `limit`; past it: the row's end.
    int nextChanged(int row, int from, int limit = std::numeric_limits<int>::max()) const;
    // The end of the changes from `column`: the first column that is not changed.
    int endOfChange(int row, int column) const;
    // Bytes that writing cells [from, to) again as they stand would take in colours
    // `pen`; kNever when one of them cannot be, or past `limit`.
    std::size_t rewriteCost(int row, int from, int to, std::size_t limit, Pen pen) const;
    // The same in the colours that stand; kNever when they are not known.
    std::size_t rewriteCost(int row, int from, int to, std::size_t limit) const {
        return shown_.penKnown ? rewriteCost(row, from, to, limit, shown_.pen) : kNever;
    }

    Shown& shown() { return shown_; }

    // What the terminal shows after writing: a glyph in the cursor's cell, blanks of
    // a pen in [from, to) of a row, every row above `rowsCleared` in background
    // `bg` (and the first cell of that row, where ED 1 stops).
    void markGlyph(int row, int column, TermCell cell);
    void markBlanks(int row, int from, int to, Pen pen);
    void markCleared(std::uint8_t bg, std::optional<int> stopRow);

private:
    std::size_t screenIndex(int row, int column) const {
        return static_cast<std::size_t>((row - layout_.top) * console::kColumns +
                                        (column - layout_.left));
    }

    Charset charset_;
    TerminalSize size_;
    const Layout& layout_;
    const Wanted& wanted_;
    Shown& shown_;
};

}  // namespace platform::posix::render
