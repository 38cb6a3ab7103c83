// Turns the screen model into terminal output: the difference between the model
// and what the terminal shows, as one buffer handed to a sink (the tty, or a pipe
// or a string in tests).
#pragma once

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

struct TerminalSize {
    int rows = console::kRows;
    int columns = console::kColumns;
    constexpr bool operator==(const TerminalSize&) const = default;
};

// The smallest terminal the screen is shown on; row 25 is always blank, so 24 rows do.
inline constexpr TerminalSize kSmallestTerminal{console::kViewportRows, console::kColumns};

// Where the 80x25 screen stands on a terminal of a given size.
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

    Renderer(Charset charset, Sink sink, TerminalSize size = {},
             ColourDepth depth = ColourDepth::Ansi16,
             CursorDialect cursorDialect = CursorDialect::Decscusr);

    // Brings the terminal in line with `screen` and returns the bytes sent; an
    // unchanged model sends nothing. Everything goes to the sink in one call.
    std::size_t present(const console::Screen& screen);

    // The terminal has a new size: the next present paints every cell.
    void resize(TerminalSize size);
    // What the terminal shows is unknown (another program had it): the next present
    // paints every cell and sends the cursor state again.
    void invalidate();

    TerminalSize size() const { return size_; }
    Charset charset() const { return charset_; }
    // Where the shell goes on when the program ends: the 1-based terminal row below
    // all the text shown (the screen's, or the notice's), and not above the row of
    // the model's cursor; column 1. One past the terminal's last row when the text
    // reaches down to it.
    int leaveRow() const { return leaveRow_; }

private:
    struct Pen {
        std::uint8_t fg = 7, bg = 0;  // bg 0-15: the border may be a bright colour
        bool blink = false;
        constexpr bool operator==(const Pen&) const = default;
    };
    struct TermCell {
        char ch = ' ';
        Pen pen{};
        bool known = false;  // false: the terminal's contents there are unknown
        constexpr bool operator==(const TermCell&) const = default;
    };
    enum class Known : std::uint8_t { Unknown, No, Yes };

    TermCell wanted(const console::Screen& screen, const Layout& layout, int row, int column) const;
    void drawNotice();
    void moveTo(int row, int column);
    void setPen(Pen pen);
    void putChar(char ch);
    std::size_t charBytes(char ch) const;
    void placeCursor(const console::Screen& screen, const Layout& layout);
    static int rowBelowText(const console::Screen& screen, const Layout& layout);

    Charset charset_;
    ColourDepth depth_;
    CursorDialect cursorDialect_;
    Sink sink_;
    TerminalSize size_;
    std::vector<TermCell> front_;  // what the terminal shows, row by row
    std::string out_;
    int row_ = -1, column_ = -1;  // terminal cursor, 0-based; -1 unknown
    bool penKnown_ = false;
    Pen pen_{};
    Known cursorShown_ = Known::Unknown;
    int cursorStyle_ = -1;  // last DECSCUSR sent, -1 unknown
    bool noticeShown_ = false;
    int leaveRow_ = 1;
};

// A sink that writes to a descriptor (a pipe, say), every byte however short the
// writes come.
Renderer::Sink writeTo(int fd);

}  // namespace platform::posix
