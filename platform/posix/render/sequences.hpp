// The spelling of what the renderer sends, each with its size beside it: CSI with a
// count, CUP, the fixed sequences, and the steps a cursor move is made of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::posix::render {

// Decimal digits of a count or a position (0 to 9999, all a terminal of at most
// 1000x1000 needs).
inline std::size_t digitCount(int value) {
    return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : value < 10000 ? 4 : 10;
}
void appendNumber(std::string& out, int value);

// CSI, a count (left out where it is the default 1), a final byte: the moves, ECH,
// REP.
inline std::size_t csiSize(int count) {
    return count == 1 ? 3 : 3 + digitCount(count);
}
void appendCsi(std::string& out, int count, char final);

// CUP to a 0-based cell, in its shortest spelling (a first row or column left out).
inline std::size_t cupSize(int row, int column) {
    return 3 + (row > 0 ? digitCount(row + 1) : 0) + (column > 0 ? 1 + digitCount(column + 1) : 0);
}
void appendCup(std::string& out, int row, int column);

// The final bytes of the CSI sequences sent with a count.
inline constexpr char kRepeat = 'b';  // REP: the glyph just printed, again
inline constexpr char kEraseCharacters = 'X';

// Erases, in the current background.
inline constexpr std::string_view kEraseToRowEnd = "\033[K";
inline constexpr std::string_view kEraseToRowStart = "\033[1K";  // the cursor's cell too
inline constexpr std::string_view kEraseRow = "\033[2K";
inline constexpr std::string_view kEraseBelow = "\033[J";   // from the cursor's cell on
inline constexpr std::string_view kEraseAbove = "\033[1J";  // up to the cursor's cell
inline constexpr std::string_view kEraseScreen = "\033[2J";

inline constexpr std::string_view kHideCursor = "\033[?25l";
inline constexpr std::string_view kShowCursor = "\033[?25h";
inline constexpr std::string_view kPlainPen = "\033[0m";

// One step of a cursor move. Output processing is off, so a line feed keeps the
// column; nothing here ever scrolls, as the rows it goes to exist.
struct Step {
    enum class Kind : std::uint8_t {
        None,
        CarriageReturn,
        LineFeeds,            // `count` of them
        Backspaces,           // `count` of them
        ReverseIndexes,       // ESC M, `count` of them
        ReturnAndLineFeeds,   // CR, then `count` line feeds
        CursorUp,             // CUU `count`
        CursorDown,           // CUD `count`
        CursorForward,        // CUF `count`
        CursorBack,           // CUB `count`
        CursorNextLine,       // CNL `count`: down, to the first column
        CursorPrecedingLine,  // CPL `count`: up, to the first column
        CursorColumn,         // CHA: to the 1-based column `count`
        CursorRow,            // VPA: to the 1-based row `count`
        CursorPosition,       // CUP: to the 0-based row `count`, column `column`
    };
    Kind kind = Kind::None;
    int count = 0;
    int column = 0;

    std::size_t size() const;
    void appendTo(std::string& out) const;
};

inline std::size_t Step::size() const {
    auto times = static_cast<std::size_t>(count);
    switch (kind) {
        case Kind::None:
            return 0;
        case Kind::CarriageReturn:
            return 1;
        case Kind::LineFeeds:
        case Kind::Backspaces:
            return times;
        case Kind::ReverseIndexes:
            return 2 * times;
        case Kind::ReturnAndLineFeeds:
            return 1 + times;
        case Kind::CursorPosition:
            return cupSize(count, column);
        default:
            return csiSize(count);
    }
}

}  // namespace platform::posix::render
