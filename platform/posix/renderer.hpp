// Turns the screen model into terminal output: the difference between the model
// and what the terminal shows, in as few bytes as the terminal allows, as one
// buffer handed to a sink (the tty, or a pipe or a string in tests).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.hpp"

namespace platform::posix {

enum class Charset : std::uint8_t { Utf8, Ascii };
// The sixteen ANSI colours, or the exact VGA colours as 24-bit RGB.
enum class ColourDepth : std::uint8_t { Ansi16, TrueColour };

// What COLORTERM says of the terminal ("truecolor" or "24bit": 24-bit colour).
ColourDepth colourDepthOf(const char* colorterm);

// How the cursor's shape is set: DECSCUSR, as xterm and its kin take it, or the
// Linux console's own sequence (which takes no DECSCUSR, and shows its last byte).
enum class CursorDialect : std::uint8_t { Decscusr, LinuxConsole };
CursorDialect cursorDialectOf(const char* term);
// The sequence that gives the cursor back the terminal's own shape.
std::string_view cursorResetSequence(CursorDialect dialect);

// Which glyphs the terminal repeats on REP (CSI n b), as a probe at start found:
// some repeat only ASCII, and some ignore REP.
enum class Repeats : std::uint8_t { None, Ascii, All };

// What the renderer may rely on in the terminal.
struct TerminalTraits {
    Charset charset = Charset::Utf8;
    ColourDepth depth = ColourDepth::Ansi16;
    CursorDialect cursorDialect = CursorDialect::Decscusr;
    // ED, EL and ECH fill with the current background colour.
    bool erasesInColour = true;
    Repeats repeats = Repeats::None;
};

// False under GNU screen (STY set, or TERM screen* outside tmux), which erases to
// its own default background whatever colour is set.
bool erasesInColourFor(const char* term, const char* sty, const char* tmux);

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

class Renderer {
public:
    // Receives each frame's bytes, all in one call.
    using Sink = std::function<void(std::string_view)>;

    Renderer(TerminalTraits traits, Sink sink, TerminalSize size = {});

    // Brings the terminal in line with `screen` and returns the bytes sent; an
    // unchanged model sends nothing. Everything goes to the sink in one call.
    std::size_t present(const console::Screen& screen);

    // The terminal has a new size: the next present paints every cell.
    void resize(TerminalSize size);
    // What the terminal shows is unknown (another program had it): the next present
    // paints every cell and sends the cursor state again.
    void invalidate();
    // The cursor is hidden now (the start sequence hid it).
    void noteCursorHidden() { cursorShown_ = Known::No; }
    // Where the cursor stands is not known any more (other output moved it).
    void forgetCursorPosition() { shown_.row = shown_.column = -1; }
    // Where the cursor stands now (0-based; a column of -1: somewhere on the row),
    // as a probe found out, or the start sequence left it.
    void noteCursorAt(int row, int column) {
        shown_.row = row;
        shown_.column = column;
    }
    bool cursorKnownAt(int row, int column) const {
        return shown_.row == row && shown_.column == column;
    }
    // What a probe found out about repeating.
    void setRepeats(Repeats repeats) { traits_.repeats = repeats; }
    // The glyphs to draw from now on: ASCII stand-ins where a probe found the block
    // drawn two columns wide. What is shown already is not redrawn by itself.
    void setCharset(Charset charset) { traits_.charset = charset; }

    // The size as drawn: the terminal's, bounded.
    TerminalSize size() const { return size_; }
    const TerminalTraits& traits() const { return traits_; }
    // Where the shell goes on when the program ends: the 1-based terminal row below
    // all the text shown (the screen's, or the notice's), and not above the row of
    // the model's cursor; column 1. One past the terminal's last row when the text
    // reaches down to it.
    int leaveRow() const { return leaveRow_; }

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
    static constexpr int kCells = console::kRows * console::kColumns;
    // What the terminal shows, as far as it is known.
    struct Shown {
        std::array<TermCell, kCells> cells{};  // the screen's area, row by row
        // The colour of the cells left and right of the screen's area on each row
        // (all of a row outside it in [0]); -1 not known.
        std::array<std::array<std::int8_t, 2>, kLargestTerminal.rows> border{};
        int row = -1, column = -1;  // the cursor, 0-based; -1 not known
        Pen pen{};
        bool penKnown = false;
    };
    // The model as the terminal should show it.
    struct Wanted {
        std::array<TermCell, kCells> cells{};
        std::uint8_t border = 0;
    };

private:
    enum class Known : std::uint8_t { Unknown, No, Yes };

    void drawNotice();
    Pen clearingPen(std::uint8_t bg) const;
    int rowsWorthClearing(int bg, const Layout& layout) const;
    void placeCursor(const console::Screen& screen, const Layout& layout);
    static int rowBelowText(const console::Screen& screen, const Layout& layout);
    void forgetContents();

    TerminalTraits traits_;
    Sink sink_;
    TerminalSize size_;
    Shown shown_;
    Wanted wanted_;
    std::string out_;
    Known cursorShown_ = Known::Unknown;
    int cursorStyle_ = -1;  // last DECSCUSR sent, -1 unknown
    bool noticeShown_ = false;
    int leaveRow_ = 1;
};

// A sink that writes to a descriptor (a pipe, say), every byte however short the
// writes come.
Renderer::Sink writeTo(int fd);

}  // namespace platform::posix
